#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace rigvane {

// The JSON text frame of the WebSocket interface: one object, compact UTF-8. Builds every kind
// of reply and push the same way, and reads request values with a default so every handler
// treats a missing key, or one of another type, alike.
class WsMessage
{
public:
    static QString encode(const QJsonObject &message);

    // {"event": event, "data": data}: a getter's reply, and a push.
    static QJsonObject getter(const QString &event, const QJsonObject &data);
    static QJsonObject push(const QString &event, const QJsonObject &data);
    // {"event": event, "success": success} with "message" and "data" when given.
    static QJsonObject action(const QString &event, bool success,
                              const QString &message = QString(),
                              const QJsonObject &data = QJsonObject());
    // {"event": "error", "message": message} with "source" when given.
    static QJsonObject error(const QString &message, const QString &source = QString());
    static QJsonObject pong();

    // Request values: a missing key or a value of another type reads as the fallback
    // (integers only when whole and in range).
    static int readInt(const QJsonObject &data, const QString &key, int fallback);
    static double readDouble(const QJsonObject &data, const QString &key, double fallback);
    static bool readBool(const QJsonObject &data, const QString &key, bool fallback);
    static QString readText(const QJsonObject &data, const QString &key);
    static QJsonObject readObject(const QJsonObject &data, const QString &key);
    static QJsonArray readArray(const QJsonObject &data, const QString &key);
};

} // namespace rigvane
