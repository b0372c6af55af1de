#include "firmware/deviceversionline.h"

#include <QRegularExpression>

namespace rigvane {

QString deviceVersionFromLine(const QString &line)
{
    // "VEQ:" with nothing after it names no version: the line is ignored like any other.
    if (line.startsWith(QLatin1String("VEQ:"))) {
        const QString version = line.mid(4).trimmed();
        return version.isEmpty() ? QString() : version;
    }
    static const QRegularExpression plain(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
    const QString trimmed = line.trimmed();
    if (plain.match(trimmed).hasMatch())
        return trimmed;
    return QString();
}

} // namespace rigvane
