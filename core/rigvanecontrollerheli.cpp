// The controller's helicopter operations: the mixing itself lives in HelicopterMixer.
#include "core/rigvanecontroller.h"

#include "core/driveloop.h"
#include "core/helicoptermixer.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"

namespace rigvane {

HelicopterConfig RigvaneController::helicopterConfig() const
{
    return m_profileManager->helicopterConfig();
}

// The mixer flies in the drive loop: arming and the rate mode are asked of it, and the
// caller (a page, a phone's request) has the answer when the call returns.
void RigvaneController::setHeliArmed(bool armed)
{
    switch (m_loop->setHeliArmed(armed)) {
    case HelicopterMixer::ArmResult::Refused:
        emit errorOccurred(tr("Lower the collective before arming the motor."));
        break;
    case HelicopterMixer::ArmResult::Armed:
    case HelicopterMixer::ArmResult::Disarmed:
        m_heliArmed = armed;
        emit heliArmedChanged(armed);
        break;
    case HelicopterMixer::ArmResult::Unchanged:
        break;
    }
}

void RigvaneController::setHeliRateMode(int mode)
{
    const int flown = m_loop->setHeliRateMode(mode);
    if (flown == m_heliRateMode)
        return;
    m_heliRateMode = flown;
    emit heliRateModeChanged(flown);
}

void RigvaneController::setHelicopterConfig(const HelicopterConfig &config)
{
    m_profileManager->setHelicopterConfig(config);
    m_profileManager->saveActiveProfile();
    setHeliRateMode(config.dualRates.activeMode);
}

float RigvaneController::heliRateScale() const
{
    return HelicopterMixer::rateScale(helicopterConfig().dualRates, m_heliRateMode);
}

} // namespace rigvane
