/*
 * Ties a motion sender to the controller in both directions: the controller's telemetry and force
 * feedback get it as their sink, and it gets a callback for the driver's controls.
 */
#include "motion/motionsenderattach.h"

#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "core/wheelforcefeedback.h"
#include "motion/motiontelemetrysender.h"

namespace rigvane {

void attachMotionTelemetrySender(RigvaneController *controller, MotionTelemetrySender *sender)
{
    // Reads the live values afresh on each call through a bare controller pointer, so the
    // controller must outlive the callback's use.
    sender->controlsProvider = [controller] {
        const DriveLive &live = controller->live();
        MotionTelemetrySender::Controls c;
        c.steer = live.scaledSteering;
        c.throttle = live.throttle;
        c.brake = live.brake;
        c.clutch = live.clutch;
        c.gear = live.gear;
        return c;
    };
    controller->telemetryState()->setMotionSink(sender);
    controller->wheelForceFeedback()->setMotionSink(sender);
    controller->setMotionTelemetrySender(sender);
}

} // namespace rigvane
