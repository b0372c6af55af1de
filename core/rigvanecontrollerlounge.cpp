// The controller's race-control operations: the hold itself lives in RaceHold; the car tick
// reads it through loungeState() and isDriverCheckOpen().
#include "core/rigvanecontroller.h"

#include "core/driveloop.h"
#include "core/racehold.h"

namespace rigvane {

const LoungeState &RigvaneController::loungeState() const
{
    return m_raceHold->state();
}

void RigvaneController::loadLoungeState()
{
    m_raceHold->load();
}

void RigvaneController::saveLoungeState()
{
    m_raceHold->save();
}

void RigvaneController::cancelRaceControlStartupTimeout()
{
    m_raceHold->cancelStartupTimeout();
}

void RigvaneController::noteRaceControlHeartbeat()
{
    m_raceHold->noteHeartbeat();
    m_loop->noteHeartbeat(m_raceHold->lastHeardMs());
}

void RigvaneController::enterRaceControl()
{
    m_raceHold->enter();
}

void RigvaneController::leaveRaceControl(bool optOut)
{
    m_raceHold->leave(optOut);
}

void RigvaneController::raceStop(const QString &reason)
{
    // The car is held from the loop's next tick, before the record is written to disk.
    if (!m_raceHold->state().stopped) {
        auto held = buildDriveSettings();
        held->lounge.managed = true;
        held->lounge.stopped = true;
        held->lounge.stopReason = reason;
        m_loop->publish(std::move(held));
    }
    m_raceHold->stop(reason);
}

void RigvaneController::releaseRaceStop()
{
    m_raceHold->release();
}

void RigvaneController::setRacePitLimiter(bool on, int percent)
{
    m_raceHold->setPitLimiter(on, percent);
}

void RigvaneController::setRaceSpeedCap(bool on, int percent)
{
    m_raceHold->setSpeedCap(on, percent);
}

void RigvaneController::setRaceReverseAllowed(bool allowed)
{
    m_raceHold->setReverseAllowed(allowed);
}

void RigvaneController::setRaceWatchdog(bool on, int timeoutMs)
{
    m_raceHold->setWatchdog(on, timeoutMs);
}

void RigvaneController::setDriverCheckPassThrough(bool on)
{
    m_raceHold->setDriverCheckPassThrough(on);
    publishDriveSettings();
}

} // namespace rigvane
