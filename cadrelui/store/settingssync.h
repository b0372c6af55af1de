#pragma once

class QSettings;
class QVariant;
class QString;

namespace rigvane {

// Writes the settings store out now and tells whether it worked: QSettings otherwise keeps a
// change it could not write in memory only, and it is gone at the next start. On failure, error
// (when given) receives a sentence naming the store, and every SettingsWriteWatch open on this
// thread hears of it.
bool syncSettings(QSettings &settings, QString *error = nullptr);

// Stores one value in the application's settings store and writes it out at once.
bool storeSetting(const QString &key, const QVariant &value);

} // namespace rigvane
