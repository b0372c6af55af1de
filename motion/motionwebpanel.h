#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QUrlQuery;

namespace rigvane {

class HttpConnectionGate;
class MotionSystemController;

// A small HTTP/1.1 server that lets a phone on the same network run the motion platform: it
// serves the phone page and a query-string API over the motion controller, one request per
// connection, and keeps a ring of the controller's recent log lines for the page to follow.
class MotionWebPanel : public QObject
{
    Q_OBJECT

public:
    struct LogEntry
    {
        int seq = 0;
        QString time;   // "HH:mm:ss", local
        QString text;
    };

    static constexpr int PortCount = 10;
    static constexpr int LogCapacity = 80;
    // A request head is a few hundred bytes; anything near this is not our page talking.
    static constexpr int MaxHeadBytes = 8192;

    MotionWebPanel(MotionSystemController *controller, QObject *parent = nullptr);
    ~MotionWebPanel() override;

    bool start(quint16 firstPort);
    void stop();
    bool isListening() const;
    quint16 port() const { return m_port; }
    QString url() const;

    QList<LogEntry> log() const { return m_log; }
    int logSeq() const { return m_logSeq; }
    int openConnections() const { return int(m_connections.size()); }
    // Holds slow and greedy peers to their share; tests shorten its limits.
    HttpConnectionGate *connectionGate() const { return m_gate; }

Q_SIGNALS:
    void statusChanged();

private Q_SLOTS:
    void onNewConnection();
    void onControllerError(const QString &message);

private:
    struct Connection
    {
        QByteArray buffer;
        bool answered = false;
    };

    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void handleRequest(QTcpSocket *socket, const QByteArray &head);
    void changeSettings(QTcpSocket *socket, const QUrlQuery &query);
    void startTest(QTcpSocket *socket, const QUrlQuery &query);
    void runCommand(QTcpSocket *socket, const QString &path);
    void writeResponse(QTcpSocket *socket, int code, const QByteArray &contentType,
                       const QByteArray &body);
    void writeText(QTcpSocket *socket, int code, const QString &text);
    QByteArray statusJson(int since) const;
    QByteArray cfgJson() const;
    void appendLog(const QString &text);
    QByteArray testPrecondition() const;
    QByteArray pageHtml() const;

    MotionSystemController *m_controller;
    QTcpServer *m_server = nullptr;
    HttpConnectionGate *m_gate = nullptr;
    quint16 m_port = 0;
    QList<LogEntry> m_log;
    int m_logSeq = 0;
    QHash<QTcpSocket *, Connection> m_connections;
};

} // namespace rigvane
