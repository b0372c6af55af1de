#pragma once

#include <QString>

class QJsonObject;
class QJsonValue;

// Lenient readers for profile JSON: a missing key or a value of another JSON type gives the
// fallback, so a hand-edited or older file never stops a profile from loading.
namespace rigvane::jsonread {

// A whole number within the int range, else the fallback.
int toInt(const QJsonValue &value, int fallback);
// A number narrowed to float, else the fallback.
float toFloat(const QJsonValue &value, float fallback);
bool toBool(const QJsonValue &value, bool fallback);
// A string, else the empty text.
QString toText(const QJsonValue &value);

int readInt(const QJsonObject &object, const QString &key, int fallback);
float readFloat(const QJsonObject &object, const QString &key, float fallback);
bool readBool(const QJsonObject &object, const QString &key, bool fallback);
QString readText(const QJsonObject &object, const QString &key);
// An object, else the empty object.
QJsonObject readObject(const QJsonObject &object, const QString &key);

} // namespace rigvane::jsonread
