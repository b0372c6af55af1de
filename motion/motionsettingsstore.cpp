/*
 * Keeps the motion settings in QSettings and forces them into range. load starts from the caller's
 * defaults, overlays the stored keys and passes the result through clamp, while save writes what
 * it is given without checking it. A value out of range can therefore reach the store, but not
 * come back out of load.
 */
#include "motion/motionsettingsstore.h"

#include "cadrelui/store/settingssync.h"

#include <QSettings>
#include <QStringList>

namespace rigvane {

namespace {

// QSettings can be neither copied nor moved, so the object has to be returned directly as a
// temporary; a named local would not compile.
QSettings motionStore()
{
    return QSettings(QStringLiteral("Quennel"), QStringLiteral("MotionSystem"));
}

} // namespace

MotionSystemSettings MotionSettingsStore::clamp(const MotionSystemSettings &settings)
{
    MotionSystemSettings s = settings;
    s.intensity = qBound(10, s.intensity, 100);
    s.strokeMm = qBound(50, s.strokeMm, 300);
    // Needs the stroke already bounded above. A stroke of 10 becomes 50, so a travel of 200 ends
    // at 40; since the stroke is at least 50, the upper limit never falls below the lower limit of
    // 20.
    s.travelMm = qMin(qMax(s.travelMm, 20), s.strokeMm - 10);
    s.speedPct = qBound(10, s.speedPct, 100);
    s.accelPct = qBound(10, s.accelPct, 100);
    s.parkMm = qMin(qMax(s.parkMm, 5), s.strokeMm - 5);
    s.sleepSeconds = qBound(1, s.sleepSeconds, 3600);
    bool permutation = true;
    std::array<bool, 6> seen {};
    for (const int slot : s.actuatorSlots) {
        // The range tests must come first, because slot is then used as an index. Six entries in
        // 0..5 without a repeat are necessarily a permutation.
        if (slot < 0 || slot > 5 || seen[size_t(slot)]) {
            permutation = false;
            break;
        }
        seen[size_t(slot)] = true;
    }
    if (!permutation)
        s.actuatorSlots = IdentitySlots;
    return s;
}

MotionSystemSettings MotionSettingsStore::load(const MotionSystemSettings &defaults)
{
    QSettings store = motionStore();
    MotionSystemSettings s = defaults;
    s.intensity = store.value(QStringLiteral("intensity"), s.intensity).toInt();
    s.travelMm = store.value(QStringLiteral("travelMm"), s.travelMm).toInt();
    s.speedPct = store.value(QStringLiteral("speedPct"), s.speedPct).toInt();
    s.accelPct = store.value(QStringLiteral("accelPct"), s.accelPct).toInt();
    s.parkMm = store.value(QStringLiteral("parkMm"), s.parkMm).toInt();
    s.strokeMm = store.value(QStringLiteral("strokeMm"), s.strokeMm).toInt();
    const QStringList parts = store.value(QStringLiteral("actuatorSlots")).toString()
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // With any other count the map from defaults stays. A part that is no number reads as 0, so
    // "0,x,2,3,4,5" holds 0 twice and clamp replaces it with the identity.
    if (parts.size() == 6) {
        for (int k = 0; k < 6; ++k)
            s.actuatorSlots[size_t(k)] = parts.at(k).trimmed().toInt();
    }
    s.sleepEnabled = store.value(QStringLiteral("sleepEnabled"), s.sleepEnabled).toBool();
    s.sleepSeconds = store.value(QStringLiteral("sleepSeconds"), s.sleepSeconds).toInt();
    return clamp(s);
}

void MotionSettingsStore::save(const MotionSystemSettings &s)
{
    QSettings store = motionStore();
    store.setValue(QStringLiteral("intensity"), s.intensity);
    store.setValue(QStringLiteral("travelMm"), s.travelMm);
    store.setValue(QStringLiteral("speedPct"), s.speedPct);
    store.setValue(QStringLiteral("accelPct"), s.accelPct);
    store.setValue(QStringLiteral("parkMm"), s.parkMm);
    store.setValue(QStringLiteral("strokeMm"), s.strokeMm);
    QStringList entries;
    for (const int slot : s.actuatorSlots)
        entries.append(QString::number(slot));
    store.setValue(QStringLiteral("actuatorSlots"), entries.join(QLatin1Char(',')));
    store.setValue(QStringLiteral("sleepEnabled"), s.sleepEnabled);
    store.setValue(QStringLiteral("sleepSeconds"), s.sleepSeconds);
    syncSettings(store);
}

} // namespace rigvane
