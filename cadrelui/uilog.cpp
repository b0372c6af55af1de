#include "cadrelui/uilog.h"

namespace cadrel {

Q_LOGGING_CATEGORY(lcUi, "cadrel.ui")

} // namespace cadrel
