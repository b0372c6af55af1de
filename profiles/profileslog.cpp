/*
 * Defines the log category that the header declares for its users.
 */
#include "profiles/profileslog.h"

namespace rigvane {

Q_LOGGING_CATEGORY(lcProfiles, "cadrel.profiles")

} // namespace rigvane
