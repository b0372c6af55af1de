#include "remote/wshandlerregistry.h"

#include "remote/websocketserver.h"
#include "remote/wsaxishandler.h"
#include "remote/wsbuttonhandler.h"
#include "remote/wscalibrationhandler.h"
#include "remote/wsdevicehandler.h"
#include "remote/wsfirmwarehandler.h"
#include "remote/wshelicopterhandler.h"
#include "remote/wsinputhandler.h"
#include "remote/wsledhandler.h"
#include "remote/wsreceiverhandler.h"
#include "remote/wssocupdatehandler.h"
#include "remote/wstelemetryhandler.h"
#include "remote/wstransmissionhandler.h"
#include "remote/wsescpresethandler.h"
#include "remote/wspresethandler.h"
#include "remote/wsprofilehandler.h"

namespace rigvane {

namespace {

// Builds one handler on (controller, server) and registers it before the next one is made.
template <typename Handler>
void add(WebSocketServer *server, RigvaneController *controller)
{
    server->registerHandler(new Handler(controller, server));
}

} // namespace

void registerPhoneAppHandlers(WebSocketServer *server, RigvaneController *controller)
{
    if (!server)
        return;
    // Device, transmission, input, axis, button, profile, ESC preset, preset, firmware,
    // system-on-chip update, calibration, LED, helicopter, telemetry, receiver.
    add<WsDeviceHandler>(server, controller);
    add<WsTransmissionHandler>(server, controller);
    add<WsInputHandler>(server, controller);
    add<WsAxisHandler>(server, controller);
    add<WsButtonHandler>(server, controller);
    add<WsProfileHandler>(server, controller);
    add<WsEscPresetHandler>(server, controller);
    add<WsPresetHandler>(server, controller);
    add<WsFirmwareHandler>(server, controller);
    add<WsSocUpdateHandler>(server, controller);
    add<WsCalibrationHandler>(server, controller);
    add<WsLedHandler>(server, controller);
    add<WsHelicopterHandler>(server, controller);
    add<WsTelemetryHandler>(server, controller);
    add<WsReceiverHandler>(server, controller);
}

} // namespace rigvane
