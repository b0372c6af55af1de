/*
 * Turns on the low-delay option for a TCP socket, given directly or found among a QWebSocket's
 * child objects; null is ignored.
 */
#include "core/lowdelaysocket.h"

#include <QAbstractSocket>
#include <QWebSocket>

namespace rigvane {

void setLowDelay(QAbstractSocket *socket)
{
    if (socket)
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void setLowDelay(QWebSocket *socket)
{
    if (!socket)
        return;
    for (QAbstractSocket *inner : socket->findChildren<QAbstractSocket *>())
        setLowDelay(inner);
}

} // namespace rigvane
