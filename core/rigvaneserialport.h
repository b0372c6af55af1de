#pragma once

#include "core/serialportinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QEventLoop;
class QThread;
class QTimer;

namespace rigvane {

// One serial link of the drive core: fixed 8N1 line settings, rides out a port that is still
// busy when opened, reads on the port's notification and on a 15 ms poll, turns port errors
// into readable texts and closes itself when the device goes away.
//
// The port may live on another thread, its home (the drive loop's, which writes and reads the
// transmitter port): it is opened, read and closed there, while this object's open() still waits
// for a busy port here and reports here.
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
    // Where the port lives when it is not this object's thread. run makes a call there and
    // returns once it has run (at once when made there); opened runs there as a port opened,
    // before it reads anything; bytes receives there what the port read (dataReceived is then
    // not emitted). A lost device is still closed and reported here.
    struct Home
    {
        QThread *thread = nullptr;
        std::function<void(const std::function<void()> &)> run;
        std::function<void()> opened;
        std::function<void(const QByteArray &)> bytes;
    };
    // Closes the port and moves it to home's thread (an empty home brings it back here). A home
    // must be left (with an empty one) before its thread ends.
    void setHome(Home home);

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

private Q_SLOTS:
    void takeHomeFailure();

private:
    // The error, or the line hung up, says the device is gone.
    bool isDeviceLost(QSerialPort::SerialPortError error) const;
    void handleLostDevice();
    void loseDevice(QString text);
    // Runs work where the port lives.
    void onPort(const std::function<void()> &work) const;
    bool isHomedElsewhere() const { return bool(m_home.thread); }
    void wirePort();
    // On the home's thread.
    void onHomeError(QSerialPort::SerialPortError error);
    void onHomeFailure(bool lost, const QString &text);

    QSerialPort *m_port = nullptr; // a child, but for while it lives on its home's thread
    Home m_home;
    QMetaObject::Connection m_readWire;
    QMetaObject::Connection m_errorWire;
    // Moves on at every open and close, so a failure the home reported for an earlier port is
    // dropped.
    std::atomic<quint64> m_generation{0};
    struct HomeFailure
    {
        bool pending = false;
        quint64 generation = 0;
        bool lost = false;
        QString text;
    };
    std::mutex m_failureLock;
    HomeFailure m_failure; // under m_failureLock
    bool m_open = false;
    bool m_wiredHome = false; // read and watched through the home's hooks
    QTimer *m_pollTimer = nullptr;
    QString m_portName;
    bool m_opening = false;
    bool m_openCancelled = false;
    bool m_closing = false;
    QEventLoop *m_waitLoop = nullptr;
};

} // namespace rigvane
