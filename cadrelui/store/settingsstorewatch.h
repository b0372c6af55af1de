#pragma once

#include <QObject>
#include <QString>

namespace rigvane {

// The one place that hears of a settings store write that failed anywhere in the process (from
// syncSettings), so the window and the connected phones learn of it like of a failed profile save.
class SettingsStoreWatch : public QObject
{
    Q_OBJECT

public:
    static SettingsStoreWatch *instance();

signals:
    void writeFailed(const QString &message);

private:
    SettingsStoreWatch() = default;
};

} // namespace rigvane
