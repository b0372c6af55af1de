#pragma once

#include <QtGlobal>

namespace rigvane {

// Snapshot mode photographs the program unattended: it must neither take the single-instance
// lock nor reach for the user's saved devices. Set (even empty) means on.
inline bool snapshotModeRequested()
{
    return qEnvironmentVariableIsSet("VEQCADREL_SNAPSHOT_DIR");
}

} // namespace rigvane
