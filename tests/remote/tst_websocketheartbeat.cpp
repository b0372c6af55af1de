/*
 * Holds two clients against a live server on loopback: a raw TCP socket that writes its upgrade
 * request by hand and then stays silent, and a QWebSocket, which answers pings by itself while the
 * event loop runs. The test times how long the silent one is kept and checks that the other
 * outlives it.
 */
#include "remote/websocketserver.h"

#include "fakenetworkinterfacelister.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>

// The heartbeat in real time: a client that completed the upgrade and then never answers is
// dropped between 8 and 10 s after its last frame, while one that answers pings stays.
class TstWebSocketHeartbeat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void muteClientDroppedAnsweringClientKept();
};

void TstWebSocketHeartbeat::muteClientDroppedAnsweringClientKept()
{
    cadreltest::FakeNetworkInterfaceLister interfaces;
    interfaces.setLoopbackOnly();
    rigvane::WebSocketServer server(nullptr);
    QVERIFY(server.start(0));

    QTcpSocket mute;
    mute.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(mute.waitForConnected(3000));
    mute.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QTRY_COMPARE(server.clientCount(), 1);
    // Starts once the server counts the client, the nearest moment the test can see to that
    // client's last traffic.
    QElapsedTimer sinceLastFrame;
    sinceLastFrame.start();

    QWebSocket answering;
    QSignalSpy connected(&answering, &QWebSocket::connected);
    answering.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    QVERIFY(connected.wait(3000));
    QTRY_COMPARE(server.clientCount(), 2);

    QSignalSpy count(&server, &rigvane::WebSocketServer::clientCountChanged);
    // The spy is made after both clients joined, so the first signal it records is the drop,
    // carrying the count 1. The wait of 11 s reaches past the 10.5 s limit checked below.
    QVERIFY(count.wait(11000));
    const qint64 droppedAfter = sinceLastFrame.elapsed();
    QCOMPARE(count.first().at(0).toInt(), 1);
    QVERIFY2(droppedAfter >= 8000 && droppedAfter <= 10500, qPrintable(QString::number(droppedAfter)));
    QCOMPARE(answering.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(mute.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(server.clientCount(), 1);
}

CADREL_TEST_MAIN(TstWebSocketHeartbeat)
#include "tst_websocketheartbeat.moc"
