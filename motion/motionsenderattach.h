#pragma once

namespace rigvane {

class MotionTelemetrySender;
class RigvaneController;

// Hands a motion telemetry sender to the drive core: the car's telemetry and road feel feed it
// their motion samples, it reads the driver's controls from what the drive loop last reported,
// and the controller answers for it through its accessor. Called once, right after the
// controller is made.
void attachMotionTelemetrySender(RigvaneController *controller, MotionTelemetrySender *sender);

} // namespace rigvane
