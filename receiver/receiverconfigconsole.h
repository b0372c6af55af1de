#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace rigvane {

class ReceiverConfigManager;
struct ReceiverConfigState;

// The receiver's USB console for its manager: the paced send queue, the probe, the parsing of
// reply lines and the apply passes that bring the receiver and the profile into step.
class ReceiverConfigConsole : public QObject
{
    Q_OBJECT

public:
    ReceiverConfigConsole(ReceiverConfigManager *manager, ReceiverConfigState &state);

    // Queues one console line typed or chosen by the user; false when refused.
    bool sendCommand(const QString &line);
    void enqueueLine(const QString &line);
    void pumpLine();
    void probe();
    void onProbeTimer();
    void onReceiverLine(const QString &line);
    void applySettings();
    // Forgets the queue and the probe, as when the receiver is asked again from the start.
    void restartProbe();
    // The cable is gone: nothing more is sent and nothing reported holds.
    void disconnected();

    static QString cleanConsoleLine(const QString &line);

private:
    void pump();
    void onProbeFinished();
    void adoptReceiverValues();
    void parseTelem(const QString &text);
    void afterSettingsReply();

    ReceiverConfigManager *m_manager;
    ReceiverConfigState &m_state;
    QStringList m_sendQueue;
    QTimer *m_pumpTimer = nullptr;
    QTimer *m_probeTimer = nullptr;
    // The 300 ms wait before a probe; restarting it keeps a single probe pending.
    QTimer *m_probeDelayTimer = nullptr;
    bool m_applySent = false;
    bool m_telemSeen = false;
    bool m_osdSeen = false;
    int m_applyPasses = 0;
};

} // namespace rigvane
