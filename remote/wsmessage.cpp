/*
 * Builds the interface's JSON messages and reads values out of requests. The builders return
 * objects, which encode turns into the text to send; pushes share the getter's shape. Integers,
 * booleans, texts and objects are read through jsonread, while doubles and arrays are checked
 * here.
 */
#include "remote/wsmessage.h"

#include "profiles/jsonread.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace rigvane {

QString WsMessage::encode(const QJsonObject &message)
{
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QJsonObject WsMessage::getter(const QString &event, const QJsonObject &data)
{
    return QJsonObject {{QStringLiteral("event"), event}, {QStringLiteral("data"), data}};
}

QJsonObject WsMessage::push(const QString &event, const QJsonObject &data)
{
    return getter(event, data);
}

QJsonObject WsMessage::action(const QString &event, bool success, const QString &message,
                              const QJsonObject &data)
{
    QJsonObject reply {{QStringLiteral("event"), event}, {QStringLiteral("success"), success}};
    // Empty parts are left out, so a client must treat "message" and "data" as optional.
    if (!message.isEmpty())
        reply.insert(QStringLiteral("message"), message);
    if (!data.isEmpty())
        reply.insert(QStringLiteral("data"), data);
    return reply;
}

QJsonObject WsMessage::error(const QString &message, const QString &source)
{
    QJsonObject reply {{QStringLiteral("event"), QStringLiteral("error")},
                       {QStringLiteral("message"), message}};
    // Tests for null, not for empty: the default argument is a null string and adds no key, while
    // an empty string that is not null is still sent.
    if (!source.isNull())
        reply.insert(QStringLiteral("source"), source);
    return reply;
}

QJsonObject WsMessage::pong()
{
    return QJsonObject {{QStringLiteral("event"), QStringLiteral("pong")}};
}

int WsMessage::readInt(const QJsonObject &data, const QString &key, int fallback)
{
    return jsonread::readInt(data, key, fallback);
}

double WsMessage::readDouble(const QJsonObject &data, const QString &key, double fallback)
{
    const QJsonValue value = data.value(key);
    // A missing key gives an undefined value, which isDouble rejects like any other type; the
    // second test keeps infinities and NaN away from the callers' arithmetic.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return fallback;
    return value.toDouble();
}

bool WsMessage::readBool(const QJsonObject &data, const QString &key, bool fallback)
{
    return jsonread::readBool(data, key, fallback);
}

QString WsMessage::readText(const QJsonObject &data, const QString &key)
{
    return jsonread::readText(data, key);
}

QJsonObject WsMessage::readObject(const QJsonObject &data, const QString &key)
{
    return jsonread::readObject(data, key);
}

QJsonArray WsMessage::readArray(const QJsonObject &data, const QString &key)
{
    const QJsonValue value = data.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

} // namespace rigvane
