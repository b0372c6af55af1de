#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace rigvane {

// Starts a program detached from this process and says whether it started. The window restarts
// itself through one; tests give a recorder.
using ProcessStarter = std::function<bool(const QString &program, const QStringList &arguments)>;

// The real starter of a restart: the program with the arguments and this process's working
// folder, marked as a replacement. The replacement starts while this instance still holds the
// single-instance lock, so it waits for the lock (lockWaitMs) instead of giving up.
bool startReplacementInstance(const QString &program, const QStringList &arguments);

// Whether this process was started as a replacement; clears the mark so nothing this process
// starts inherits it. Call once, early in main.
bool takeReplacementMark();

// How long to wait for the single-instance lock: 100 ms for a normal start, long enough for
// the replaced instance's orderly shutdown for a replacement.
int lockWaitMs(bool replacement);

} // namespace rigvane
