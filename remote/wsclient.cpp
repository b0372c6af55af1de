/*
 * Turns each call on a client handle into a job posted to the network side, which looks the client
 * up by its id. The calls return without waiting, so a caller learns nothing here about whether
 * the job succeeded.
 */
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
    // The jobs capture the side and the id, never this handle, so they can still run after it is
    // gone.
    m_side->post([side = m_side, id = m_id] { side->forget(id); });
}

void WsClient::sendTextMessage(const QString &text)
{
    m_side->post([side = m_side, id = m_id, text] { side->send(id, text); });
}

void WsClient::sendPush(const QString &text)
{
    m_side->post([side = m_side, id = m_id, text] { side->send(id, text, true); });
}

void WsClient::ping()
{
    m_side->post([side = m_side, id = m_id] { side->ping(id); });
}

void WsClient::close(int code, const QString &reason)
{
    m_side->post([side = m_side, id = m_id, code, reason] { side->close(id, code, reason); });
}

void WsClient::abort()
{
    m_side->post([side = m_side, id = m_id] { side->abort(id); });
}

} // namespace rigvane
