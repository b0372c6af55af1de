#include "race/screens/addresstext.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>

namespace rigvane {

QString addressTextProblem(const QString &text, bool withPort)
{
    QString host = text;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // One colon is a port; more is an IPv6 address.
    if (withPort && colon >= 0 && text.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const int port = text.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return QCoreApplication::translate("rigvane::AddressText",
                                               "“%1” has no valid port: use a number from 1 to 65535 after the colon.")
                .arg(text);
        host = text.left(colon);
    }
    if (!QHostAddress(host).isNull())
        return QString();
    // A host name: letters, digits and hyphens in dot-separated labels, not only numbers
    // (those are an IPv4 address that does not parse, such as 300.1.1.1).
    static const QRegularExpression name(QStringLiteral(
        "^(?=.*[A-Za-z])[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    if (host.size() <= 253 && name.match(host).hasMatch())
        return QString();
    return QCoreApplication::translate("rigvane::AddressText", "“%1” is not an address.").arg(host);
}

} // namespace rigvane
