/*
 * Turns one JSON text from a lap bridge into a LapBridgeMessage. parse() picks the kind by the
 * "type" field and fills only the fields of that kind, besides reset, which it reads for each
 * message. Numbers that identify or time a crossing are checked strictly and drop the crossing
 * when wrong, while status fields fall back to defaults. Text that is no JSON object comes out as
 * kind Other.
 */
#include "race/control/lapbridgemessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace rigvane {

namespace {

// A JSON number that is a whole int; anything else (text, 1.5, NaN, 1e300) is no transponder.
bool readTransponder(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double outside the int range is
    // undefined. 12.0 passes, 12.5 does not.
    if (!std::isfinite(number) || number != std::trunc(number) || number < -2147483648.0
        || number > 2147483647.0)
        return false;
    *out = int(number);
    return true;
}

// A decoder time in cs: a finite number in the 32-bit unsigned range, cut to an integer.
bool readDecoderTime(const QJsonValue &value, quint32 *out)
{
    if (!value.isDouble())
        return false;
    // Fractions are allowed here, unlike for a transponder: 1234.9 becomes 1234.
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0.0 || number > 4294967295.0)
        return false;
    *out = quint32(number);
    return true;
}

// A missing or wrong age counts as 0, so the crossing is kept and taken as happening now.
qint64 readAgeMs(const QJsonValue &value)
{
    const double number = value.toDouble(0.0);
    // Beyond 2^53 ms an age is meaningless, and converting it could overflow.
    if (!std::isfinite(number) || std::fabs(number) > 9007199254740992.0)
        return 0;
    return qint64(number);
}

// Fills only the state part of out. The status keeps its default address and answered, which the
// receiver must put back itself.
void readState(const QJsonObject &message, LapBridgeMessage *out)
{
    auto text = [&message](const char *key) { return message.value(QLatin1String(key)).toString(); };
    out->device = text("device");
    LapBridgeStatus &s = out->status;
    s.name = text("name");
    s.bridgeId = text("bridgeId");
    s.timerName = text("timerName");
    s.id = text("id");
    s.fw = text("fw");
    s.decoder = text("decoder");
    s.paired = message.value(QLatin1String("paired")).toBool();
    // The network's values sit in a nested object; without it the names are empty and the signal
    // strength is 0.
    const QJsonObject wifi = message.value(QLatin1String("wifi")).toObject();
    s.wifiSsid = wifi.value(QLatin1String("ssid")).toString();
    s.wifiIp = wifi.value(QLatin1String("ip")).toString();
    s.wifiRssi = wifi.value(QLatin1String("rssi")).toInt();
    s.bleRssi = message.value(QLatin1String("bleRssi")).toInt();
    s.brightness = message.value(QLatin1String("brightness")).toInt(80);
    s.flip = message.value(QLatin1String("flip")).toBool();
    s.clients = message.value(QLatin1String("clients")).toInt();
    out->decoderLinked = text("link") == QLatin1String("connected");
    out->running = message.value(QLatin1String("running")).toBool();
    out->elapsed = message.value(QLatin1String("elapsed")).toInt();
    out->total = message.value(QLatin1String("total")).toInt();
    // -1 stands for an unknown battery level, so that a real 0 can be told apart.
    out->battery = message.value(QLatin1String("battery")).toInt(-1);
}

} // namespace

LapBridgeMessage LapBridgeMessage::parse(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    LapBridgeMessage out;
    const QString type = message.value(QLatin1String("type")).toString();
    out.reset = message.value(QLatin1String("reset")).toBool();
    if (type == QLatin1String("hello") || type == QLatin1String("state")) {
        out.kind = State;
        readState(message, &out);
    } else if (type == QLatin1String("passes")) {
        out.kind = Passes;
        const QJsonArray passes = message.value(QLatin1String("passes")).toArray();
        for (const QJsonValue &element : passes) {
            const QJsonArray pass = element.toArray();
            Crossing crossing;
            // The size is tested for two entries only, as the third, the age, may be missing. A
            // bad entry is skipped and the rest are still read.
            if (pass.size() < 2 || !readTransponder(pass.at(0), &crossing.transponder)
                || !readDecoderTime(pass.at(1), &crossing.decoderTime))
                continue;
            // Reading past the end of a QJsonArray gives an undefined value, which readAgeMs()
            // turns into 0.
            crossing.ageMs = readAgeMs(pass.at(2));
            out.crossings.append(crossing);
        }
    } else if (type == QLatin1String("pass")) {
        out.kind = Pass;
        Crossing crossing;
        // The kind stays Pass even when the crossing can't be read, so the receiver must check for
        // an empty list.
        if (readTransponder(message.value(QLatin1String("car")), &crossing.transponder)
            && readDecoderTime(message.value(QLatin1String("time")), &crossing.decoderTime))
            out.crossings.append(crossing);
    } else if (type == QLatin1String("ack")) {
        out.kind = Ack;
        // A missing id reads as 0, which matches no command, as LapBridgeSocket counts from 1.
        out.ackId = message.value(QLatin1String("id")).toInt();
        out.ok = message.value(QLatin1String("ok")).toBool();
        out.error = message.value(QLatin1String("error")).toString();
    }
    return out;
}

} // namespace rigvane
