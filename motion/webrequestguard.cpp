/*
 * Judges a browser request by its peer address, its Host header and its Origin. hostOfHostHeader
 * yields the name for isOwnHostName, which refuses the empty string that a malformed header
 * produces.
 */
#include "motion/webrequestguard.h"

#include "core/lanaddress.h"

#include <QHostAddress>

namespace rigvane {

bool isLanPeer(const QHostAddress &peer)
{
    return isPrivateNetworkAddress(peer);
}

QString hostOfHostHeader(const QByteArray &hostHeader)
{
    const QString value = QString::fromLatin1(hostHeader).trimmed();
    // An IPv6 literal contains colons itself, so its brackets mark the end of the host:
    // "[::1]:8080" gives "::1".
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QString();
        // Only a port may follow the bracket.
        const QString rest = value.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return QString();
        return value.mid(1, close - 1);
    }
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    return colon < 0 ? value : value.left(colon);
}

bool isOwnHostName(const QString &host, const QString &localHostName)
{
    if (host.isEmpty())
        return false;
    QHostAddress literal;
    if (literal.setAddress(host))
        return true;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (localHostName.isEmpty())
        return false;
    return host.compare(localHostName, Qt::CaseInsensitive) == 0
        || host.compare(localHostName + QLatin1String(".local"), Qt::CaseInsensitive) == 0;
}

bool isSameOrigin(const QByteArray &origin, const QByteArray &hostHeader)
{
    // The port counts too, and an empty Origin never matches.
    return origin.toLower() == QByteArrayLiteral("http://") + hostHeader.trimmed().toLower();
}

} // namespace rigvane
