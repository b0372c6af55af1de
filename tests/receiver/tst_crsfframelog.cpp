/*
 * Checks the text log of CRSF frames. One table pairs a frame type and payload with the exact line
 * expected, and a second holds types that the log leaves out. A logged row has to pass the type
 * filter before its line is formatted, with the time fixed at noon so that the text is the same on
 * every run. Decoded values follow the hex bytes only where the payload can be decoded.
 */
#include "testmain.h"

#include "receiver/crsfframelog.h"

#include <QTest>
#include <QTime>

class TstCrsfFrameLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frameLine_data()
    {
        // The column is int because the row literals are int; the tests narrow it to uint8_t at
        // the call.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("line");

        // 0xB4 is 180 unsigned and -76 as a signed byte, hence the negative dBm; 0x64 is 100 % and
        // 0x0A is 10 dB.
        QTest::newRow("link stats")
            << 0x14 << QByteArray::fromHex("B400640A000402B4640A")
            << QStringLiteral("12:00:00.000  LINK_STATS  (0x14)  [10]  B4 00 64 0A 00 04 02 B4 64 0A   |  "
                              "RSSI -76 dBm  LQ 100%  SNR 10 dB");
        // One byte short of ten: the bytes are still logged, but without the separator and the
        // values.
        QTest::newRow("link stats too short")
            << 0x14 << QByteArray::fromHex("B400640A00040200B4")
            << QStringLiteral("12:00:00.000  LINK_STATS  (0x14)  [ 9]  B4 00 64 0A 00 04 02 00 B4");
        QTest::newRow("attitude of zeros")
            << 0x1E << QByteArray(6, '\0')
            << QStringLiteral("12:00:00.000  ATTITUDE    (0x1e)  [ 6]  00 00 00 00 00 00   |  "
                              "pitch 0.0°  roll 0.0°  yaw 0.0°");
        QTest::newRow("attitude of five bytes")
            << 0x1E << QByteArray(5, '\0')
            << QStringLiteral("12:00:00.000  ATTITUDE    (0x1e)  [ 5]  00 00 00 00 00");
        // 0.5236 rad up, 0.5236 rad down, a quarter turn: 30°, -30°, 90°.
        QTest::newRow("attitude signed")
            << 0x1E << QByteArray::fromHex("1474EB8C3D5C")
            << QStringLiteral("12:00:00.000  ATTITUDE    (0x1e)  [ 6]  14 74 EB 8C 3D 5C   |  "
                              "pitch 30.0°  roll -30.0°  yaw 90.0°");
        QTest::newRow("motion of six bytes has no current")
            << 0x08 << QByteArray::fromHex("0064FF9C000A")
            << QStringLiteral("12:00:00.000  MOTION      (0x08)  [ 6]  00 64 FF 9C 00 0A   |  "
                              "latA 1.00 m/s²  yaw -1.00 rad/s  jerk 1.0  I 0.0 A");
        // The optional last two bytes are the current in tenths: 0x00FF is 255, so 25.5 A.
        QTest::newRow("motion with current")
            << 0x08 << QByteArray::fromHex("0064FF9C000A00FF")
            << QStringLiteral("12:00:00.000  MOTION      (0x08)  [ 8]  00 64 FF 9C 00 0A 00 FF   |  "
                              "latA 1.00 m/s²  yaw -1.00 rad/s  jerk 1.0  I 25.5 A");
        QTest::newRow("veq motion")
            << 0x23 << QByteArray::fromHex("0703E8FC1800FA")
            << QStringLiteral("12:00:00.000  VEQ_MOTION  (0x23)  [ 7]  07 03 E8 FC 18 00 FA   |  "
                              "seq 7  lon 1.00 g  lat -1.00 g  vert 0.25 g");
        // One byte per value: 0x32 is 50 steps of 0.02 g. The same 0xFF is signed for yaw, -1 step
        // of 4°/s, and unsigned for bump, 255 steps of 0.02 g. The long name overruns the padded
        // column.
        QTest::newRow("compact with bump and yaw at FF")
            << 0x24 << QByteArray::fromHex("0132CE0004FCFFFF")
            << QStringLiteral("12:00:00.000  VEQ_MOTION_COMPACT (0x24)  [ 8]  01 32 CE 00 04 FC FF FF   |  "
                              "seq 1  lon 1.00 g  lat -1.00 g  vert 0.00 g  roll 2.0°  pitch -2.0°  "
                              "yaw -4°/s  bump 5.10 g");
        QTest::newRow("gps without decode")
            << 0x02 << QByteArray::fromHex("0102")
            << QStringLiteral("12:00:00.000  GPS         (0x02)  [ 2]  01 02");
        // With no bytes the two spaces after the length remain at the end of the line.
        QTest::newRow("empty flight mode")
            << 0x21 << QByteArray() << QStringLiteral("12:00:00.000  FLIGHT_MODE (0x21)  [ 0]  ");
    }

    void frameLine()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(QString, line);
        QVERIFY(rigvane::isLoggedFrameType(uint8_t(type)));
        QCOMPARE(rigvane::formatLoggedFrameLine(uint8_t(type), payload, QTime(12, 0)), line);
    }

    void unloggedTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("parameter answer") << 0x29;
        QTest::newRow("rc channels") << 0x16;
        QTest::newRow("battery") << 0x0A;
    }

    void unloggedTypes()
    {
        QFETCH(int, type);
        QVERIFY(!rigvane::isLoggedFrameType(uint8_t(type)));
        QCOMPARE(rigvane::crsfFrameTypeName(uint8_t(type)), QStringLiteral("UNKNOWN"));
        // Sixteen bytes are more than any decoded row above needs, so the empty text comes from
        // the type and not from a short payload.
        QCOMPARE(rigvane::describeLoggedFrame(uint8_t(type), QByteArray(16, '\x01')), QString());
    }
};

CADREL_TEST_GUILESS_MAIN(TstCrsfFrameLog)
#include "tst_crsfframelog.moc"
