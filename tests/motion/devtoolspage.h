#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

namespace motiontest {

// A headless Chromium with one page, driven over the DevTools protocol: navigate, evaluate
// JavaScript in the page and wait for a condition. The browser runs in the test's own profile
// folder and ends with this object.
class DevToolsPage
{
public:
    DevToolsPage() = default;
    ~DevToolsPage();

    DevToolsPage(const DevToolsPage &) = delete;
    DevToolsPage &operator=(const DevToolsPage &) = delete;

    static QString browserPath();
    // False with the reason in error() when the browser cannot be started or reached.
    bool start();
    QString error() const { return m_error; }

    bool navigate(const QString &url);
    // The expression's value (promises awaited); undefined on an exception or a timeout.
    QJsonValue evaluate(const QString &expression, int timeoutMs = 5000);
    // Evaluates the expression until it is true.
    bool waitFor(const QString &expression, int timeoutMs = 8000);

private:
    QJsonObject call(const QString &method, const QJsonObject &params, int timeoutMs);

    QTemporaryDir m_profile;
    QProcess m_browser;
    QWebSocket m_socket;
    QList<QJsonObject> m_replies;
    int m_nextId = 1;
    QString m_error;
};

} // namespace motiontest
