/*
 * Looks for stations in two stages driven by socket signals and timers. pumpScanConnects works
 * through the address queue with plain TCP connects, and each one that ends calls it again to fill
 * the free place. When queue and running connects are both used up, askScanVersions opens a
 * WebSocket to each address that accepted. The last of these probes to end triggers finish, which
 * hands over the results and disposes of the scan; an object therefore serves for one sweep.
 */
#include "race/control/stationscan.h"

#include "core/networkinterfacelister.h"
#include "race/control/racestationlink.h"
#include "race/stationprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

// These values are in host byte order, as toIPv4Address() returns them.
constexpr quint32 LinkLocalNetwork = 0xA9FE0000u; // 169.254.0.0/16
constexpr quint32 LinkLocalMask = 0xFFFF0000u;
constexpr quint32 Network24Mask = 0xFFFFFF00u;

quint32 resultAddress(const QString &result)
{
    const QHostAddress address(result.section(QLatin1Char('|'), 0, 0));
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    return address.toIPv4Address();
}

} // namespace

QList<QHostAddress> stationScanAddresses(const QList<NetworkInterfaceInfo> &interfaces)
{
    QList<QHostAddress> addresses;
    QSet<quint32> networks;
    for (const NetworkInterfaceInfo &interface : interfaces) {
        if (!interface.up || !interface.running || interface.loopback)
            continue;
        for (const NetworkAddressEntry &entry : interface.addresses) {
            if (entry.ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const quint32 own = entry.ip.toIPv4Address();
            if ((own & LinkLocalMask) == LinkLocalNetwork)
                continue;
            const quint32 network = own & Network24Mask;
            if (networks.contains(network))
                continue;
            networks.insert(network);
            for (quint32 host = 1; host <= 254; ++host) {
                if ((network | host) != own)
                    addresses.append(QHostAddress(network | host));
            }
        }
    }
    return addresses;
}

bool scanResultLess(const QString &a, const QString &b)
{
    return resultAddress(a) < resultAddress(b);
}

StationScan::StationScan(Callback callback, QObject *parent)
    : QObject(parent)
    , m_callback(std::move(callback))
{
}

void StationScan::start()
{
    m_queue = stationScanAddresses(NetworkInterfaceLister::current().interfaces());
    pumpScanConnects();
}

void StationScan::pumpScanConnects()
{
    // A connect that ends inside connectToHost comes back here; the running loop goes on.
    if (m_pumping || m_versionsAsked)
        return;
    m_pumping = true;
    while (m_inFlight < MaxConnects && !m_queue.isEmpty()) {
        const QHostAddress address = m_queue.takeFirst();
        ++m_inFlight;
        auto *socket = new QTcpSocket(this);
        // Connect, error and timeout can each report the same socket, and each handler holds its
        // own copy of the lambda. The shared flag lets only the first one count; otherwise
        // m_inFlight would drop twice.
        const auto done = std::make_shared<bool>(false);
        const auto end = [this, socket, done, address](bool accepted) {
            if (*done)
                return;
            *done = true;
            if (accepted)
                m_accepted.append(address);
            socket->abort();
            socket->deleteLater();
            --m_inFlight;
            pumpScanConnects();
        };
        connect(socket, &QTcpSocket::connected, this, [end] { end(true); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [end] { end(false); });
        // The socket is the timer's context, so the timeout is dropped if the socket is deleted
        // first.
        QTimer::singleShot(ConnectTimeoutMs, socket, [end] { end(false); });
        socket->connectToHost(address, quint16(sp::DefaultStationPort));
    }
    m_pumping = false;
    // Checked after the loop as well, because connects may all have failed inside it, or the queue
    // may have been empty from the start.
    if (m_queue.isEmpty() && m_inFlight == 0)
        askScanVersions();
}

void StationScan::askScanVersions()
{
    if (m_versionsAsked)
        return;
    m_versionsAsked = true;
    if (m_accepted.isEmpty()) {
        finish();
        return;
    }
    // The full count is set before any probe opens. Counting up one by one would let a probe that
    // fails at once bring it to 0 and finish the scan early.
    m_probesRunning = int(m_accepted.size());
    const QList<QHostAddress> accepted = m_accepted;
    for (const QHostAddress &address : accepted) {
        auto *socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
        socket->setMaxAllowedIncomingMessageSize(RaceStationLink::MaxIncomingBytes);
        socket->setMaxAllowedIncomingFrameSize(RaceStationLink::MaxIncomingBytes);
        const QString host = address.toString();
        const auto done = std::make_shared<bool>(false);
        const auto end = [this, socket, done](const QString &result) {
            if (*done)
                return;
            *done = true;
            onScanProbeDone(socket, result);
        };
        connect(socket, &QWebSocket::connected, this,
                [socket] { socket->sendTextMessage(QString(sp::VersionProbeText)); });
        // Other frames (a push, another reply) are not the answer: the probe waits on.
        connect(socket, &QWebSocket::textMessageReceived, this, [end, host](const QString &text) {
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
            if (!document.isObject())
                return;
            const QJsonObject frame = document.object();
            if (frame.value(sp::KeyEvent).toString() != sp::GetAppVersion)
                return;
            const QString version
                = frame.value(sp::KeyData).toObject().value(QLatin1String("version")).toString();
            // A reply without a version still counts as a station: the text is then the address
            // and a bare "|", which is not empty.
            end(host + QLatin1Char('|') + version);
        });
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [end] { end(QString()); });
        // A connection lost before the reply gives an empty result. The abort after a valid reply
        // may also land here, where the flag ignores it.
        connect(socket, &QWebSocket::disconnected, this, [end] { end(QString()); });
        QTimer::singleShot(VersionTimeoutMs, socket, [end] { end(QString()); });
        socket->open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(sp::DefaultStationPort)));
    }
}

// Each probe arrives here once, with or without an answer, so the counter reaches 0 even if no
// station replies.
void StationScan::onScanProbeDone(QObject *socket, const QString &result)
{
    if (!result.isEmpty())
        m_results.append(result);
    if (auto *webSocket = qobject_cast<QWebSocket *>(socket))
        webSocket->abort();
    socket->deleteLater();
    if (--m_probesRunning == 0)
        finish();
}

void StationScan::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    std::sort(m_results.begin(), m_results.end(), scanResultLess);
    // Moved to a local so that the callback and what it holds are released on return. It must not
    // delete the scan, which is still used afterwards, and has to copy the results to keep them.
    const Callback callback = std::move(m_callback);
    if (callback)
        callback(m_results);
    // Deferred because this can run inside a signal of one of the scan's own child sockets.
    deleteLater();
}

} // namespace rigvane
