#pragma once

#include <QtGlobal>

class QSettings;
class QVariant;
class QString;

namespace rigvane {

// Writes the settings store out now and tells whether it worked: QSettings otherwise keeps a
// change it could not write in memory only, and it is gone at the next start. On failure, error
// (when given) receives a sentence naming the store.
bool syncSettings(QSettings &settings, QString *error = nullptr);

// Every failure of syncSettings in this process is counted, so a reply built after a setter that
// stores settings (and returns nothing) can tell that the change did not reach the store.
quint64 settingsFailureCount();
// Stores one value in the application's settings store and writes it out at once.
bool storeSetting(const QString &key, const QVariant &value);
QString lastSettingsError();

} // namespace rigvane
