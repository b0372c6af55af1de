#pragma once

#include "race/station/loungeclock.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace rigvane {

class RigvaneController;

// The driver check race control asks of this station's car: the car's receiver walks the
// driver through the pedals and the wheel on its display while it holds its motor. This side
// writes the check to the car's reserved entry and reads the car's progress back, passes the
// pedals straight to the car while it holds its motor, and reads the car's diagnostics entry
// to report receiver restarts and a car that is linked but gets no control frames.
class LoungeDriverCheck : public QObject
{
    Q_OBJECT

public:
    enum State { Off = 0, Asked = 1, Ready = 2 };

    static constexpr int TickMs = 200;
    static constexpr int HoldWindowMs = 2500;
    static constexpr int AnsweredWindowMs = 1200;
    static constexpr int WritePeriodMs = 1000;
    static constexpr int IdleWritePeriodMs = 2000;
    static constexpr int ReadPeriodMs = 400;
    static constexpr int OffWrites = 5;
    static constexpr int NoControlReports = 4;
    static constexpr quint8 CheckEntry = 0xF2;
    static constexpr quint8 DiagnosticsEntry = 0xF5;

    using Clock = LoungeClock::Source;

    LoungeDriverCheck(RigvaneController *controller, QObject *parent);
    ~LoungeDriverCheck() override;

    // Tests step their own clock; an empty clock goes back to the process's monotonic clock.
    void setClock(Clock clock);

    void startCheck();
    void markReady();
    void switchOff();
    QJsonObject checkJson() const;

    State state() const { return m_state; }
    int checkId() const { return m_id; }
    int done() const { return m_done; }
    int step() const { return m_step; }
    bool isAnswered() const { return m_answered; }
    bool isCarHolding() const { return m_carHold; }
    bool isNoControl() const { return m_noControl; }
    QString diagnostics() const { return m_diagText; }

    static QString causeText(const QString &code);

public Q_SLOTS:
    void onTick();
    void onCrsfFrame(uint8_t frameType, const QByteArray &payload);

Q_SIGNALS:
    void changed();

private:
    qint64 now() const;
    qint64 since(qint64 startMs) const { return startMs < 0 ? -1 : now() - startMs; }
    bool within(qint64 startMs, int windowMs) const;
    void setState(State state);
    void onCheckReply(const QList<int> &values);
    void onDiagnostics(const QString &text);
    void watchControl(int frames, int uptime);
    void write();
    void read();

    RigvaneController *m_controller;
    LoungeClock m_clock;
    QTimer *m_tick = nullptr;
    State m_state = Off;
    int m_id = 0;
    int m_done = 0;
    int m_step = 0;
    bool m_carHold = false;
    bool m_answered = false;
    // Start times on the clock; -1 while stopped.
    qint64 m_answeredMs = -1;
    qint64 m_lastWriteMs = -1;
    qint64 m_lastReadMs = -1;
    qint64 m_stepLogMs = -1;
    qint64 m_diagMs = -1;
    int m_offWrites = 0;
    int m_lastFlags = 0;
    bool m_holdLogged = false;
    int m_pedalPercent = 0;
    int m_pedalLogged = 1000;
    int m_lastStart = -1;
    int m_lastUptime = -1;
    QString m_lastCause;
    QString m_diagText;
    int m_noControlCount = 0;
    bool m_noControl = false;
    qint64 m_silentSinceEpochMs = 0;
};

} // namespace rigvane
