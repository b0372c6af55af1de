/*
 * Turns station replies and operator steps into the settings shown and the patches sent. Each read
 * or write draws a ticket first, and its answer has to come back with that ticket. Patches start
 * from the shown state, so quick steps add up only when each patch is written before the next is
 * asked for. Stepped values are clamped to their range; undo sends the stored centre as it is.
 */
#include "race/screens/racecartuning.h"

#include "race/stationprotocol.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace sp = stationprotocol;

bool RaceCarTuning::loaded() const
{
    return axis().contains(sp::KeySteeringCenter);
}

bool RaceCarTuning::hasFfb() const
{
    return ffb().contains(sp::KeyStrength);
}

void RaceCarTuning::takeAxisReply(int ticket, bool ok, const QJsonObject &reply)
{
    if (!ok || !reply.contains(sp::KeySteeringCenter))
        return;
    m_axis.takeState(ticket, reply);
    // Taken from the reply, not from the shown state, so a trim still waiting for its answer can't
    // become the undo target. Later replies leave it alone.
    if (m_initialCenter == -1)
        m_initialCenter = reply.value(sp::KeySteeringCenter).toInt();
}

void RaceCarTuning::takeFfbReply(int ticket, bool ok, const QJsonObject &reply)
{
    if (ok && reply.contains(sp::KeyStrength))
        m_ffb.takeState(ticket, reply);
}

bool RaceCarTuning::takeAxisWriteReply(int ticket, bool ok)
{
    // The axis handler answers a write with its success only, not with the settings.
    if (!ok) {
        m_axis.fail(ticket);
        return true;
    }
    m_axis.accept(ticket);
    return false;
}

bool RaceCarTuning::takeFfbWriteReply(int ticket, bool ok, const QJsonObject &reply)
{
    // A reply without the force-feedback state does not say what the station holds.
    if (!ok || !reply.contains(sp::KeyStrength)) {
        m_ffb.fail(ticket);
        return true;
    }
    m_ffb.takeState(ticket, reply);
    return false;
}

QJsonObject RaceCarTuning::trimPatch(int step) const
{
    if (!loaded())
        return {};
    const int center = axis().value(sp::KeySteeringCenter).toInt();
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
    const int rate = axis().value(sp::KeyDecelRate).toInt(0);
    // A missing rate counts as 0. From 5, a step of -1 gives 0, which is raised to 1; the next
    // step up then gives 6.
    return {{QString(sp::KeyDecelRate), std::clamp(rate + RateStep * step, 1, 100)}};
}

int RaceCarTuning::ffbPercent(QLatin1String key) const
{
    const double fraction = ffb().value(key).toDouble(0);
    // A wild value from the wire must not overflow the rounding.
    return int(std::lround(std::clamp(fraction, -1e6, 1e6) * 100));
}

QJsonObject RaceCarTuning::percentPatch(QLatin1String key, int step) const
{
    // Steps in whole percent: 0.98 reads as 98, a step of 1 gives 103, which is capped at 100 and
    // sent as 1.0.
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
