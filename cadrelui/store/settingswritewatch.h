#pragma once

#include <QString>

#include <functional>

namespace rigvane {

// Hears of the settings store writes (through syncSettings) that failed on its own thread while it
// lives, and counts only those: a request that holds one is told of a failure its own write
// caused, never of a write another thread or an earlier request made. Watches nest; each one
// that is open hears of the failure. Not copyable: it is registered where it was made.
class SettingsWriteWatch
{
public:
    using Listener = std::function<void(const QString &message)>;

    explicit SettingsWriteWatch(Listener listener = {});
    ~SettingsWriteWatch();
    SettingsWriteWatch(const SettingsWriteWatch &) = delete;
    SettingsWriteWatch &operator=(const SettingsWriteWatch &) = delete;

    quint64 failureCount() const { return m_failures; }
    QString lastError() const { return m_lastError; }

    // Called by syncSettings when a write failed on this thread.
    static void reportFailure(const QString &message);

private:
    Listener m_listener;
    quint64 m_failures = 0;
    QString m_lastError;
};

} // namespace rigvane
