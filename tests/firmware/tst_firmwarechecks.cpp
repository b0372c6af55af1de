// The small rules of the firmware updates: what a device's version line is, which port a
// rebooted board came back on, which volume is the boot drive, which images may go onto it,
// which published versions may go into a command, and how the chip's JSON replies are read.
#include "firmware/deviceversionline.h"
#include "firmware/plainversion.h"
#include "firmware/returningport.h"
#include "firmware/socreply.h"
#include "firmware/uf2bootdrive.h"
#include "firmware/uf2image.h"
#include "testmain.h"
#include "uf2fixture.h"

#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QtEndian>

using namespace rigvane;

namespace {

QByteArray fixtureImage()
{
    return cadreltest::uf2FixtureImage();
}

// Overwrites four bytes in place, little-endian as UF2 words are. The offset counts from the start
// of the image and is not checked, so offset + 4 must stay within it. Writing through data()
// detaches a shared copy first, so editing a copy leaves the good image as it was.
void putWord(QByteArray &image, int offset, quint32 value)
{
    qToLittleEndian(value, image.data() + offset);
}

} // namespace

// Checks the rules as plain functions, with no device, dialog or server behind them. Except for
// bootVolume, a _data function lists inputs with their expected results and Qt Test runs the
// matching slot once per row. A new row that breaks one rule and keeps the others shows which rule
// slipped when it fails.
class TestFirmwareChecks : public QObject
{
    Q_OBJECT

private slots:
    void uf2Image_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("valid");
        const QByteArray good = fixtureImage();
        // The offsets below count on three blocks of 512 bytes, 1536 in all. If the fixture
        // changes size, this stops the table before a row is added.
        QVERIFY(good.size() == 3 * 512);
        QTest::newRow("encoder's image") << good << true;

        QByteArray noFamilyFlag = good;
        for (int b = 0; b < 3; ++b) {
            // In the UF2 layout byte 8 of a block holds its flags and byte 28 the family, which
            // counts as one only when its flag is set. With the flags at 0 the odd value there
            // must not refuse the image.
            putWord(noFamilyFlag, b * 512 + 8, 0);
            putWord(noFamilyFlag, b * 512 + 28, 0x12345678);
        }
        QTest::newRow("family not named: any value there") << noFamilyFlag << true;

        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("size not a multiple of 512") << good.left(1000) << false;
        QTest::newRow("one byte more") << good + QByteArray(1, '\0') << false;
        QByteArray badStart = good;
        // One above the UF2 start magic, and in block 1, so a check of block 0 alone would let it
        // through.
        putWord(badStart, 512 + 0, 0x0A324656);
        QTest::newRow("bad first magic in block 1") << badStart << false;
        QByteArray badSecond = good;
        putWord(badSecond, 4, 0);
        QTest::newRow("bad second magic") << badSecond << false;
        QByteArray badEnd = good;
        putWord(badEnd, 2 * 512 + 508, 0x0AB16F31);
        QTest::newRow("bad end magic in the last block") << badEnd << false;
        // 1024 bytes are two whole blocks, so the size rule passes and it is the count of 3 in the
        // headers that gives the cut away.
        QTest::newRow("block count says 3, two blocks sent") << good.left(1024) << false;
        QByteArray count = good;
        putWord(count, 512 + 24, 4);
        QTest::newRow("block count differs in one block") << count << false;
        QByteArray order = good;
        // The block numbers now read 0, 2, 1. None is missing or doubled, so the order itself is
        // what gets refused.
        putWord(order, 512 + 20, 2);
        putWord(order, 1024 + 20, 1);
        QTest::newRow("blocks out of order") << order << false;
        QByteArray family = good;
        putWord(family, 1024 + 28, 0xADA52840);
        QTest::newRow("another family in one block") << family << false;
        QByteArray payload = good;
        putWord(payload, 16, 477);
        QTest::newRow("payload over 476 bytes") << payload << false;
        QTest::newRow("text page") << QByteArray(512, 'x') << false;
    }

    void uf2Image()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, valid);
        QCOMPARE(isUf2Image(image), valid);
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("version");
        QTest::newRow("prefix and blank") << "VEQ: 1.4.0" << "1.4.0";
        QTest::newRow("prefix, rest trimmed") << "VEQ:2.0.1-beta \r" << "2.0.1-beta";
        QTest::newRow("three numbers") << "  1.4.0\r" << "1.4.0";
        QTest::newRow("lower-case prefix") << "veq: 1.4.0" << QString();
        QTest::newRow("blank before the prefix") << " VEQ: 1.4.0" << QString();
        QTest::newRow("letter before the numbers") << "v1.4.0" << QString();
        QTest::newRow("two numbers") << "1.4" << QString();
        QTest::newRow("four numbers") << "1.4.0.1" << QString();
        QTest::newRow("prefix alone") << "VEQ:" << QString();
        QTest::newRow("other text") << "OK" << QString();
    }

    void versionLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, version);
        QCOMPARE(deviceVersionFromLine(line), version);
        // QString compares a null string equal to an empty one, so the comparison above cannot
        // tell them apart. A line that is no version has to give null, as "VEQ:" does, not an
        // empty version.
        QCOMPARE(deviceVersionFromLine(line).isNull(), version.isNull());
    }

    void plainVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("numbers") << "1.2.3" << true;
        QTest::newRow("all allowed signs") << "v2.0.0-rc_1+build.7" << true;
        QTest::newRow("32 characters") << QString(32, QLatin1Char('1')) << true;
        QTest::newRow("33 characters") << QString(33, QLatin1Char('1')) << false;
        QTest::newRow("40 characters") << QString(40, QLatin1Char('a')) << false;
        QTest::newRow("empty") << "" << false;
        // The version is sent inside a one-line command, so a line break in it would start a
        // second command.
        QTest::newRow("second command on a new line") << "1.2.3\nSOC_OTA_REBOOT" << false;
        QTest::newRow("blank inside") << "1.2 3" << false;
        QTest::newRow("colon") << "1.2.3:x" << false;
        // U+0663 is a digit to Unicode, and QChar::isDigit would accept it, so the rule has to be
        // about ASCII digits.
        QTest::newRow("non-ASCII digit") << QStringLiteral("1.2.\u0663") << false;
    }

    void plainVersion()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(isPlainVersion(text), plain);
    }

    void returningPort_data()
    {
        using Ports = QList<SerialPortInfo>;
        QTest::addColumn<Ports>("ports");
        QTest::addColumn<quint16>("vendorId");
        QTest::addColumn<quint16>("productId");
        QTest::addColumn<QString>("found");
        const SerialPortInfo other{QStringLiteral("ttyS0"), {}, {}, 0, 0};
        const SerialPortInfo same{QStringLiteral("ttyACM0"), {}, {}, 0x2341, 0x005E};
        const SerialPortInfo moved{QStringLiteral("ttyACM1"), {}, {}, 0x2341, 0x005E};
        QTest::newRow("same name") << Ports{other, same} << quint16(0) << quint16(0) << "ttyACM0";
        QTest::newRow("new name, same ids") << Ports{other, moved} << quint16(0x2341) << quint16(0x005E)
                                            << "ttyACM1";
        // An id of 0 means unknown. Were it compared like other ids, ttyS0, which has 0 for both,
        // would be taken for the board.
        QTest::newRow("ids unknown: only the name") << Ports{other, moved} << quint16(0) << quint16(0)
                                                    << QString();
        QTest::newRow("one id unknown: only the name")
            << Ports{moved} << quint16(0x2341) << quint16(0) << QString();
        // ttyACM0 is the old name, yet ttyACM1 stands first in the list and matches by its ids, so
        // the exact name gets no priority.
        QTest::newRow("first listed wins") << Ports{moved, same} << quint16(0x2341) << quint16(0x005E)
                                           << "ttyACM1";
        QTest::newRow("none back") << Ports{other} << quint16(0x2341) << quint16(0x005E) << QString();
    }

    void returningPort()
    {
        QFETCH(QList<SerialPortInfo>, ports);
        QFETCH(quint16, vendorId);
        QFETCH(quint16, productId);
        QFETCH(QString, found);
        QCOMPARE(findReturningPort(ports, QStringLiteral("ttyACM0"), vendorId, productId), found);
    }

    void bootVolume()
    {
        using V = Uf2BootDrive::Volume;
        QCOMPARE(Uf2BootDrive::pickBootVolume({{"DATA", "/d", true}, {"rpi-rp2", "/b", true}}),
                 QStringLiteral("/b"));
        // The volume at /a has false as its third field and is passed over; /b and /c both qualify
        // and the first one wins.
        QCOMPARE(Uf2BootDrive::pickBootVolume({V{"RPI-RP2", "/a", false}, V{"RPI-RP2", "/b", true},
                                               V{"RPI-RP2", "/c", true}}),
                 QStringLiteral("/b"));
        QCOMPARE(Uf2BootDrive::pickBootVolume({{"RPI-RP2 ", "/a", true}, {"RP2", "/b", true}}),
                 QString());
        QCOMPARE(Uf2BootDrive::pickBootVolume({}), QString());
    }

    void replyJson_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("parsed");
        QTest::newRow("object") << R"(  SOC_OTA_CHECK: {"ok": true} )" << true;
        QTest::newRow("no blank") << R"(SOC_OTA_CHECK:{"ok":true})" << true;
        QTest::newRow("not JSON") << "SOC_OTA_CHECK: ok" << false;
        QTest::newRow("array") << "SOC_OTA_CHECK: [1]" << false;
        QTest::newRow("other command") << R"(SOC_OTA_STATUS: {"ok": true})" << false;
        // This name begins with SOC_OTA_CHECK too, so the colon has to follow the command name
        // directly.
        QTest::newRow("longer name") << R"(SOC_OTA_CHECKED: {"ok": true})" << false;
        QTest::newRow("lower case") << R"(soc_ota_check: {"ok": true})" << false;
    }

    void replyJson()
    {
        QFETCH(QString, line);
        QFETCH(bool, parsed);
        QJsonObject object;
        QCOMPARE(parseReplyJson(line, socreply::OtaCheck, &object), parsed);
        if (parsed)
            QCOMPARE(object.value(QLatin1String("ok")).toBool(), true);
    }
};

CADREL_TEST_GUILESS_MAIN(TestFirmwareChecks)
#include "tst_firmwarechecks.moc"
