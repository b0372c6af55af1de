/*
 * Loads and saves the dashboard settings and converts between the units. The top speed is held and
 * stored in km/h whichever unit is displayed.
 */
#include "receiver/dashboardsettings.h"

#include "cadrelui/store/settingssync.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

int readInt(const QSettings &store, const char *key, int fallback, int low, int high)
{
    bool ok = false;
    const int value = store.value(QLatin1String(key), fallback).toInt(&ok);
    // Text that is not a number gives the fallback, which is clamped as well.
    return std::clamp(ok ? value : fallback, low, high);
}

} // namespace

int DashboardSettings::kmhToMph(int kmh)
{
    return int(std::lround(kmh * MphPerKmh));
}

int DashboardSettings::mphToKmh(int mph)
{
    // Both conversions round to whole numbers: 100 km/h becomes 62 mph, and 62 mph is 99.8 km/h,
    // rounded back to 100.
    return int(std::lround(mph / MphPerKmh));
}

void DashboardSettings::load()
{
    QSettings store;
    store.beginGroup(QStringLiteral("dashboard"));
    // A missing key keeps the current value, so load() on a fresh object gives the defaults.
    useMph = store.value(QStringLiteral("useMph"), useMph).toBool();
    // 999 in either unit at most: 1608 km/h is 999 mph.
    topSpeedKmh = readInt(store, "topSpeedKmh", topSpeedKmh, 10, mphToKmh(999));
    accel = readInt(store, "accel", accel, 5, 150);
    decel = readInt(store, "decel", decel, 5, 300);
    store.endGroup();
}

void DashboardSettings::save() const
{
    QSettings store;
    store.beginGroup(QStringLiteral("dashboard"));
    store.setValue(QStringLiteral("useMph"), useMph);
    store.setValue(QStringLiteral("topSpeedKmh"), topSpeedKmh);
    store.setValue(QStringLiteral("accel"), accel);
    store.setValue(QStringLiteral("decel"), decel);
    store.endGroup();
    syncSettings(store);
}

} // namespace rigvane
