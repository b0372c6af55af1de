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

WsHandler::ReplySender WsHandler::deferReply()
{
    m_replyDeferred = true;
    if (m_requester)
        return m_requester;
    return [](const QJsonObject &) {};
}

} // namespace rigvane
