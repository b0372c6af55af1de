#pragma once

#include "core/linkstatistics.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace rigvane {

class ReceiverConfigHost;

// The radio-side client of the VEQ receiver's parameters: finds the receiver (CRSF device
// 0xC8) with device pings while the car is driven, reads and writes its parameters through a
// queue with retries, assembles chunked entries into values and texts, notices when the car
// goes silent, and checks the ELRS version of the car's own radio (device 0xEC). Every frame
// goes out through the transmitter link's guarded write.
class ReceiverElrsLink : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle = 0, Searching = 1, Reading = 2, Ready = 3 };
    Q_ENUM(State)

    // kind: 0 device ping, 1 parameter read, 2 parameter write; arg: chunk of a read, value
    // of a write; retries: sends after the first.
    struct Request
    {
        int kind = 0;
        uint8_t param = 0;
        uint8_t arg = 0;
        int retries = 0;
    };

    // Milliseconds on a monotonic clock; tests step their own.
    using Clock = std::function<qint64()>;

    static constexpr uint8_t ReceiverAddress = 0xC8;
    static constexpr uint8_t CarRadioAddress = 0xEC;
    static constexpr uint8_t HostAddress = 0xEF;
    static constexpr uint8_t PingOrigin = 0xEA;
    static constexpr int RetryIntervalMs = 1500;
    static constexpr int MaxRetries = 3;
    static constexpr int WatchdogIntervalMs = 1000;
    static constexpr int SilenceLimitMs = 5000;
    static constexpr int DriverCheckWaitMs = 1000;
    static constexpr int SearchPings = 5;
    static constexpr int DefaultRetryWaitMs = 60000;
    // A peer that never stops announcing chunks must not make the entry grow without end.
    static constexpr int MaxEntryChunks = 32;
    static constexpr int MaxEntryBytes = 4096;

    ReceiverElrsLink(ReceiverConfigHost *host, QObject *parent = nullptr);

    void setClock(Clock clock);

    void startSearch();
    void noteActivity();
    void reset(bool failed);
    void requestRead(uint8_t param);
    void requestWrite(uint8_t param, uint8_t value);
    bool directWrite(uint8_t param, uint8_t value);

    int value(uint8_t param) const { return m_values.value(param, -1); }
    QString text(uint8_t param) const { return m_texts.value(param); }

    State state() const { return m_state; }
    bool isFound() const { return m_state == State::Reading || m_state == State::Ready; }
    bool searchFailed() const { return m_searchFailed; }
    QString firmware() const { return m_firmware; }
    int paramCount() const { return m_paramCount; }
    bool olderReceiver() const { return m_olderReceiver; }
    int retryWaitMs() const { return m_retryWaitMs; }
    void setRetryWaitMs(int ms) { m_retryWaitMs = ms; }
    bool isBusy() const { return m_inFlight; }
    Request current() const { return m_current; }
    QList<Request> queue() const { return m_queue; }
    QString carRadioName() const { return m_carRadioName; }
    int carRadioParamCount() const { return m_carRadioParamCount; }
    QString carRadioVersion() const { return m_carRadioVersion; }

    // The ids read when the receiver is found, in order.
    static QList<uint8_t> initialReads(bool olderReceiver, int paramCount);

public Q_SLOTS:
    // (frame type, payload beginning with destination and origin), as the controller relays it.
    void onCrsfFrame(uint8_t frameType, const QByteArray &payload);
    // The drive core's events that end or feed an exchange: a start or stop, a link-statistics
    // frame (heard when its link quality is above 0) and the car link.
    void onRunningChanged();
    void onLinkStatistics(const rigvane::LinkStatistics &stats);
    void onCarLinkChanged(bool linked);
    void onSearchTimer();
    void onRetryTimer();
    void onWatchdogTimer();
    void onResearchTimer();
    void pumpQueue();

Q_SIGNALS:
    void stateChanged();
    void valueChanged(uint8_t param);
    void directWriteDone(uint8_t param, bool ok, int value);
    // Nothing in flight and nothing queued.
    void idle();

private:
    bool canTalk() const;
    bool driverCheckAsked() const;
    qint64 now() const { return m_clock(); }
    void heard() { m_lastHeardMs = now(); }
    void setState(State state);
    void sendPing();
    void sendRequest(const Request &request);
    void queueInitialReads();
    void onDeviceInfo(const QByteArray &body);
    void onEntryChunk(const QByteArray &body);
    void finishEntry(bool decode);
    void decodeEntry(uint8_t param, const QByteArray &entry);
    void onCarRadioInfo(const QByteArray &body);
    void onCarRadioEntry(const QByteArray &body);
    void giveUp();

    ReceiverConfigHost *m_host = nullptr;
    Clock m_clock;
    State m_state = State::Idle;
    bool m_searchFailed = false;
    int m_pingCount = 0;
    QTimer *m_searchTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    QTimer *m_watchdogTimer = nullptr;
    QTimer *m_researchTimer = nullptr;
    // Holds a queue back during a driver check, without piling up calls.
    QTimer *m_pumpTimer = nullptr;
    int m_retryWaitMs = DefaultRetryWaitMs;
    qint64 m_lastHeardMs = -1;
    QList<Request> m_queue;
    bool m_inFlight = false;
    bool m_directWriteActive = false;
    Request m_current;
    // The chunk number of the reply being received (a write's reply starts at 0).
    int m_chunkIndex = 0;
    QByteArray m_chunkBuffer;
    QString m_firmware;
    int m_paramCount = 0;
    bool m_olderReceiver = false;
    QHash<uint8_t, int> m_values;
    QHash<uint8_t, QString> m_texts;
    QString m_carRadioName;
    int m_carRadioParamCount = 0;
    bool m_carRadioAsked = false;
    QString m_carRadioVersion;
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::ReceiverElrsLink::State)
