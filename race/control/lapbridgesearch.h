#pragma once

#include "race/control/laptimer.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class QNetworkAccessManager;

namespace rigvane {

// One look for lap bridges on the LAN: a TCP connect to port 80 on every address of each /24
// network (at most 64 at once), then the bridge's state query to each address that accepted.
// Lives under the caller's context object and deletes itself once its callback has run.
class LapBridgeSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxProbes = 64;
    static constexpr int ProbeTimeoutMs = 600;
    static constexpr int StateTimeoutMs = 2500;
    static constexpr quint16 Port = 80;

    LapBridgeSearch(LapTimer::FoundCallback callback, QObject *context);

    void start();

private:
    void pump();
    void onProbeDone(QObject *socket, bool accepted, const QHostAddress &address);
    void askStates();
    void finish();

    LapTimer::FoundCallback m_callback;
    QList<QHostAddress> m_queue;
    QList<QHostAddress> m_candidates;
    QList<LapTimer::FoundBridge> m_found;
    QNetworkAccessManager *m_network = nullptr;
    int m_probesRunning = 0;
    int m_repliesLeft = 0;
    bool m_asked = false;
    bool m_pumping = false;
    bool m_finished = false;
};

} // namespace rigvane
