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
// answers come back through its signals (heliArmedChanged, heliRateModeChanged).
void RigvaneController::setHeliArmed(bool armed)
{
    m_loop->post([loop = m_loop, armed] { loop->setHeliArmed(armed); });
}

void RigvaneController::setHeliRateMode(int mode)
{
    m_loop->post([loop = m_loop, mode] { loop->setHeliRateMode(mode); });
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
