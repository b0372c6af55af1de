#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

namespace rigvane {

// The text replies of the transmitter's system-on-chip to the update commands. Prefixes are
// matched case-sensitively at the start of the trimmed line.
namespace socreply {

inline constexpr QLatin1String Version("SOC_VER:");
inline constexpr QLatin1String AutoProgress("SOC_AUTO_PROGRESS:");
inline constexpr QLatin1String AutoDone("SOC_AUTO_DONE:");
inline constexpr QLatin1String UpdateError("SOC_UPDATE_ERROR:");
inline constexpr QLatin1String OtaCheck("SOC_OTA_CHECK");
inline constexpr QLatin1String OtaStart("SOC_OTA_START");
inline constexpr QLatin1String OtaStatus("SOC_OTA_STATUS");

// When the trimmed line starts with prefix, the rest of it into *rest (not trimmed) and true.
bool takePrefix(const QString &line, QLatin1String prefix, QString *rest);

} // namespace socreply

// True when the line is command + ":" followed by a JSON object (trimmed, UTF-8); the object
// goes into *out. A line that is not JSON, or JSON that is not an object, gives false.
bool parseReplyJson(const QString &line, QLatin1String command, QJsonObject *out);

} // namespace rigvane
