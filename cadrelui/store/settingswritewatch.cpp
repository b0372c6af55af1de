#include "cadrelui/store/settingswritewatch.h"

#include <QList>

namespace rigvane {

namespace {
// The watches open on this thread, oldest first. Per thread, so a watch never hears of (or is
// blamed for) a write it did not make and no lock is needed.
thread_local QList<SettingsWriteWatch *> openWatches;
} // namespace

SettingsWriteWatch::SettingsWriteWatch(Listener listener)
    : m_listener(std::move(listener))
{
    openWatches.append(this);
}

SettingsWriteWatch::~SettingsWriteWatch()
{
    openWatches.removeOne(this);
}

void SettingsWriteWatch::reportFailure(const QString &message)
{
    // A copy: a listener may open or close a watch.
    const QList<SettingsWriteWatch *> watches = openWatches;
    for (SettingsWriteWatch *watch : watches) {
        if (!openWatches.contains(watch))
            continue;
        ++watch->m_failures;
        watch->m_lastError = message;
        if (watch->m_listener)
            watch->m_listener(message);
    }
}

} // namespace rigvane
