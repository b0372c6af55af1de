#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// JSON as it travels through a file: written by Qt's writer, read back by its parser.
namespace jsontext {

inline QJsonObject throughText(const QJsonObject &object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson()).object();
}

inline QJsonArray throughText(const QJsonArray &array)
{
    return QJsonDocument::fromJson(QJsonDocument(array).toJson()).array();
}

inline QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

inline QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace jsontext
