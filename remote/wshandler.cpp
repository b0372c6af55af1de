#include "remote/wshandler.h"

#include "core/rigvanecontroller.h"
#include "remote/wsmessage.h"

namespace rigvane {

WsHandler::WsHandler(RigvaneController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
}

QJsonObject WsHandler::unhandled(const QString &event, const QString &handlerMessage)
{
    return WsMessage::error(handlerMessage, event);
}

QJsonObject WsHandler::refused(const QString &event, const QString &message)
{
    return WsMessage::action(event, false, message);
}

SaveCheck WsHandler::saveCheck() const
{
    return SaveCheck(m_controller ? m_controller->profileManager() : nullptr);
}

QJsonObject WsHandler::withSaveOutcome(const SaveCheck &saves, QJsonObject reply)
{
    // Only action replies carry "success"; a getter's reply keeps its form, and the failure
    // reaches the client as the "event_error" push the failed save sends anyway.
    const QString success = QStringLiteral("success");
    if (saves.failed() && reply.contains(success)) {
        reply.insert(success, false);
        // The save's reason beats a handler's guess ("not found", "failed to create").
        reply.insert(QStringLiteral("message"), saves.error());
    }
    return reply;
}

WsHandler::ReplySender WsHandler::deferReply()
{
    m_replyDeferred = true;
    if (m_requester)
        return m_requester;
    return [](const QJsonObject &) {};
}

} // namespace rigvane
