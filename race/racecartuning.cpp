/*
 * Keeps two JSON objects for one station, the axis settings and the force feedback, and computes
 * patches from them. A station reply replaces an object whole, while a merge overwrites just the
 * keys in the patch. The patch methods read the cache and leave it unchanged, so a second step
 * builds on the first one only if that patch was merged or reported back in between. The first
 * centre taken from a reply is kept apart for undo.
 */
#include "race/racecartuning.h"

#include "race/stationprotocol.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

// A saved patch changes only its own keys of the cached object.
void mergeInto(QJsonObject &cached, const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it)
        cached.insert(it.key(), it.value());
}

} // namespace

bool RaceCarTuning::loaded() const
{
    return m_axis.contains(sp::KeySteeringCenter);
}

bool RaceCarTuning::hasFfb() const
{
    return m_ffb.contains(sp::KeyStrength);
}

void RaceCarTuning::takeAxisReply(bool ok, const QJsonObject &reply)
{
    if (!ok || !reply.contains(sp::KeySteeringCenter))
        return;
    m_axis = reply;
    // Later replies and merges leave the first centre alone, so undo still leads back to it after
    // several trims.
    if (m_initialCenter == -1)
        m_initialCenter = reply.value(sp::KeySteeringCenter).toInt();
}

bool RaceCarTuning::takeFfbReply(bool ok, const QJsonObject &reply)
{
    if (!ok || !reply.contains(sp::KeyStrength))
        return false;
    m_ffb = reply;
    return true;
}

void RaceCarTuning::mergeAxis(const QJsonObject &patch)
{
    mergeInto(m_axis, patch);
}

void RaceCarTuning::mergeFfb(const QJsonObject &patch)
{
    mergeInto(m_ffb, patch);
}

QJsonObject RaceCarTuning::trimPatch(int step) const
{
    if (!loaded())
        return {};
    const int center = m_axis.value(sp::KeySteeringCenter).toInt();
    // The sum is held within 0..2047: centre 2045 with step 5 gives 2047.
    return {{QString(sp::KeySteeringCenter), std::clamp(center + step, 0, MaxSteeringCenter)}};
}

QJsonObject RaceCarTuning::undoPatch() const
{
    if (m_initialCenter < 0)
        return {};
    return {{QString(sp::KeySteeringCenter), m_initialCenter}};
}

QJsonObject RaceCarTuning::ratePatch(int step) const
{
    // A missing rate counts as 0, and the lower limit then applies: step -1 gives -5, which is
    // sent as 1.
    const int rate = m_axis.value(sp::KeyDecelRate).toInt(0);
    return {{QString(sp::KeyDecelRate), std::clamp(rate + RateStep * step, 1, 100)}};
}

int RaceCarTuning::ffbPercent(QLatin1String key) const
{
    const double fraction = m_ffb.value(key).toDouble(0);
    // A wild value from the wire must not overflow the rounding.
    return int(std::lround(std::clamp(fraction, -1e6, 1e6) * 100));
}

QJsonObject RaceCarTuning::percentPatch(QLatin1String key, int step) const
{
    // Stepping works on whole percent: 0.333 reads as 33, and one step up gives 38, sent as 0.38.
    const int percent = std::clamp(ffbPercent(key) + PercentStep * step, 0, 100);
    return {{QString(key), percent / 100.0}};
}

QJsonObject RaceCarTuning::strengthPatch(int step) const
{
    return percentPatch(sp::KeyStrength, step);
}

QJsonObject RaceCarTuning::centeringPatch(int step) const
{
    return percentPatch(sp::KeyCentering, step);
}

} // namespace rigvane
