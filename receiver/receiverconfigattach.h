#pragma once

namespace rigvane {

class ReceiverConfigManager;
class RigvaneController;

// Hands a receiver configuration manager to the drive core it serves: the manager and its
// ELRS link hear the receiver console, the telemetry and the run state from the objects that
// emit them, the controller answers for the manager through its accessor, and both are cut off
// before the controller closes its ports. Called once, right after the controller is made.
void attachReceiverConfigManager(RigvaneController *controller, ReceiverConfigManager *manager);

} // namespace rigvane
