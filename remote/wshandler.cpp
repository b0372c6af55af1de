#include "remote/wshandler.h"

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

WsHandler::ReplySender WsHandler::deferReply()
{
    m_replyDeferred = true;
    if (m_requester)
        return m_requester;
    return [](const QJsonObject &) {};
}

} // namespace rigvane
