#pragma once

#include "profiles/savecheck.h"
#include "remote/wsarrival.h"
#include "remote/wsroutetable.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace rigvane {

class RigvaneController;

// Serves a group of WebSocket event names for the phone app or race control: turns a request
// into calls on the controller or one of its managers and returns the whole reply object, and
// publishes unsolicited events through pushEvent (the server sends them to subscribers only).
//
// Each handler maps its names to the member functions that serve them in one WsRouteTable (its
// static routes()); WsRoutedHandler serves from it, so eventNames() is the table's names and
// handleEvent a look-up in it.
//
// Handlers are children of the server and are destroyed after the controller when the window
// closes: a handler's destructor, and that of anything it owns, must never touch the
// controller.
class WsHandler : public QObject
{
    Q_OBJECT

public:
    WsHandler(RigvaneController *controller, QObject *parent);

    // Every name served, in the order of the handler's route table.
    virtual QStringList eventNames() const = 0;
    // Serves one request; a name outside eventNames() gives unhandled().
    virtual QJsonObject handleEvent(const QString &event, const QJsonObject &data) = 0;

    RigvaneController *controller() const { return m_controller; }

    // Sends a reply to the client whose request is being served; a no-op once it has left.
    using ReplySender = std::function<void(const QJsonObject &reply)>;
    // Set by the server around each handleEvent call.
    void setRequester(ReplySender sender)
    {
        m_requester = std::move(sender);
        m_replyDeferred = false;
    }
    // Whether the request just served took deferReply(): its returned object is not sent.
    bool isReplyDeferred() const { return m_replyDeferred; }
    // What the network thread noted when the request being served arrived; set by the server
    // around each handleEvent call.
    void setArrival(const WsArrival &arrival) { m_arrival = arrival; }
    const WsArrival &arrival() const { return m_arrival; }

    // Whether a push of the event would reach anyone; set by the server that sends the pushes.
    using Audience = std::function<bool(const QString &event)>;
    void setAudience(Audience audience) { m_audience = std::move(audience); }
    // A handler on its own (no server) pushes to whoever is connected to its signal.
    bool isHeard(const QString &event) const { return !m_audience || m_audience(event); }

Q_SIGNALS:
    void pushEvent(const QString &event, const QJsonObject &data);

protected:
    // {"event": "error", "source": event, "message": handlerMessage}.
    static QJsonObject unhandled(const QString &event, const QString &handlerMessage);
    // {"event": event, "success": false, "message": message}.
    static QJsonObject refused(const QString &event, const QString &message);
    // Serves event with the member the table names for it; a name outside the table gets
    // unhandled(event, handlerMessage). While available is false, every name in the table gets
    // the action refusal {"success": false, "message": refusal}, or unhandled() when refusal
    // is empty.
    template <typename Handler>
    QJsonObject serveRoute(const WsRouteTable<Handler> &table, const QString &event, const QJsonObject &data,
                           const QString &handlerMessage, bool available, const QString &refusal)
    {
        const typename WsRouteTable<Handler>::Serve serve = table.find(event);
        if (!serve)
            return unhandled(event, handlerMessage);
        if (!available)
            return refusal.isEmpty() ? unhandled(event, handlerMessage) : refused(event, refusal);
        const SaveCheck saves = saveCheck();
        return withSaveOutcome(saves, (static_cast<Handler *>(this)->*serve)(event, data));
    }
    // An action reply built while a profile or settings save failed during the request says
    // the failure, with the save's error as its "message".
    static QJsonObject withSaveOutcome(const SaveCheck &saves, QJsonObject reply);
    // For a reply that is only known later: handleEvent keeps the sender and returns any object
    // (the server does not send it); the sender delivers the reply to that client alone.
    ReplySender deferReply();
    // Sends a message to the client whose request is being served, ahead of the reply.
    void tellRequester(const QJsonObject &message) const
    {
        if (m_requester)
            m_requester(message);
    }

private:
    SaveCheck saveCheck() const;

    RigvaneController *const m_controller;
    ReplySender m_requester;
    Audience m_audience;
    bool m_replyDeferred = false;
    WsArrival m_arrival;
};

} // namespace rigvane
