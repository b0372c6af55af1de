#pragma once

#include "benchsupport.h"
#include "ptyframereader.h"

#include <memory>

namespace rigvane {
class RigvaneController;
class WebSocketServer;
} // namespace rigvane

// A car on the bench behind the phone-app server: fresh profiles, the transmitter's pty, the
// scripted devices queued to drive, and a controller with a server carrying every handler on a
// free port.
class DrivingServer
{
public:
    DrivingServer();
    ~DrivingServer();

    // False, with the reason on stderr, when the pty or the server could not be had.
    bool start();

    BenchRig rig;
    PtyFrameReader reader;
    std::unique_ptr<rigvane::RigvaneController> controller;
    std::unique_ptr<rigvane::WebSocketServer> server;
};
