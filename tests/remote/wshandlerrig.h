#pragma once

#include "../core/controllerrig.h"
#include "wstestclient.h"

#include "remote/websocketserver.h"
#include "remote/wshandlerregistry.h"

#include <QTest>

#include <memory>

namespace cadreltest {

// The phone app on the bench: the controller on the scripted rig, the real server on a free
// port with every handler registered in the window's order, and one connected client.
struct WsHandlerRig
{
    std::unique_ptr<ControllerRig> rig = std::make_unique<ControllerRig>();
    std::unique_ptr<rigvane::WebSocketServer> server =
        std::make_unique<rigvane::WebSocketServer>(rig->controller.get());
    std::unique_ptr<WsTestClient> client = std::make_unique<WsTestClient>();

    // False when the server or the client could not be brought up.
    bool start()
    {
        rigvane::registerWsHandlers(server.get(), rig->controller.get());
        return server->start(0) && client->open(server->serverPort());
    }

    QJsonObject ask(const QString &event, const QJsonObject &data = QJsonObject())
    {
        return client->request(event, data);
    }

    ~WsHandlerRig()
    {
        // The client first, the controller last: handlers never outlive the server.
        client.reset();
        server.reset();
        rig.reset();
    }
};

} // namespace cadreltest
