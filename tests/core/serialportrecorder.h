#pragma once

#include "core/rigvaneserialport.h"

#include <QStringList>

// Records the port's signals as one ordered list ("name:…", "connected:…", "error:…") and
// gathers the received bytes, so a test can check both what came and in which order.
// The recorder is the context of its connections, so a port that outlives it (and signals its
// close from its destructor) no longer reaches it.
struct SerialPortRecorder : QObject
{
    explicit SerialPortRecorder(rigvane::RigvaneSerialPort *port)
    {
        QObject::connect(port, &rigvane::RigvaneSerialPort::portNameChanged, this,
                         [this](const QString &name) { signals_ << QStringLiteral("name:") + name; });
        QObject::connect(port, &rigvane::RigvaneSerialPort::connectedChanged, this, [this](bool connected) {
            signals_ << QStringLiteral("connected:%1").arg(connected ? "true" : "false");
        });
        QObject::connect(port, &rigvane::RigvaneSerialPort::dataReceived, this, [this](const QByteArray &data) {
            if (data.isEmpty())
                ++emptyChunks;
            received += data;
        });
        QObject::connect(port, &rigvane::RigvaneSerialPort::errorOccurred, this,
                         [this](const QString &error) { signals_ << QStringLiteral("error:") + error; });
    }

    QStringList errors() const { return signals_.filter(QStringLiteral("error:")); }

    QStringList signals_;
    QByteArray received;
    int emptyChunks = 0;
};
