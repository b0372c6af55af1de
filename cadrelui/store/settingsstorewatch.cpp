/*
 * Holds the process-wide watch object, built at the first call.
 */
#include "cadrelui/store/settingsstorewatch.h"

namespace rigvane {

SettingsStoreWatch *SettingsStoreWatch::instance()
{
    static SettingsStoreWatch watch;
    return &watch;
}

} // namespace rigvane
