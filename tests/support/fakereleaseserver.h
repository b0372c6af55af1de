#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace cadreltest {

// The release file host on loopback: plain HTTP/1.1, one request per connection. Each path
// answers with a body, a status, or a fault (a body that never ends, a declared length far
// beyond what is sent).
class FakeReleaseServer : public QTcpServer
{
    Q_OBJECT

public:
    struct File
    {
        QByteArray body;
        int status = 200;
        // Headers announce this length and only body is sent; the connection stays open.
        qint64 declaredLength = -1;
    };

    // Request targets as sent, query included; files are looked up by path alone.

    explicit FakeReleaseServer(QObject *parent = nullptr);

    // Listens on a free loopback port and points the setting "releases/baseUrl" at it.
    bool start();
    void setFile(const QString &path, const File &file) { m_files.insert(path, file); }
    void setFile(const QString &path, const QByteArray &body) { m_files.insert(path, {body}); }
    QStringList requests() const { return m_requests; }
    // Sends the rest of every body held open by a declared length (zero bytes) and closes.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

private:
    void onNewConnection();

    QHash<QString, File> m_files;
    QStringList m_requests;
    QList<QPair<QPointer<QTcpSocket>, qint64>> m_held;
};

} // namespace cadreltest
