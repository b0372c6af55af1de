/*
 * Builds the download addresses by appending fixed paths to one configurable base, and returns the
 * fixed mDNS group and system-on-chip paths. The address functions end in releaseBaseUrl(), so one
 * setting redirects them together.
 */
#include "core/releaseaddresses.h"

#include <QSettings>

namespace rigvane {

QString releaseBaseUrl()
{
    // The setting is read anew at each call, so a changed base counts from the next address asked
    // for.
    QString base = QSettings()
                       .value(QStringLiteral("releases/baseUrl"),
                              QStringLiteral("https://raw.githubusercontent.com/quennel-veq/"))
                       .toString()
                       .trimmed();
    // The paths are appended without a separator, so the base must end in a slash; one that
    // already does is left alone.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

QString receiverFirmwareUrl()
{
    return releaseBaseUrl() + QStringLiteral("veq-receiver-firmware-updater/main/firmware.uf2");
}

QString receiverVersionUrl()
{
    return releaseBaseUrl() + QStringLiteral("veq-receiver-firmware-updater/main/VERSION.md");
}

QString transmitterFirmwareUrl()
{
    return releaseBaseUrl() + QStringLiteral("veq-transmitter-firmware-updater/main/firmware.uf2");
}

QString transmitterVersionUrl()
{
    return releaseBaseUrl() + QStringLiteral("veq-transmitter-firmware-updater/main/VERSION.md");
}

QString socVersionUrl()
{
    // This path names the branch master where the others name main, so the branch cannot be moved
    // into a shared part.
    return releaseBaseUrl() + QStringLiteral("veq-transmitter-soc-updater/master/VERSION.md");
}

QString receiverV4BaseUrl()
{
    // Ends in a slash because the three v4 file names are appended directly.
    return releaseBaseUrl() + QStringLiteral("veq-receiver-firmware-updater/main/v4/");
}

QString receiverV4FirmwareUrl()
{
    return receiverV4BaseUrl() + QStringLiteral("firmware.bin");
}

QString receiverV4ManifestUrl()
{
    return receiverV4BaseUrl() + QStringLiteral("firmware.json");
}

QString receiverV4VersionUrl()
{
    return receiverV4BaseUrl() + QStringLiteral("VERSION.md");
}

QHostAddress mdnsGroupAddress()
{
    return QHostAddress(QStringLiteral("224.0.0.251"));
}

QString socUpdaterScriptPath()
{
    return QStringLiteral("/opt/quennel/update/updater.py");
}

QString socDataPath()
{
    return QStringLiteral("/opt/quennel/data");
}

} // namespace rigvane
