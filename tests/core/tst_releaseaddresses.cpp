/*
 * Checks that the firmware and version addresses are made of one release base and a fixed path. A
 * row pairs an address function with its path, and the test compares the result under the default
 * base and under one set in the settings. The "releases" group is emptied first, so the default
 * applies until the test writes its own base.
 */
#include "testmain.h"

#include "core/releaseaddresses.h"

#include <QSettings>

using AddressFunction = QString (*)();
// Lets a plain function pointer be a table column, so one test body serves all the address
// functions.
Q_DECLARE_METATYPE(AddressFunction)

class TestReleaseAddresses : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        QSettings().remove(QStringLiteral("releases"));
    }

    void addresses_followTheReleaseBase_data()
    {
        QTest::addColumn<AddressFunction>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("receiver image") << &rigvane::receiverFirmwareUrl
                                        << "veq-receiver-firmware-updater/main/firmware.uf2";
        QTest::newRow("receiver version") << &rigvane::receiverVersionUrl
                                          << "veq-receiver-firmware-updater/main/VERSION.md";
        QTest::newRow("transmitter image") << &rigvane::transmitterFirmwareUrl
                                           << "veq-transmitter-firmware-updater/main/firmware.uf2";
        QTest::newRow("transmitter version") << &rigvane::transmitterVersionUrl
                                             << "veq-transmitter-firmware-updater/main/VERSION.md";
        QTest::newRow("soc version, master branch") << &rigvane::socVersionUrl
                                                    << "veq-transmitter-soc-updater/master/VERSION.md";
        QTest::newRow("v4 image") << &rigvane::receiverV4FirmwareUrl
                                  << "veq-receiver-firmware-updater/main/v4/firmware.bin";
        QTest::newRow("v4 manifest") << &rigvane::receiverV4ManifestUrl
                                     << "veq-receiver-firmware-updater/main/v4/firmware.json";
        QTest::newRow("v4 version") << &rigvane::receiverV4VersionUrl
                                    << "veq-receiver-firmware-updater/main/v4/VERSION.md";
    }
    void addresses_followTheReleaseBase()
    {
        QFETCH(AddressFunction, address);
        QFETCH(QString, path);
        const QString defaultBase = rigvane::releaseBaseUrl();
        QVERIFY(defaultBase.startsWith(QStringLiteral("https://")));
        // The path is appended with nothing between, so the default base has to end in a slash.
        QCOMPARE(address(), defaultBase + path);

        // A test or a mirror points every address elsewhere with one setting; a missing
        // trailing slash is added.
        QSettings().setValue(QStringLiteral("releases/baseUrl"), QStringLiteral("http://127.0.0.1:8091/acct"));
        // The same function now gives another address, so the base must be read at each call and
        // not kept from the first. The base set here has no slash at its end; one must appear
        // before the path.
        QCOMPARE(address(), QStringLiteral("http://127.0.0.1:8091/acct/") + path);
    }
};

CADREL_TEST_GUILESS_MAIN(TestReleaseAddresses)
#include "tst_releaseaddresses.moc"
