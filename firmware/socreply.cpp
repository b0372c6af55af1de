/*
 * Takes apart one-line replies: one function strips a fixed prefix, the other parses the JSON
 * object after a command and colon. Both write their result only on success and accept a null
 * result pointer.
 */
#include "firmware/socreply.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace rigvane {

bool socreply::takePrefix(const QString &line, QLatin1String prefix, QString *rest)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(prefix))
        return false;
    if (rest)
        *rest = trimmed.mid(prefix.size());
    return true;
}

bool parseReplyJson(const QString &line, QLatin1String command, QJsonObject *out)
{
    const QString trimmed = line.trimmed();
    // The colon must follow at once: SOC_OTA_CHECK:{} passes, SOC_OTA_CHECKED:{} does not. For a
    // bare command mid() gives an empty string, so that fails too.
    if (!trimmed.startsWith(command) || trimmed.mid(command.size(), 1) != QLatin1String(":"))
        return false;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(trimmed.mid(command.size() + 1).trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    if (out)
        *out = doc.object();
    return true;
}

} // namespace rigvane
