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
    const QString success = QStringLiteral("success");
    if (saves.failed() && reply.value(success).toBool()) {
        reply.insert(success, false);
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
