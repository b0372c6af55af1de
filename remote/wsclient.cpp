#include "remote/wsclient.h"

#include "remote/wsnetworkside.h"

namespace rigvane {

WsClient::WsClient(WsNetworkSide *side, quint64 id, const QHostAddress &peer, QObject *parent)
    : QObject(parent)
    , m_side(side)
    , m_id(id)
    , m_peer(peer)
{
}

WsClient::~WsClient()
{
    QMetaObject::invokeMethod(m_side, [side = m_side, id = m_id] { side->forget(id); });
}

void WsClient::sendTextMessage(const QString &text)
{
    QMetaObject::invokeMethod(m_side, [side = m_side, id = m_id, text] { side->send(id, text); });
}

void WsClient::ping()
{
    QMetaObject::invokeMethod(m_side, [side = m_side, id = m_id] { side->ping(id); });
}

void WsClient::close(int code, const QString &reason)
{
    QMetaObject::invokeMethod(m_side, [side = m_side, id = m_id, code, reason] { side->close(id, code, reason); });
}

void WsClient::abort()
{
    QMetaObject::invokeMethod(m_side, [side = m_side, id = m_id] { side->abort(id); });
}

} // namespace rigvane
