/*
 * Holds the single definition of the logging category its header declares.
 */
#include "remote/remotelog.h"

namespace rigvane {

Q_LOGGING_CATEGORY(lcRemote, "cadrel.remote")

} // namespace rigvane
