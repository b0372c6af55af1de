#pragma once

#include "core/linesplitter.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace rigvane {

class RigvaneSerialPort;

// The receiver's USB console: a plain text link with no reconnect and no guard, whose byte
// stream is cut into lines; a partial line never outlives a close or a new open.
class ReceiverConsoleLink : public QObject
{
    Q_OBJECT

public:
    explicit ReceiverConsoleLink(QObject *parent = nullptr);
    ~ReceiverConsoleLink() override;

    bool open(const QString &portName, int baudRate);
    void close();
    // Bytes accepted, or -1 when closed.
    qint64 write(const QByteArray &data);
    bool isConnected() const;
    QString portName() const;

Q_SIGNALS:
    void connectedChanged(bool connected);
    void portNameChanged(const QString &portName);
    void lineReceived(const QString &line);
    void errorOccurred(const QString &error);

private:
    void onPortData(const QByteArray &data);

    RigvaneSerialPort *m_port = nullptr;
    LineSplitter m_lines;
};

} // namespace rigvane
