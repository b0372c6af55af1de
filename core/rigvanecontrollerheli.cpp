// The controller's helicopter operations: the mixing itself lives in HelicopterMixer.
#include "core/rigvanecontroller.h"

#include "core/helicoptermixer.h"
#include "core/inputdevice.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"

namespace rigvane {

HelicopterConfig RigvaneController::helicopterConfig() const
{
    return m_profileManager->helicopterConfig();
}

void RigvaneController::buildHelicopterChannels()
{
    // A fresh copy every tick: a configuration stored a moment ago flies from this tick on.
    const HelicopterConfig config = helicopterConfig();
    HelicopterMixer::Inputs inputs;
    inputs.joystick = HelicopterMixer::readDevice(m_heliJoystick);
    inputs.throttle = HelicopterMixer::readDevice(m_heliThrottle);
    inputs.pedals = HelicopterMixer::readDevice(m_heliPedals);
    const HelicopterMixer::Output out = m_heliMixer.tick(inputs, config);
    // The mappings drive CH5..CH16 from the buttons of all three helicopter devices; the
    // flight, motor and arm outputs then take their own channels over.
    m_buttonMappings.apply(
        m_channels, 4, 15,
        [this](ButtonCode code) {
            return HelicopterMixer::isButtonCodeActive(code, m_heliJoystick, m_heliThrottle,
                                                       m_heliPedals);
        },
        TransmitIntervalMs);
    out.applyTo(m_channels);
}

void RigvaneController::setHeliArmed(bool armed)
{
    const HelicopterMixer::ArmResult result = m_heliMixer.setArmed(
        armed, helicopterConfig(), HelicopterMixer::readDevice(m_heliThrottle));
    switch (result) {
    case HelicopterMixer::ArmResult::Refused:
        emit errorOccurred(tr("Lower the collective before arming the motor."));
        break;
    case HelicopterMixer::ArmResult::Armed:
    case HelicopterMixer::ArmResult::Disarmed:
        emit heliArmedChanged(armed);
        break;
    case HelicopterMixer::ArmResult::Unchanged:
        break;
    }
}

void RigvaneController::setHeliRateMode(int mode)
{
    if (m_heliMixer.setRateMode(mode))
        emit heliRateModeChanged(m_heliMixer.rateMode());
}

void RigvaneController::setHelicopterConfig(const HelicopterConfig &config)
{
    m_profileManager->setHelicopterConfig(config);
    m_profileManager->saveActiveProfile();
    setHeliRateMode(config.dualRates.activeMode);
}

float RigvaneController::heliRateScale() const
{
    return m_heliMixer.rateScale(helicopterConfig());
}

} // namespace rigvane
