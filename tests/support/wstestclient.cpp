/*
 * Holds a WebSocket conversation from inside a test, with one message list at its centre. The
 * constructor's lambda parses each incoming text message and appends it there, and the waiting
 * methods keep the event loop turning until the list or the socket gives an answer. A mark is an
 * index into that list, so clear() makes earlier marks useless. request() and subscribe() need an
 * open() that returned true.
 */
#include "wstestclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

namespace cadreltest {

WsTestClient::WsTestClient(QObject *parent)
    : QObject(parent)
    , m_socket(std::make_unique<QWebSocket>())
{
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        m_messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
}

WsTestClient::~WsTestClient() = default;

bool WsTestClient::open(quint16 port, const QString &origin)
{
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    if (!origin.isNull())
        request.setRawHeader("Origin", origin.toUtf8());
    bool ended = false;
    const auto connected = connect(m_socket.get(), &QWebSocket::connected, this, [&ended] { ended = true; });
    const auto gone = connect(m_socket.get(), &QWebSocket::disconnected, this, [&ended] { ended = true; });
    m_socket->open(request);
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 5000)
        QTest::qWait(5);
    // Both lambdas write to the local flag by reference, so they must be gone before it is; a
    // later disconnect would otherwise write to a dead stack variable.
    disconnect(connected);
    disconnect(gone);
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QJsonObject WsTestClient::request(const QString &event, const QJsonObject &data, int timeoutMs)
{
    // Taken before sending, so an older reply with the same event name is not mistaken for this
    // one.
    const int from = mark();
    QJsonObject message {{QStringLiteral("event"), event}};
    if (!data.isEmpty())
        message.insert(QStringLiteral("data"), data);
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (int i = from; i < m_messages.size(); ++i) {
            const QString name = m_messages.at(i).value(QStringLiteral("event")).toString();
            if (name == event || name == QLatin1String("error"))
                return m_messages.at(i);
        }
        // The empty object makes a timeout look like a refusal to subscribe(), which finds no
        // "success" in it.
        if (clock.elapsed() > timeoutMs)
            return QJsonObject();
        QTest::qWait(2);
    }
}

bool WsTestClient::subscribe(const QStringList &events)
{
    const QJsonObject reply = request(QStringLiteral("action_subscribe"),
                                      QJsonObject {{QStringLiteral("events"), QJsonArray::fromStringList(events)}});
    return reply.value(QStringLiteral("success")).toBool();
}

QStringList WsTestClient::eventsSince(int from) const
{
    QStringList names;
    for (int i = from; i < m_messages.size(); ++i)
        names << m_messages.at(i).value(QStringLiteral("event")).toString();
    return names;
}

} // namespace cadreltest
