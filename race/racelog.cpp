/*
 * Defines, once for the program, the logging category its header declares.
 */
#include "race/racelog.h"

namespace rigvane {

Q_LOGGING_CATEGORY(lcRace, "cadrel.race")

} // namespace rigvane
