/*
 * Defines the logging categories without a minimum level, so debug lines are on unless a rule
 * turns them off.
 */
#include "core/corelog.h"

namespace rigvane {

Q_LOGGING_CATEGORY(lcCore, "cadrel.core")
Q_LOGGING_CATEGORY(lcLoop, "cadrel.core.loop")
Q_LOGGING_CATEGORY(lcLoopVerbose, "cadrel.core.loop.verbose")
Q_LOGGING_CATEGORY(lcLink, "cadrel.core.link")
Q_LOGGING_CATEGORY(lcInput, "cadrel.core.input")

} // namespace rigvane
