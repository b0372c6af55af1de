/*
 * Answers HTTP requests on loopback from a table of preset files. Each connection collects its
 * bytes until the headers are complete, notes the target and replies by path. A file with a
 * declared length keeps its socket in m_held until releaseHeld() pads the body and closes it.
 */
#include "fakereleaseserver.h"

#include <QSettings>
#include <QTcpSocket>

namespace cadreltest {

FakeReleaseServer::FakeReleaseServer(QObject *parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &FakeReleaseServer::onNewConnection);
}

bool FakeReleaseServer::start()
{
    // Port 0 lets the system choose, so the address can only be stored once listening has
    // succeeded.
    if (!listen(QHostAddress::LocalHost, 0))
        return false;
    QSettings().setValue(QStringLiteral("releases/baseUrl"),
                         QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()));
    return true;
}

void FakeReleaseServer::onNewConnection()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Headers may come in several pieces; the property on the socket keeps each
            // connection's bytes apart from the others'.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
            const QString target = first.size() > 1 ? QString::fromLatin1(first.at(1)) : QString();
            m_requests.append(target);
            // "/a.bin?x=1" is looked up as "/a.bin", while requests() still shows the query.
            const QString path = target.section(QLatin1Char('?'), 0, 0);
            const File file = m_files.value(path, File{QByteArray("not found"), 404});
            const QByteArray reason = file.status == 200 ? "OK" : "Error";
            const qint64 length = file.declaredLength >= 0 ? file.declaredLength : file.body.size();
            socket->write("HTTP/1.1 " + QByteArray::number(file.status) + ' ' + reason
                          + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                          + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + file.body);
            if (file.declaredLength < 0)
                socket->disconnectFromHost();
            else
                m_held.append({socket, file.declaredLength - file.body.size()});
        });
    }
}

void FakeReleaseServer::releaseHeld()
{
    const auto held = m_held;
    m_held.clear();
    for (const auto &entry : held) {
        // The QPointer is null once the socket has been deleted after a disconnect.
        if (!entry.first || entry.first->state() != QAbstractSocket::ConnectedState)
            continue;
        // A declared 1000 with a 10-byte body leaves 990 zero bytes to send; a body longer than
        // declared adds nothing.
        entry.first->write(QByteArray(int(qMax<qint64>(0, entry.second)), '\0'));
        entry.first->disconnectFromHost();
    }
}

} // namespace cadreltest
