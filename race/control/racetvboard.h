#pragma once

#include "race/control/raceclocks.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace rigvane {

class HttpConnectionGate;
class RaceManager;

// A small HTTP server that lets any browser on the venue's network show the live leaderboard:
// one embedded page, its fonts, the venue's logo and a JSON snapshot of every race that the
// page polls. Read-only, one request per connection.
class RaceTvBoard : public QObject
{
    Q_OBJECT

public:
    // What the page shows and how; the TV board dialog edits these, then calls saveSettings()
    // and emits changed().
    struct Settings
    {
        bool on = false;
        QString show;
        QString venue;
        bool announce = true;
        bool sound = true;
        bool dark = false;
        bool showLogo = true;
    };

    static constexpr quint16 FirstPort = 8787;
    static constexpr int PortCount = 10;

    // Whether the board was left on: it serves again from the next start.
    static bool savedOn();
    // A request head longer than this without its empty line is not a browser's.
    static constexpr int MaxRequestBytes = 16 * 1024;
    static constexpr int LogoWidth = 800;
    static constexpr int LogoHeight = 400;

    explicit RaceTvBoard(RaceManager *manager, QObject *parent = nullptr, RaceClocks clocks = RaceClocks());
    ~RaceTvBoard() override;

    void setOn(bool on);
    bool isOn() const;
    quint16 port() const { return m_port; }
    qint64 lastPollMs() const { return m_lastPollMs; }
    qint64 nowMs() const { return m_clocks.wall(); }
    QStringList addresses() const;
    // Holds slow and greedy browsers to their share; tests shorten its limits.
    HttpConnectionGate *connectionGate() const { return m_gate; }

    Settings &settings() { return m_settings; }
    const Settings &settings() const { return m_settings; }
    void saveSettings() const;

    QByteArray logo() const { return m_logo; }
    qint64 logoV() const { return m_logoV; }
    // False when the image cannot be read, or (with the reason in saveError) not be saved.
    bool setLogo(const QString &path, QString *saveError = nullptr);
    // Deletes the logo file; the page shows the venue name again.
    void removeLogo();
    static QString logoPath();

    static QByteArray resource(const QString &name);
    QByteArray stateJson() const;
    void handleRequest(QTcpSocket *socket, const QByteArray &request);
    static void writeResponse(QTcpSocket *socket, int code, const QByteArray &type, const QByteArray &body,
                              bool cacheable);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onNewConnection();

private:
    void loadSettings();
    void loadLogo();
    void onReadyRead(QTcpSocket *socket);

    RaceManager *m_manager;
    RaceClocks m_clocks;
    QTcpServer *m_server;
    HttpConnectionGate *m_gate;
    quint16 m_port = 0;
    qint64 m_lastPollMs = 0;
    Settings m_settings;
    QByteArray m_logo;
    qint64 m_logoV = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace rigvane
