#pragma once

#include <QList>
#include <QString>

namespace rigvane {

// What a lap bridge last said about itself and its decoder.
struct LapBridgeStatus
{
    QString address;
    bool answered = false;
    QString name;
    QString bridgeId;
    QString timerName;
    QString id;
    QString fw;
    QString decoder;
    bool paired = false;
    QString wifiSsid;
    QString wifiIp;
    int wifiRssi = 0;
    int bleRssi = 0;
    int brightness = 80;
    bool flip = false;
    int clients = 0;
};

// One text message from a lap bridge, read from its JSON. A field that is missing or of the
// wrong kind reads as its default; a crossing that is no whole transponder number or no decoder
// time is left out.
struct LapBridgeMessage
{
    enum Kind { Other, State, Passes, Pass, Ack };

    struct Crossing
    {
        int transponder = 0;
        quint32 decoderTime = 0; // cs
        qint64 ageMs = 0;        // how long before the message it happened
    };

    Kind kind = Other;

    // State ("hello", "state"): the status without address and answered, which are ours.
    QString device;
    LapBridgeStatus status;
    bool decoderLinked = false;
    bool running = false;
    int elapsed = 0;
    int total = 0;
    int battery = -1;

    // Passes and Pass: reset asks to drop what came before (all, or the one transponder's).
    bool reset = false;
    QList<Crossing> crossings;

    // Ack
    int ackId = 0;
    bool ok = false;
    QString error;

    static LapBridgeMessage parse(const QString &text);
};

} // namespace rigvane
