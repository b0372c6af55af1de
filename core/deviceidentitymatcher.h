#pragma once

#include "core/inputdeviceinfo.h"
#include "profiles/deviceidentity.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace rigvane {

// Who an attached game controller is, in the form a profile saves, and how a saved one is found
// again among the attached devices: by instance GUID first, then by product name ignoring case.
class DeviceIdentityMatcher
{
public:
    using Enumerate = std::function<QList<InputDeviceInfo>()>;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, as the profile files hold it.
    static QString guidText(const QUuid &guid);
    // The GUID of that text form (hex digits of either case); the null GUID for any other text.
    static QUuid guidFromText(const QString &text);

    // A default identity with just the product name and the instance GUID's text.
    static DeviceIdentity identityOf(const QString &productName, const QUuid &instanceGuid);

    // The enumeration position of the device the identity names, -1 when none does. An empty
    // identity returns -1 without enumerating.
    static int findIndex(const DeviceIdentity &identity, const Enumerate &enumerate);

    // A custom mapping saved for a device comes back only to a device of exactly that product
    // name (letter case included).
    static bool restoresAxisMapping(const DeviceIdentity &saved, const QString &productName);
    static bool restoresShifterMapping(const DeviceIdentity &saved, const QString &productName);
};

} // namespace rigvane
