#include "app/applog.h"

namespace rigvane {

Q_LOGGING_CATEGORY(lcApp, "cadrel.app")

} // namespace rigvane
