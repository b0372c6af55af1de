#include "motion/webrequestguard.h"

#include <QHostAddress>

namespace rigvane {

bool isLanPeer(const QHostAddress &peer)
{
    if (peer.isLoopback())
        return true;
    bool isV4 = false;
    const quint32 a = peer.toIPv4Address(&isV4);   // also the IPv4 inside ::ffff:a.b.c.d
    if (!isV4)
        return false;
    const auto in = [a](quint32 network, int prefix) {
        const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        return (a & mask) == network;
    };
    return in(0x0A000000, 8)           // 10/8
        || in(0xAC100000, 12)          // 172.16/12
        || in(0xC0A80000, 16)          // 192.168/16
        || in(0xA9FE0000, 16)          // 169.254/16
        || in(0x64400000, 10)          // 100.64/10
        || in(0x7F000000, 8);          // 127/8
}

QString hostOfHostHeader(const QByteArray &hostHeader)
{
    const QString value = QString::fromLatin1(hostHeader).trimmed();
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QString();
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
    return origin.toLower() == QByteArrayLiteral("http://") + hostHeader.trimmed().toLower();
}

} // namespace rigvane
