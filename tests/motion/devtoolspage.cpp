/*
 * Starts a private headless browser and sends it DevTools commands over a WebSocket, so that a
 * test can load a page and read values from its JavaScript. start() has to succeed before
 * navigate(), evaluate() or waitFor() is used, since it learns the port, picks the page and opens
 * the socket. Those three all end up in call(), which numbers a request and waits for the reply
 * with the same number. The waits run the Qt event loop, and that loop is what brings the socket's
 * messages into m_replies.
 */
#include "devtoolspage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>

namespace motiontest {

DevToolsPage::~DevToolsPage()
{
    m_socket.abort();
    if (m_browser.state() != QProcess::NotRunning) {
        m_browser.terminate();
        // The process should be gone before m_profile, destroyed after this body, removes the
        // folder the browser writes to. It gets 3 s to quit by itself and is killed after that.
        if (!m_browser.waitForFinished(3000)) {
            m_browser.kill();
            m_browser.waitForFinished(3000);
        }
    }
}

// The first name found on the PATH wins; the result is empty when neither is there.
QString DevToolsPage::browserPath()
{
    for (const char *name : {"chromium", "chromium-browser"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool DevToolsPage::start()
{
    const QString path = browserPath();
    if (path.isEmpty()) {
        m_error = QStringLiteral("chromium is not installed (it is in ./dev's package list)");
        return false;
    }
    if (!m_profile.isValid()) {
        m_error = QStringLiteral("no temporary profile folder");
        return false;
    }
    m_browser.setProgram(path);
    // Debugging port 0 lets the browser choose a free port, so two runs at once do not collide.
    m_browser.setArguments({QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                            QStringLiteral("--disable-gpu"), QStringLiteral("--disable-dev-shm-usage"),
                            QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                            QStringLiteral("--disable-extensions"),
                            QStringLiteral("--disable-background-networking"),
                            QStringLiteral("--remote-debugging-port=0"),
                            QStringLiteral("--user-data-dir=") + m_profile.path(),
                            QStringLiteral("about:blank")});
    m_browser.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_browser.start();
    if (!m_browser.waitForStarted(5000)) {
        m_error = QStringLiteral("chromium did not start: ") + m_browser.errorString();
        return false;
    }

    // The browser writes the port it took into its profile folder.
    QFile portFile(QDir(m_profile.path()).filePath(QStringLiteral("DevToolsActivePort")));
    // 0 means not known yet: a file that exists but is still empty also reads as 0, so polling
    // goes on. A browser that has exited ends the wait early, with the port still 0.
    int port = 0;
    (void)QTest::qWaitFor([&] {
        if (m_browser.state() == QProcess::NotRunning || !portFile.open(QIODevice::ReadOnly))
            return m_browser.state() == QProcess::NotRunning;
        port = portFile.readLine().trimmed().toInt();
        portFile.close();
        return port > 0;
    }, 15000);
    if (port <= 0) {
        m_error = QStringLiteral("chromium did not open its DevTools port");
        return false;
    }

    QNetworkAccessManager network;
    QNetworkReply *reply =
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 5000);
    QString pageSocket;
    // An answer that is late or is not JSON gives an empty array, so pageSocket stays empty and
    // the check below reports it.
    for (const QJsonValue &target : QJsonDocument::fromJson(reply->readAll()).array()) {
        if (target[QLatin1String("type")].toString() == QLatin1String("page")) {
            pageSocket = target[QLatin1String("webSocketDebuggerUrl")].toString();
            break;
        }
    }
    reply->deleteLater();
    if (pageSocket.isEmpty()) {
        m_error = QStringLiteral("chromium lists no page");
        return false;
    }

    // Connected before the socket opens, so no reply can slip by. Protocol events carry no id and
    // are dropped here.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains(QLatin1String("id")))
            m_replies.append(message);
    });
    m_socket.open(QUrl(pageSocket));
    if (!QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
        m_error = QStringLiteral("the DevTools socket did not open");
        return false;
    }
    return true;
}

QJsonObject DevToolsPage::call(const QString &method, const QJsonObject &params, int timeoutMs)
{
    // Ids count up from 1, so a reply that arrives after its call timed out does not match a later
    // call, and a missing id, read as 0, matches none.
    const int id = m_nextId++;
    const QJsonObject request{{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                              {QStringLiteral("params"), params}};
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    QJsonObject answer;
    (void)QTest::qWaitFor([&] {
        for (qsizetype k = 0; k < m_replies.size(); ++k) {
            if (m_replies.at(k).value(QLatin1String("id")).toInt() == id) {
                answer = m_replies.takeAt(k);
                return true;
            }
        }
        return false;
    }, timeoutMs);
    // Still empty after a timeout, which navigate() and evaluate() rely on.
    return answer;
}

bool DevToolsPage::navigate(const QString &url)
{
    const QJsonObject answer = call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, 5000);
    if (answer.isEmpty() || answer.contains(QLatin1String("error")))
        return false;
    // The reply to Page.navigate can come before the page has loaded, hence the second wait.
    return waitFor(QStringLiteral("document.readyState === 'complete'"));
}

QJsonValue DevToolsPage::evaluate(const QString &expression, int timeoutMs)
{
    const QJsonObject answer = call(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), expression},
                                     {QStringLiteral("returnByValue"), true},
                                     {QStringLiteral("awaitPromise"), true}},
                                    timeoutMs);
    // The value sits two levels down, at result.result.value. After a timeout the lookups run
    // through empty objects and end in undefined.
    const QJsonObject result = answer.value(QLatin1String("result")).toObject();
    if (result.contains(QLatin1String("exceptionDetails")))
        return QJsonValue(QJsonValue::Undefined);
    return result.value(QLatin1String("result")).toObject().value(QLatin1String("value"));
}

bool DevToolsPage::waitFor(const QString &expression, int timeoutMs)
{
    // toBool() accepts only a JSON true: an expression yielding 1 or a text counts as false, so
    // pass a comparison. Undefined is false too, so an exception just leads to another try.
    return QTest::qWaitFor([&] { return evaluate(expression, 2000).toBool(); }, timeoutMs);
}

} // namespace motiontest
