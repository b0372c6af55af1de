#include "cadrelui/store/settingssync.h"

#include "cadrelui/store/settingsstorewatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QString>

namespace rigvane {

namespace {
QMutex failureMutex;
quint64 failures = 0;
QString lastFailure;
} // namespace

bool syncSettings(QSettings &settings, QString *error)
{
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        return true;
    const QString file = QDir::toNativeSeparators(settings.fileName());
    const QString message = status == QSettings::AccessError
        ? QCoreApplication::translate("rigvane::Settings",
                                          "Failed to save settings: %1 cannot be written").arg(file)
        : QCoreApplication::translate("rigvane::Settings",
                                          "Failed to save settings: %1 is damaged").arg(file);
    {
        const QMutexLocker lock(&failureMutex);
        ++failures;
        lastFailure = message;
    }
    if (error)
        *error = message;
    emit SettingsStoreWatch::instance()->writeFailed(message);
    return false;
}

bool storeSetting(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    return syncSettings(settings);
}

quint64 settingsFailureCount()
{
    const QMutexLocker lock(&failureMutex);
    return failures;
}

QString lastSettingsError()
{
    const QMutexLocker lock(&failureMutex);
    return lastFailure;
}

} // namespace rigvane
