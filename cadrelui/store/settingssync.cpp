/*
 * Flushes a QSettings object to its store and turns a bad status into a translated message, which
 * goes to the caller and to SettingsWriteWatch. storeSetting sets one value and takes the same
 * path.
 */
#include "cadrelui/store/settingssync.h"

#include "cadrelui/store/settingswritewatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QString>

namespace rigvane {

bool syncSettings(QSettings &settings, QString *error)
{
    settings.sync();
    // sync() returns nothing, so the status read after it is what tells of a failure.
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        return true;
    const QString file = QDir::toNativeSeparators(settings.fileName());
    const QString message = status == QSettings::AccessError
        ? QCoreApplication::translate("rigvane::Settings",
                                          "Failed to save settings: %1 cannot be written").arg(file)
        : QCoreApplication::translate("rigvane::Settings",
                                          "Failed to save settings: %1 is damaged").arg(file);
    if (error)
        *error = message;
    SettingsWriteWatch::reportFailure(message);
    return false;
}

bool storeSetting(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    return syncSettings(settings);
}

} // namespace rigvane
