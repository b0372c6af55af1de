#pragma once

#include "core/loungerules.h"
#include "remote/wsroutedhandler.h"

#include <optional>

class QTimer;

namespace rigvane {

class LoungeDriverCheck;
class LoungeRaceData;

// The station end of race control: serves the lounge requests race control sends over the
// station's WebSocket server, applies them to the controller's race-control hold, the armed
// start and the driver check, and pushes the station's lounge state on every change and its
// live object every 100 ms. Every request is answered with data or an error, never with a
// success flag.
class WsLoungeHandler : public WsRoutedHandler<WsLoungeHandler>
{
    Q_OBJECT

public:
    static constexpr int LiveIntervalMs = 100;

    WsLoungeHandler(RigvaneController *controller, QObject *parent);

    // How a request is checked before it is served: its route's flags.
    enum RouteFlag : unsigned {
        // Served whatever the station drives, and before any other check: a station always
        // lets go when race control asks.
        AlwaysServed = 1u << 0,
        // Race control's own traffic, which cannot take back a car whose driver left (an
        // operator's request can).
        Automatic = 1u << 1,
        // Automatic when the request says "auto": true.
        AutomaticWhenMarked = 1u << 2,
        // Refused for a helicopter.
        CarAction = 1u << 3,
        // Only reads: the station does not enter race control's hold for it.
        ReadOnly = 1u << 4,
    };

    QJsonObject handleEvent(const QString &event, const QJsonObject &data) override;
    static const WsRouteTable<WsLoungeHandler> &routes();
    // Whether the request is race control's own traffic (its route's Automatic flags); false
    // for a name outside the table.
    static bool isAutomatic(const QString &event, const QJsonObject &data);
    // The safety request the event names, entering race control first, or nothing for any
    // other event; what the lounge rules make of it is the same here and on the loop.
    static std::optional<LoungeRequest> requestFor(const QString &event, const QJsonObject &data);

    QJsonObject stateJson() const;
    QJsonObject liveJson() const;

    LoungeRaceData *raceData() const { return m_raceData; }
    LoungeDriverCheck *driverCheck() const { return m_driverCheck; }

private:
    QJsonObject serveEvent(const QString &event, const QJsonObject &data);
    QJsonObject getState(const QString &event, const QJsonObject &data);
    QJsonObject stop(const QString &event, const QJsonObject &data);
    QJsonObject release(const QString &event, const QJsonObject &data);
    QJsonObject setPitLimiter(const QString &event, const QJsonObject &data);
    QJsonObject setSpeedCap(const QString &event, const QJsonObject &data);
    QJsonObject setReverse(const QString &event, const QJsonObject &data);
    QJsonObject setWatchdog(const QString &event, const QJsonObject &data);
    QJsonObject heartbeat(const QString &event, const QJsonObject &data);
    QJsonObject setRaceState(const QString &event, const QJsonObject &data);
    QJsonObject armStart(const QString &event, const QJsonObject &data);
    QJsonObject leave(const QString &event, const QJsonObject &data);
    QJsonObject check(const QString &event, const QJsonObject &data);
    // The one road from a request to the hold.
    void serveRequest(const QString &event, const QJsonObject &data);
    static QJsonObject reply(const QString &event, const QJsonObject &data);
    QJsonObject stateReply(const QString &event) const { return reply(event, stateJson()); }
    void pushState();
    void pushLive();
    void onManagedLeft();

    QTimer *m_liveTimer = nullptr;
    LoungeRaceData *m_raceData = nullptr;
    LoungeDriverCheck *m_driverCheck = nullptr;
};

} // namespace rigvane
