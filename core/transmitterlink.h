#pragma once

#include "core/linesplitter.h"
#include "core/rigvaneserialport.h"
#include "core/transmitterwritelog.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QTimer;

namespace rigvane {

// The USB serial link to the transmitter: opens and closes the port, reopens it after an
// unexpected loss, keeps an idle link alive, guards and logs the text writes, cuts the
// transmitter's text lines out of the byte stream and tracks its configuration mode.
class TransmitterLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int KeepaliveIntervalMs = 1000;
    // A keepalive goes out once nothing was written for longer than this.
    static constexpr int KeepaliveIdleMs = 1999;
    static constexpr int ReconnectIntervalMs = 1500;
    static constexpr int ReconnectTicks = 20;

    static inline const QByteArray StartLine = QByteArrayLiteral("START\n");
    static inline const QByteArray StopLine = QByteArrayLiteral("STOP\n");
    static inline const QByteArray Keepalive = QByteArrayLiteral("\n");

    using Clock = std::function<qint64()>;
    struct SavedPort
    {
        QString portName;
        int baudRate = 0;
    };
    // Where a reconnect goes: the port the active profile remembers (empty: none).
    using SavedPortProvider = std::function<SavedPort()>;

    // Where the bytes of the guarded writes go instead of the port, and what learns the
    // port's descriptor when it opens (-1 when it closes): the drive loop, the one writer.
    using Writer = std::function<void(const QByteArray &data)>;
    using PortHook = std::function<void(int fd)>;

    TransmitterLink(Clock clock, SavedPortProvider savedPort, QObject *parent = nullptr);
    ~TransmitterLink() override;

    // With a port hook the port lives at home (from the next open on): it is opened, read and
    // closed on home's thread, whose reader hands what it read to received().
    void routeWrites(Writer writer, PortHook portHook, RigvaneSerialPort::Home home = {});
    // Bytes read from the port elsewhere, in order.
    void received(const QByteArray &data);

    // Opened by the user (or a reconnect): a later unexpected loss reconnects again.
    bool open(const QString &portName, int baudRate);
    // Closed by the user: no reconnect until the next open.
    void close();
    bool isConnected() const;
    QString portName() const;

    // The guarded write: refuses what an old receiver would misread (0, nothing sent), logs
    // what is worth seeing later, and counts as traffic for the keepalive either way.
    qint64 write(const QByteArray &data);
    // An RC channels frame of the transmit tick: neither guarded nor logged.
    qint64 writeFrame(const QByteArray &frame);
    // A write the drive loop made itself (a frame, its START repeat, its STOP); any thread.
    void noteWritten();
    // Writes handed to the port so far (frames included; a refused write is none); any thread.
    int writeCount() const { return m_writeCount.load(); }
    QStringList recentWritesText(qint64 fromMs, qint64 toMs) const;

    bool isReconnecting() const;
    int reconnectCountdown() const { return m_reconnectCountdown; }

    bool isConfigMode() const { return m_configMode; }
    // Writes "CFGMODE ON"; the caller has checked the link is up.
    void enterConfigMode();
    // Writes "CFGMODE OFF" when the link is up; the mode ends either way.
    void leaveConfigMode();

Q_SIGNALS:
    void connectedChanged(bool connected);
    void portNameChanged(const QString &portName);
    // A successful open, for the profile to remember the port.
    void opened(const QString &portName, int baudRate);
    void dataReceived(const QByteArray &data);
    void lineReceived(const QString &line);
    // Port errors; those of a link being reconnected are expected and not reported.
    void errorOccurred(const QString &error);
    void configModeChanged(bool active);
    // The twentieth reconnect attempt found no transmitter.
    void reconnectFailed();

public Q_SLOTS:
    void reconnectTick();
    void onKeepaliveTimer();

private:
    void onPortConnectedChanged(bool connected);
    void onPortData(const QByteArray &data);
    void onPortError(const QString &error);
    void setConfigMode(bool on);

    Clock m_clock;
    SavedPortProvider m_savedPort;
    RigvaneSerialPort *m_port = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_keepaliveTimer = nullptr;
    LineSplitter m_lines;
    TransmitterWriteLog m_writeLog;
    Writer m_writer;
    PortHook m_portHook;
    std::atomic<qint64> m_lastWriteMs{-1};
    std::atomic<int> m_writeCount{0};
    int m_reconnectCountdown = 0;
    bool m_userClosed = false;
    bool m_configMode = false;
};

} // namespace rigvane
