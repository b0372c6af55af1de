#pragma once

#include "../core/controllerrig.h"
#include "wstestclient.h"

#include "remote/websocketserver.h"
#include "race/station/stationwshandlers.h"
#include "remote/wshandlerregistry.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

namespace cadreltest {

// The phone app against the running server with every handler registered on a car rig.
struct WsHandlerRig
{
    // Destroyed from the last: the client, the server with its handlers, then the controller.
    explicit WsHandlerRig(ControllerRig::Clock clock = ControllerRig::Clock::Stepped)
        : rig(clock)
    {
    }

    explicit WsHandlerRig(ControllerRig::Profiles profiles)
        : rig(ControllerRig::Clock::Stepped, profiles)
    {
    }

    ControllerRig rig;
    std::unique_ptr<rigvane::WebSocketServer> server;
    WsTestClient client;

    bool start(const QStringList &subscriptions)
    {
        server = std::make_unique<rigvane::WebSocketServer>(rig.controller.get());
        rigvane::registerPhoneAppHandlers(server.get(), rig.controller.get());
        rigvane::registerStationHandlers(server.get(), rig.controller.get());
        return server->start(0) && client.open(server->serverPort()) && client.subscribe(subscriptions);
    }

    template <typename Handler>
    Handler *handler() const
    {
        return server->findChild<Handler *>();
    }

    QJsonObject ask(const QString &event, const QJsonObject &data = QJsonObject())
    {
        return client.request(event, data);
    }

    // The data of every push of that name received since the mark.
    QList<QJsonObject> pushes(const QString &event, int mark = 0) const
    {
        QList<QJsonObject> found;
        const QList<QJsonObject> all = client.messages();
        for (qsizetype i = mark; i < all.size(); ++i) {
            if (all.at(i).value(QStringLiteral("event")).toString() == event)
                found.append(all.at(i).value(QStringLiteral("data")).toObject());
        }
        return found;
    }

    // Waits until every push emitted so far has arrived: a reply follows them on the socket.
    void flush() { client.request(QStringLiteral("action_subscribe")); }
};

} // namespace cadreltest
