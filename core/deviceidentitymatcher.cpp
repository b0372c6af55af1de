/*
 * Converts between GUIDs and their saved text, and picks the attached device that a saved identity
 * means. Finding a device is more lenient than restoring its mapping, so a device can be found and
 * opened yet keep its own mapping.
 */
#include "core/deviceidentitymatcher.h"

namespace rigvane {

// QUuid writes its hex digits in lower case, hence the conversion.
QString DeviceIdentityMatcher::guidText(const QUuid &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

// The 38 characters are 32 hex digits, 4 hyphens and 2 braces. The check is needed because
// QUuid::fromString also accepts text without braces.
QUuid DeviceIdentityMatcher::guidFromText(const QString &text)
{
    // Only the braced registry form converts, as on the platform the files come from.
    if (text.size() != 38 || !text.startsWith(QLatin1Char('{')) || !text.endsWith(QLatin1Char('}')))
        return QUuid();
    return QUuid::fromString(text);
}

DeviceIdentity DeviceIdentityMatcher::identityOf(const QString &productName,
                                                 const QUuid &instanceGuid)
{
    DeviceIdentity identity;
    identity.productName = productName;
    identity.instanceGuid = guidText(instanceGuid);
    return identity;
}

int DeviceIdentityMatcher::findIndex(const DeviceIdentity &identity, const Enumerate &enumerate)
{
    if (identity.isEmpty())
        return -1;
    const QList<InputDeviceInfo> devices = enumerate();
    if (!identity.instanceGuid.isEmpty()) {
        const QUuid guid = guidFromText(identity.instanceGuid);
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).instanceGuid == guid)
                return i;
        }
    }
    // Reached only after no device matched by GUID; of several devices with the same name, the
    // first in the list wins.
    if (!identity.productName.isEmpty()) {
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).productName.compare(identity.productName, Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    return -1;
}

// Unlike the name search in findIndex, this comparison respects case: "PEDALS X" is found for a
// saved "Pedals X" but does not get its mapping.
bool DeviceIdentityMatcher::restoresAxisMapping(const DeviceIdentity &saved,
                                                const QString &productName)
{
    return saved.hasCustomAxisMapping && saved.productName == productName;
}

bool DeviceIdentityMatcher::restoresShifterMapping(const DeviceIdentity &saved,
                                                   const QString &productName)
{
    return saved.hasCustomShifterMapping && saved.productName == productName;
}

} // namespace rigvane
