#pragma once

#include "core/serialportinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QEventLoop;
class QTimer;

namespace rigvane {

// One serial link of the drive core: fixed 8N1 line settings, rides out a port that is still
// busy when opened, reads on the port's notification and on a 15 ms poll, turns port errors
// into readable texts and closes itself when the device goes away.
class RigvaneSerialPort : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(QString portName READ portName NOTIFY portNameChanged)

public:
    explicit RigvaneSerialPort(QObject *parent = nullptr);
    ~RigvaneSerialPort() override;

    // Waits in a local event loop while the port is busy (up to about six seconds): anything
    // may run meanwhile, and a second open of this object returns false at once.
    bool open(const QString &portName, int baudRate);
    void close();
    // Bytes accepted by the port, or -1 on failure or when closed. Never waits.
    qint64 write(const QByteArray &data);

    bool isConnected() const;
    QString portName() const { return m_portName; }
    // The open port's descriptor, -1 when closed.
    int handle() const;
    // Whoever holds a duplicate of the descriptor reads the port, on a thread of its own: from
    // the next open on this object reads nothing (nor notices a lost device by reading), and
    // that reader reports the loss through reportLost().
    void setReadElsewhere(bool elsewhere) { m_readElsewhere = elsewhere; }
    // The device went away (as its reader found): closes, then errorOccurred.
    void reportLost();

    static QList<SerialPortInfo> availablePorts();

Q_SIGNALS:
    void connectedChanged(bool connected);
    void portNameChanged(const QString &portName);
    void dataReceived(const QByteArray &data);
    void errorOccurred(const QString &error);

public Q_SLOTS:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void pollRead();

private:
    void handleLostDevice();
    void loseDevice(QString text);

    QSerialPort *m_port = nullptr;
    QTimer *m_pollTimer = nullptr;
    QString m_portName;
    bool m_opening = false;
    bool m_openCancelled = false;
    bool m_closing = false;
    bool m_readElsewhere = false;
    QEventLoop *m_waitLoop = nullptr;
};

} // namespace rigvane
