#include "core/corelog.h"

namespace rigvane {

Q_LOGGING_CATEGORY(lcCore, "cadrel.core")

} // namespace rigvane
