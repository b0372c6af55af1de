#include "race/control/lapbridgesearch.h"

#include "core/networkinterfacelister.h"
#include "race/control/stationscan.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace rigvane {

LapBridgeSearch::LapBridgeSearch(LapTimer::FoundCallback callback, QObject *context)
    : QObject(context)
    , m_callback(std::move(callback))
{
}

void LapBridgeSearch::start()
{
    // The same sweep as for stations: each /24 of the up, running, non-loopback interfaces.
    m_queue = stationScanAddresses(NetworkInterfaceLister::current().interfaces());
    if (m_queue.isEmpty()) {
        QTimer::singleShot(0, this, &LapBridgeSearch::finish);
        return;
    }
    pump();
}

void LapBridgeSearch::pump()
{
    // A connect that fails inside connectToHost (no route to that network) comes back here;
    // the running loop goes on instead of nesting one call per address.
    if (m_pumping || m_asked)
        return;
    m_pumping = true;
    while (m_probesRunning < MaxProbes && !m_queue.isEmpty()) {
        const QHostAddress address = m_queue.takeFirst();
        auto *socket = new QTcpSocket(this);
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        ++m_probesRunning;
        connect(socket, &QTcpSocket::connected, this, [this, socket, address] { onProbeDone(socket, true, address); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket, address] { onProbeDone(socket, false, address); });
        connect(timeout, &QTimer::timeout, this, [this, socket, address] { onProbeDone(socket, false, address); });
        timeout->start(ProbeTimeoutMs);
        socket->connectToHost(address, Port);
    }
    m_pumping = false;
    // Never from inside the caller's findBridges: the answer always comes later.
    if (m_probesRunning == 0 && m_queue.isEmpty())
        QTimer::singleShot(0, this, &LapBridgeSearch::askStates);
}

void LapBridgeSearch::onProbeDone(QObject *object, bool accepted, const QHostAddress &address)
{
    auto *socket = static_cast<QTcpSocket *>(object);
    // Once per probe: the error, the connect and the time-out all lead here, so all three are
    // let go of before anything else can fire.
    socket->disconnect(this);
    for (QTimer *timer : socket->findChildren<QTimer *>())
        timer->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (accepted)
        m_candidates.append(address);
    --m_probesRunning;
    pump();
}

void LapBridgeSearch::askStates()
{
    if (m_asked)
        return;
    m_asked = true;
    if (m_candidates.isEmpty()) {
        finish();
        return;
    }
    m_network = new QNetworkAccessManager(this);
    m_repliesLeft = int(m_candidates.size());
    for (const QHostAddress &address : std::as_const(m_candidates)) {
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/api/state").arg(address.toString())));
        request.setTransferTimeout(StateTimeoutMs);
        QNetworkReply *reply = m_network->get(request);
        const QString text = address.toString();
        connect(reply, &QNetworkReply::finished, this, [this, reply, text] {
            if (reply->error() == QNetworkReply::NoError) {
                const QJsonObject state = QJsonDocument::fromJson(reply->readAll()).object();
                if (state.value(QLatin1String("device")).toString() == QLatin1String("veq-lap-bridge")) {
                    m_found.append(LapTimer::FoundBridge{text, state.value(QLatin1String("name")).toString(),
                                                         state.value(QLatin1String("bridgeId")).toString()});
                }
            }
            reply->deleteLater();
            if (--m_repliesLeft == 0)
                finish();
        });
    }
}

void LapBridgeSearch::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_network) {
        m_network->deleteLater();
        m_network = nullptr;
    }
    const LapTimer::FoundCallback callback = std::move(m_callback);
    const QList<LapTimer::FoundBridge> found = m_found;
    deleteLater();
    if (callback)
        callback(found);
}

} // namespace rigvane
