// The controller's input detection for the phone app: the next button of a device, and the
// shifter button of one gear slot, which goes into the shifter mapping at once.

#include "core/rigvanecontroller.h"

#include "core/buttondetector.h"
#include "core/inputdevice.h"
#include "core/shifterdetector.h"
#include "profiles/deviceconnections.h"
#include "profiles/profilemanager.h"

namespace rigvane {

// Wires two detectors to the controller and forwards the start, cancel, poll and timeout calls to
// them. A button result goes straight out through buttonDetectionResult, while a shifter result
// first passes through onShifterDetectionFinished, which puts it into m_shifterMapping and the
// active profile before it is announced. setUpDetectors has to run before the forwarding methods,
// since it creates the objects they call.
void RigvaneController::setUpDetectors()
{
    // The names are compared exactly, case included, so "Pedals" gives nullptr just as an unknown
    // name does.
    m_buttonDetector = new ButtonDetector(
        [this](const QString &name) -> InputDevice * {
            if (name == QLatin1String("wheelbase"))
                return m_wheelBase;
            if (name == QLatin1String("pedals"))
                return m_pedals;
            if (name == QLatin1String("shifter"))
                return m_shifter;
            return nullptr;
        },
        this);
    connect(m_buttonDetector, &ButtonDetector::started, this,
            &RigvaneController::buttonDetectionStarted);
    connect(m_buttonDetector, &ButtonDetector::finished, this,
            &RigvaneController::buttonDetectionResult);

    // Takes a getter instead of the pointer, so m_shifter is read when the detector asks for it.
    m_shifterDetector = new ShifterDetector([this] { return m_shifter; }, this);
    connect(m_shifterDetector, &ShifterDetector::started, this,
            &RigvaneController::shifterDetectionStarted);
    connect(m_shifterDetector, &ShifterDetector::finished, this,
            &RigvaneController::onShifterDetectionFinished);
}

void RigvaneController::startButtonDetection(const QString &deviceName)
{
    m_buttonDetector->start(deviceName);
}

void RigvaneController::cancelButtonDetection()
{
    m_buttonDetector->cancel();
}

void RigvaneController::onButtonDetectionPoll()
{
    m_buttonDetector->poll();
}

void RigvaneController::onButtonDetectionTimeout()
{
    m_buttonDetector->onTimeout();
}

void RigvaneController::startShifterDetection(int gearIndex)
{
    m_shifterDetector->start(gearIndex);
}

void RigvaneController::cancelShifterDetection()
{
    m_shifterDetector->cancel();
}

void RigvaneController::onShifterDetectionPoll()
{
    m_shifterDetector->poll();
}

void RigvaneController::onShifterDetectionTimeout()
{
    m_shifterDetector->onTimeout();
}

// On success slot must be a valid index into buttonIndex: slot 2 with button 14 sets
// buttonIndex[2] to 14 and leaves the other gears as they were.
void RigvaneController::onShifterDetectionFinished(int slot, int button, bool success)
{
    // A failed run changes neither the mapping nor the profile.
    if (!success) {
        emit shifterDetectionResult(slot, button, false);
        return;
    }
    // Stored before anyone hears of it, so a listener reading the profile sees the new gear.
    m_shifterMapping.buttonIndex[std::size_t(slot)] = button;
    publishDriveSettings();
    // Starts from the saved identity, so the shifter's product name and its other fields survive
    // the update.
    DeviceIdentity shifter = m_profileManager->deviceConnections().shifter;
    shifter.shifterMapping = m_shifterMapping;
    shifter.hasCustomShifterMapping = true;
    m_profileManager->setShifterDevice(shifter);
    emit shifterDetectionResult(slot, button, true);
    emit shifterMappingChanged();
}

} // namespace rigvane
