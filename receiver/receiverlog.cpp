/*
 * Defines the category object that the receiver code logs to.
 */
#include "receiver/receiverlog.h"

namespace rigvane {

Q_LOGGING_CATEGORY(lcReceiver, "cadrel.receiver")

} // namespace rigvane
