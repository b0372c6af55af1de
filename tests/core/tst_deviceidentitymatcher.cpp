/*
 * Checks how a saved device identity is turned into text, written to JSON and matched against the
 * attached devices. The helpers at the top build a fixed device list and saved identities, and the
 * slots feed these to the static functions of DeviceIdentityMatcher. Expected results are
 * positions in that fixed list, so its order matters to the rows in findIndex_data. The slots
 * share no changing state, and each can run alone.
 */
#include "core/deviceidentitymatcher.h"

#include "testmain.h"

#include <QJsonObject>
#include <QTest>

using rigvane::DeviceIdentity;
using rigvane::DeviceIdentityMatcher;
using rigvane::InputDeviceInfo;

// Lets a DeviceIdentity travel as a test data column, which addColumn and QFETCH handle through
// its meta type. The macro belongs at global scope, hence the qualified name.
Q_DECLARE_METATYPE(rigvane::DeviceIdentity)

namespace {

const QUuid kFirstWheel = QUuid::fromString(QStringLiteral("{6f1d2b3a-0c4e-11ee-be56-0242ac120002}"));
const QUuid kSecondWheel = QUuid::fromString(QStringLiteral("{7a2e3c4b-1d5f-11ee-be56-0242ac120002}"));
const QUuid kPedals = QUuid::fromString(QStringLiteral("{8b3f4d5c-2e60-11ee-be56-0242ac120002}"));
// Deliberately absent from attached(), so a row that uses it can only be matched by name.
const QUuid kGoneWheel = QUuid::fromString(QStringLiteral("{9c405e6d-3f71-11ee-be56-0242ac120002}"));

InputDeviceInfo info(int index, const QString &product, const QUuid &guid)
{
    InputDeviceInfo d;
    d.index = index;
    d.instanceName = product;
    d.productName = product;
    d.instanceGuid = guid;
    return d;
}

// Two identical wheels and a set of pedals, in enumeration order.
QList<InputDeviceInfo> attached()
{
    // The index field equals the position in the list. The two wheels share a name and differ only
    // in index and GUID.
    return {info(0, QStringLiteral("Moza R9 Base"), kFirstWheel),
            info(1, QStringLiteral("Moza R9 Base"), kSecondWheel),
            info(2, QStringLiteral("Moza SRP Pedals"), kPedals)};
}

DeviceIdentity saved(const QString &product, const QString &guid)
{
    DeviceIdentity identity;
    identity.productName = product;
    identity.instanceGuid = guid;
    return identity;
}

} // namespace

// Saved device identities: their GUID text and how they are found again.
class TestDeviceIdentityMatcher : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before each test function and again before each data row.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void guidText_isTheBracedUpperCaseForm()
    {
        const QString text = DeviceIdentityMatcher::guidText(kFirstWheel);
        // QUuid's own toString writes lower case, so the stored form differs from it in letter
        // case.
        QCOMPARE(text, QStringLiteral("{6F1D2B3A-0C4E-11EE-BE56-0242AC120002}"));
        QCOMPARE(DeviceIdentityMatcher::guidFromText(text), kFirstWheel);
        QCOMPARE(DeviceIdentityMatcher::guidFromText(text.toLower()), kFirstWheel);
    }

    void guidFromText_otherTextGivesTheNullGuid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // QUuid::fromString accepts text without braces; guidFromText is expected to be stricter.
        QTest::newRow("without braces") << QStringLiteral("6F1D2B3A-0C4E-11EE-BE56-0242AC120002");
        QTest::newRow("not hexadecimal") << QStringLiteral("{6F1D2B3A-0C4E-11EE-BE56-0242AC12000Z}");
        QTest::newRow("a name") << QStringLiteral("Moza R9 Base");
    }

    void guidFromText_otherTextGivesTheNullGuid()
    {
        QFETCH(QString, text);
        QVERIFY(DeviceIdentityMatcher::guidFromText(text).isNull());
    }

    void identity_roundTripThroughTheProfileFindsTheSameDevice()
    {
        const InputDeviceInfo second = attached().at(1);
        const DeviceIdentity identity =
            DeviceIdentityMatcher::identityOf(second.productName, second.instanceGuid);
        QCOMPARE(identity.productName, QStringLiteral("Moza R9 Base"));
        QCOMPARE(identity.instanceGuid, QStringLiteral("{7A2E3C4B-1D5F-11EE-BE56-0242AC120002}"));
        QVERIFY(identity.devicePath.isEmpty() && identity.uniqId.isEmpty());
        QCOMPARE(identity.vendorId, quint16(0));
        QVERIFY(!identity.hasCustomAxisMapping && !identity.hasCustomShifterMapping);

        const DeviceIdentity stored = DeviceIdentity::fromJson(identity.toJson());
        QCOMPARE(stored, identity);
        // The function attached is passed, not its result, so the matcher decides whether to
        // enumerate. A match by name alone would give 0; the 1 shows that the GUID decided.
        QCOMPARE(DeviceIdentityMatcher::findIndex(stored, attached), 1);
    }

    void findIndex_data()
    {
        QTest::addColumn<DeviceIdentity>("identity");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("enumerates");

        const QString second = DeviceIdentityMatcher::guidText(kSecondWheel);
        QTest::newRow("the GUID picks the second of two identical wheels")
            << saved(QStringLiteral("Moza R9 Base"), second) << 1 << true;
        // The empty name leaves the GUID as the only way to reach index 2.
        QTest::newRow("a GUID in lower case still matches")
            << saved(QString(), DeviceIdentityMatcher::guidText(kPedals).toLower()) << 2 << true;
        // The GUID matches nothing, and the name fits both wheels once case is ignored, so the
        // first one, index 0, is expected.
        QTest::newRow("a gone wheel is found again by name in other letter case")
            << saved(QStringLiteral("MOZA r9 base"), DeviceIdentityMatcher::guidText(kGoneWheel))
            << 0 << true;
        QTest::newRow("without a GUID the first by name wins")
            << saved(QStringLiteral("Moza R9 Base"), QString()) << 0 << true;
        QTest::newRow("a GUID text that does not convert falls back to the name")
            << saved(QStringLiteral("Moza SRP Pedals"), QStringLiteral("pedals")) << 2 << true;
        QTest::newRow("nothing attached matches")
            << saved(QStringLiteral("Fanatec CSL"), DeviceIdentityMatcher::guidText(kGoneWheel))
            << -1 << true;

        DeviceIdentity pathOnly;
        pathOnly.devicePath = QStringLiteral("/dev/input/event7");
        pathOnly.productId = 0x0004;
        // The product id is set too, yet the identity still counts as empty: the result is -1
        // without the device list being fetched.
        QTest::newRow("only a device path counts as empty") << pathOnly << -1 << false;

        DeviceIdentity vendorOnly;
        vendorOnly.vendorId = 0x346e;
        // Unlike the row above, this identity is not empty, so the devices are enumerated once
        // before the result is -1.
        QTest::newRow("a vendor id alone takes no part in the match") << vendorOnly << -1 << true;
    }

    void findIndex()
    {
        QFETCH(DeviceIdentity, identity);
        QFETCH(int, index);
        QFETCH(bool, enumerates);
        int enumerations = 0;
        const int found = DeviceIdentityMatcher::findIndex(identity, [&] {
            ++enumerations;
            return attached();
        });
        QCOMPARE(found, index);
        // Guards the cost as well as the result: one enumeration at most, even when the GUID fails
        // and the name is tried next.
        QCOMPARE(enumerations, enumerates ? 1 : 0);
    }

    void restore_onlyForTheExactProductName_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("restores");
        QTest::newRow("same product") << true << "Moza R9 Base" << true;
        // Restoring a mapping compares names exactly, whereas findIndex accepts another letter
        // case. A device can therefore be found again without getting its custom mapping back.
        QTest::newRow("other letter case") << true << "MOZA R9 BASE" << false;
        QTest::newRow("other product") << true << "Fanatec CSL" << false;
        QTest::newRow("no custom mapping saved") << false << "Moza R9 Base" << false;
    }

    void restore_onlyForTheExactProductName()
    {
        QFETCH(bool, custom);
        QFETCH(QString, product);
        QFETCH(bool, restores);
        // The GUID stays empty, so only the product name and the custom flags can decide.
        DeviceIdentity identity = saved(QStringLiteral("Moza R9 Base"), QString());
        identity.hasCustomAxisMapping = custom;
        identity.hasCustomShifterMapping = custom;
        QCOMPARE(DeviceIdentityMatcher::restoresAxisMapping(identity, product), restores);
        QCOMPARE(DeviceIdentityMatcher::restoresShifterMapping(identity, product), restores);
    }
};

CADREL_TEST_GUILESS_MAIN(TestDeviceIdentityMatcher)
#include "tst_deviceidentitymatcher.moc"
