/*
 * Checks how CRSF telemetry payloads turn into numbers and into display text. The sample payloads
 * are shared by the tests and hold the bytes between frame type and CRC. describeTelemetry takes
 * type, payload and a mode and returns key, label and value fields, which helpers flatten into
 * string lists for comparison; the mode matters for type 0x08. The parse functions are tested for
 * scaling, sign, range limits and payloads that are one byte short. One test changes the
 * process-wide locale, which cleanup() puts back.
 */
#include "crsftestsupport.h"
#include "testmain.h"

#include "core/crsfprotocol.h"

#include <QLocale>

using crsftest::hex;
using rigvane::CrsfProtocol;

namespace {

// Joins each field as key=value and keeps the order, so the comparisons also fix the order of the
// fields.
QStringList keyValues(const QList<rigvane::TelemetryField> &fields)
{
    QStringList out;
    for (const rigvane::TelemetryField &f : fields)
        out << f.key + QLatin1Char('=') + f.value;
    return out;
}

QStringList labels(const QList<rigvane::TelemetryField> &fields)
{
    QStringList out;
    for (const rigvane::TelemetryField &f : fields)
        out << f.label;
    return out;
}

// In byte order: two uplink RSSI values, link quality 100, SNR F6 = -10, antenna, RF mode, power
// index, downlink RSSI, quality 90 and SNR 5.
const QByteArray kLinkStats = hex("50 00 64 F6 01 04 02 B0 5A 05");
// Big-endian: latitude 525200000 and longitude 134050000 in 1e-7 degree, speed 123 in 0.1 km/h,
// heading 27049 in 0.01 degree, altitude 1034 with an offset of 1000 m, and 9 satellites.
const QByteArray kGpsBerlin = hex("1F 4D EA 80 07 FD 70 D0 00 7B 69 A9 04 0A 09");
// Voltage 123 and current 10 in tenths, capacity 500 as a 24-bit number, then 80 percent.
const QByteArray kBattery = hex("00 7B 00 0A 00 01 F4 50");
const QByteArray kAttitude = hex("06 D1 F9 2F 7A B8");
// A sequence byte, then three signed 16-bit values in 1/1000 g: 03 E8 is 1000 and FC 18 is -1000.
const QByteArray kMotion = hex("05 03 E8 FC 18 00 00");
// One byte per value: sequence, three accelerations in 0.02 g, roll and pitch in 0.5 degree, yaw
// rate in steps of 4 degrees per second, and bump in 0.02 g. Roll comes before pitch here, the
// reverse of the attitude payload.
const QByteArray kCompact = hex("07 32 CE 00 14 EC 05 19");

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row.
class TestCrsfTelemetry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    // The default locale belongs to the whole process, and a failed check leaves its test early.
    // Resetting it here, which Qt Test does after failures too, keeps German or Arabic formatting
    // out of the tests that follow.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
    }

    void describe_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("link statistics") << 0x14 << kLinkStats << 1
                                         << QStringList{"1RSS=-80 dBm", "2RSS=0 dBm", "RQly=100 %", "RSNR=-10 dB",
                                                        "ANT=1", "RFMD=4", "TPWR=25 mW", "TRSS=-80 dBm",
                                                        "TQly=90 %", "TSNR=5 dB"};
        QTest::newRow("power index 7 is 250 mW, 9 is a bare number")
            << 0x14 << hex("00 00 00 00 00 00 07 00 00 00") << 1
            << QStringList{"1RSS=0 dBm", "2RSS=0 dBm", "RQly=0 %", "RSNR=0 dB", "ANT=0", "RFMD=0", "TPWR=250 mW",
                           "TRSS=0 dBm", "TQly=0 %", "TSNR=0 dB"};
        // The payload has an eleventh byte, 77, which must be ignored: a longer payload is read by
        // its first ten bytes. An index without a known power is shown as the number itself,
        // without mW.
        QTest::newRow("power index 9") << 0x14 << hex("00 00 00 00 00 00 09 00 00 00 77") << 1
                                       << QStringList{"1RSS=0 dBm", "2RSS=0 dBm", "RQly=0 %", "RSNR=0 dB", "ANT=0",
                                                      "RFMD=0", "TPWR=9", "TRSS=0 dBm", "TQly=0 %", "TSNR=0 dB"};
        QTest::newRow("gps fix") << 0x02 << kGpsBerlin << 1
                                 << QStringList{"GPS=52.520000, 13.405000", "GSpd=12.3 km/h", "Hdg=270 \u00B0",
                                                "GAlt=34 m", "Sats=9"};
        // Position 0, 0 is shown as no fix, but the other fields are still listed. The raw
        // altitude 0 becomes -1000 m through the offset.
        QTest::newRow("gps without fix") << 0x02 << QByteArray(15, '\0') << 1
                                         << QStringList{"GPS=No fix", "GSpd=0.0 km/h", "Hdg=0 \u00B0",
                                                        "GAlt=-1000 m", "Sats=0"};
        QTest::newRow("battery") << 0x08 << kBattery << 1
                                 << QStringList{"RxBt=12.3 V", "Curr=1.0 A", "Capa=500 mAh", "Bat%=80 %"};
        QTest::newRow("battery, any other non-zero mode") << 0x08 << kBattery << 7
                                                          << QStringList{"RxBt=12.3 V", "Curr=1.0 A",
                                                                         "Capa=500 mAh", "Bat%=80 %"};
        // A field whose bytes are all 0xFF is left out, while 32 gives 50 %. In this mode a
        // payload of nothing but 0xFF therefore yields an empty list.
        QTest::newRow("battery, only the percentage present") << 0x08 << hex("FF FF FF FF FF FF FF 32") << 1
                                                              << QStringList{"Bat%=50 %"};
        QTest::newRow("battery, nothing present") << 0x08 << QByteArray(8, char(0xFF)) << 1 << QStringList();
        // Mode 2 reads the same bytes as accelerations under the same keys: 123 is 12.3 g, and the
        // 24-bit value 500 is divided by 1000 to give 0.50 g.
        QTest::newRow("G values in the battery frame") << 0x08 << kBattery << 2
                                                       << QStringList{"RxBt=12.3 g", "Curr=1.0 g", "Capa=0.50 g",
                                                                      "Bat%=80 %"};
        // The values are signed in this mode: FF 85 is -123 and the 24-bit FF FE 0C is -500. The
        // last byte, FF, still counts as absent, so Bat% is missing.
        QTest::newRow("negative G values") << 0x08 << hex("FF 85 00 0A FF FE 0C FF") << 2
                                           << QStringList{"RxBt=-12.3 g", "Curr=1.0 g", "Capa=-0.50 g"};
        // Mode 0 reads three signed 16-bit values, -100, 50 and 10, scaled by 100, 100 and 10. The
        // current comes from the last byte alone: 1E is 30, or 3.0 A.
        QTest::newRow("car motion in the battery frame") << 0x08 << hex("FF 9C 00 32 00 0A 00 1E") << 0
                                                         << QStringList{"latA=-1.00 m/s\u00B2", "yawR=0.50 rad/s",
                                                                        "jerk=1.0 m/s\u00B3", "Curr=3.0 A"};
        // The check for absent fields is not applied here: FF FF is -1 and gives -0.01 or -0.1.
        // The current of 25.5 A shows that its byte is unsigned and read by itself.
        QTest::newRow("car motion, all 0xFF is still read") << 0x08 << QByteArray(8, char(0xFF)) << 0
                                                            << QStringList{"latA=-0.01 m/s\u00B2",
                                                                           "yawR=-0.01 rad/s", "jerk=-0.1 m/s\u00B3",
                                                                           "Curr=25.5 A"};
        // Six bytes are too few for the battery layout, so the length overrides the mode. The
        // current is left out because its byte, the eighth, is not there; seven bytes give the
        // same three fields.
        QTest::newRow("six bytes read as car motion whatever the mode")
            << 0x08 << hex("FF 9C 00 32 00 0A") << 1
            << QStringList{"latA=-1.00 m/s\u00B2", "yawR=0.50 rad/s", "jerk=1.0 m/s\u00B3"};
        QTest::newRow("seven bytes in mode 2") << 0x08 << hex("FF 9C 00 32 00 0A 00") << 2
                                               << QStringList{"latA=-1.00 m/s\u00B2", "yawR=0.50 rad/s",
                                                              "jerk=1.0 m/s\u00B3"};
        QTest::newRow("attitude") << 0x1E << kAttitude << 1
                                  << QStringList{"Ptch=10.0 \u00B0", "Roll=-10.0 \u00B0", "Yaw=180.0 \u00B0"};
        QTest::newRow("car motion") << 0x23 << kMotion << 1
                                    << QStringList{"GLon=1.00 g", "GLat=-1.00 g", "GVrt=0.00 g"};
        // Pitch is listed before roll although the payload holds roll first: 14 is roll 10.0 and
        // EC is pitch -10.0.
        QTest::newRow("compact car motion") << 0x24 << kCompact << 1
                                            << QStringList{"GLon=1.00 g", "GLat=-1.00 g", "GVrt=0.00 g",
                                                           "Ptch=-10.0 \u00B0", "Roll=10.0 \u00B0",
                                                           "YawR=20 \u00B0/s", "Bump=0.50 g"};

        // Each payload is one byte below the shortest its type accepts. For 0x08 that is five
        // bytes, since six are already read as car motion.
        const struct
        {
            int type;
            QByteArray payload;
        } tooShort[] = {{0x14, kLinkStats.left(9)}, {0x02, kGpsBerlin.left(14)}, {0x08, kBattery.left(5)},
                        {0x1E, kAttitude.left(5)},  {0x23, kMotion.left(6)},       {0x24, kCompact.left(7)}};
        for (const auto &row : tooShort)
            QTest::addRow("0x%02X one byte short", row.type) << row.type << row.payload << 1 << QStringList();
        // 20 bytes are more than the described types need, so the empty result comes from the type
        // and not from the length.
        for (int type : {0x16, 0x28, 0x2B, 0x50, 0x51})
            QTest::addRow("0x%02X describes nothing", type) << type << QByteArray(20, '\x11') << 1 << QStringList();
    }

    void describe()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(int, mode);
        QFETCH(QStringList, expected);

        const QList<rigvane::TelemetryField> fields = CrsfProtocol::describeTelemetry(uint8_t(type), payload, mode);
        QCOMPARE(keyValues(fields), expected);
        // describeTelemetry leaves name and updatedMs at their empty values, so a caller that
        // needs them has to fill them in.
        for (const rigvane::TelemetryField &f : fields) {
            QVERIFY(f.name.isEmpty());
            QCOMPARE(f.updatedMs, qint64(0));
        }
    }

    void describe_labelsAreTheSensorTable()
    {
        // The battery payload is described in modes 1, 2 and 0, because the same key gets another
        // label depending on the mode: RxBt is a voltage in mode 1 and a longitudinal G in mode 2.
        QStringList all;
        all << labels(CrsfProtocol::describeTelemetry(0x02, kGpsBerlin, 1))
            << labels(CrsfProtocol::describeTelemetry(0x08, kBattery, 1))
            << labels(CrsfProtocol::describeTelemetry(0x08, kBattery, 2))
            << labels(CrsfProtocol::describeTelemetry(0x08, kBattery, 0))
            << labels(CrsfProtocol::describeTelemetry(0x14, kLinkStats, 1))
            << labels(CrsfProtocol::describeTelemetry(0x1E, kAttitude, 1))
            << labels(CrsfProtocol::describeTelemetry(0x23, kMotion, 1))
            << labels(CrsfProtocol::describeTelemetry(0x24, kCompact, 1));
        const QStringList expected = {
            "GPS \u00B7 Position",
            "GSpd \u00B7 GPS speed",
            "Hdg \u00B7 Course",
            "GAlt \u00B7 Altitude",
            "Sats \u00B7 Satellites",
            "RxBt \u00B7 Battery voltage",
            "Curr \u00B7 Current",
            "Capa \u00B7 Used capacity",
            "Bat% \u00B7 Battery",
            "RxBt \u00B7 Longitudinal G (radio copy)",
            "Curr \u00B7 Lateral G (radio copy)",
            "Capa \u00B7 Vertical G (radio copy)",
            "Bat% \u00B7 Battery",
            "latA \u00B7 Lateral accel",
            "yawR \u00B7 Yaw rate",
            "jerk \u00B7 Lateral jerk",
            "Curr \u00B7 Current",
            "1RSS \u00B7 Up RSSI ant1",
            "2RSS \u00B7 Up RSSI ant2",
            "RQly \u00B7 Up link quality",
            "RSNR \u00B7 Up SNR",
            "ANT \u00B7 Active antenna",
            "RFMD \u00B7 RF mode",
            "TPWR \u00B7 TX power",
            "TRSS \u00B7 Down RSSI",
            "TQly \u00B7 Down link quality",
            "TSNR \u00B7 Down SNR",
            "Ptch \u00B7 Pitch",
            "Roll \u00B7 Roll",
            "Yaw \u00B7 Yaw",
            "GLon \u00B7 Longitudinal G",
            "GLat \u00B7 Lateral G",
            "GVrt \u00B7 Vertical G",
            "GLon \u00B7 Longitudinal G",
            "GLat \u00B7 Lateral G",
            "GVrt \u00B7 Vertical G",
            "Ptch \u00B7 Pitch",
            "Roll \u00B7 Roll",
            "YawR \u00B7 Yaw rate",
            "Bump \u00B7 Bump",
        };
        // The order counts as well, so a new or moved field has to be entered at the same place in
        // the list above.
        QCOMPARE(all, expected);
    }

    void describe_ignoresTheUserLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Without this check the test would also pass if the locale had never changed.
        QCOMPARE(QLocale().toString(1.5, 'f', 1), QStringLiteral("1,5")); // the locale is really in force
        QCOMPARE(keyValues(CrsfProtocol::describeTelemetry(0x08, kBattery, 1)).first(), QStringLiteral("RxBt=12.3 V"));
        QCOMPARE(keyValues(CrsfProtocol::describeTelemetry(0x02, kGpsBerlin, 1)).first(),
                 QStringLiteral("GPS=52.520000, 13.405000"));
        // This locale writes its own digits and minus sign, so the negative roll value is the one
        // compared.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        QCOMPARE(keyValues(CrsfProtocol::describeTelemetry(0x1E, kAttitude, 1)).at(1),
                 QStringLiteral("Roll=-10.0 \u00B0"));
    }

    void parseLinkStatistics_rssiBytes()
    {
        // RSSI arrives in two forms, and both must give negative dBm. Bytes up to 0x7F are a
        // magnitude to negate, so 0x50 is -80; from 0x80 on they are already signed, so 0xB0 is
        // also -80.
        const QList<QPair<uint8_t, int>> cases = {{0x00, 0},    {0x50, -80}, {0xB0, -80},
                                                  {0x7F, -127}, {0x80, -128}, {0xFF, -1}};
        for (const auto &c : cases) {
            QByteArray payload(10, '\0');
            // Bytes 0, 1 and 7 are the three RSSI fields, and the same rule has to hold for each.
            payload[0] = char(c.first);
            payload[1] = char(c.first);
            payload[7] = char(c.first);
            const rigvane::LinkStatistics s = CrsfProtocol::parseLinkStatistics(payload);
            QCOMPARE(s.uplinkRssi1, c.second);
            QCOMPARE(s.uplinkRssi2, c.second);
            QCOMPARE(s.downlinkRssi, c.second);
        }
        const rigvane::LinkStatistics s = CrsfProtocol::parseLinkStatistics(kLinkStats);
        QCOMPARE(s.linkQuality, uint8_t(100));
        QCOMPARE(s.snr, int8_t(-10));
        QCOMPARE(s.antenna, uint8_t(1));
        QCOMPARE(s.rfMode, uint8_t(4));
        QCOMPARE(s.txPower, uint8_t(2));
        QCOMPARE(s.downlinkLinkQuality, uint8_t(90));
        QCOMPARE(s.downlinkSnr, int8_t(5));

        // With nine of ten bytes nothing is decoded, not even the fields that are complete; the
        // result is all zeros.
        const rigvane::LinkStatistics zero = CrsfProtocol::parseLinkStatistics(kLinkStats.left(9));
        QCOMPARE(zero.uplinkRssi1, 0);
        QCOMPARE(zero.linkQuality, uint8_t(0));
        QCOMPARE(zero.downlinkSnr, int8_t(0));
    }

    void parseGps_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");

        // Writes both coordinates with the highest byte first, as the payload needs: i = 0 shifts
        // by 24, i = 3 by 0. The cast to quint32 makes the shift of a negative coordinate plain
        // bit movement.
        const auto position = [](qint32 lat, qint32 lon) {
            QByteArray p(15, '\0');
            for (int i = 0; i < 4; ++i) {
                p[i] = char(quint32(lat) >> (24 - 8 * i));
                p[4 + i] = char(quint32(lon) >> (24 - 8 * i));
            }
            return p;
        };
        QTest::newRow("berlin") << kGpsBerlin << true << 52.52 << 13.405;
        // The limits themselves are valid: -900000000 is exactly -90 degrees. One unit more,
        // 900000001, makes the fix invalid.
        QTest::newRow("south west edge") << position(-900000000, -1800000000) << true << -90.0 << -180.0;
        // A single zero coordinate is a real place, so a position is refused as 0, 0 only when
        // both are zero.
        QTest::newRow("on the equator") << position(0, 1) << true << 0.0 << 1e-7;
        QTest::newRow("null island") << position(0, 0) << false << 0.0 << 0.0;
        // An out-of-range position clears valid but keeps the decoded numbers, so callers must
        // test valid before using them.
        QTest::newRow("latitude beyond the pole") << position(900000001, 0) << false << 90.0000001 << 0.0;
        QTest::newRow("longitude beyond 180") << position(10, -1800000001) << false << 1e-6 << -180.0000001;
        QTest::newRow("too short") << kGpsBerlin.left(14) << false << 0.0 << 0.0;
    }

    void parseGps()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, valid);
        QFETCH(double, latitude);
        QFETCH(double, longitude);

        const rigvane::GpsFix fix = CrsfProtocol::parseGps(payload);
        QCOMPARE(fix.valid, valid);
        // QCOMPARE lets doubles differ by about one part in 10^12, fine enough to tell 90.0000001
        // from 90.
        QCOMPARE(fix.latitude, latitude);
        QCOMPARE(fix.longitude, longitude);
    }

    void parseGps_otherFields()
    {
        const rigvane::GpsFix fix = CrsfProtocol::parseGps(kGpsBerlin);
        QCOMPARE(fix.groundSpeedKmh, 12.3f);
        // The fix keeps hundredths of a degree; the 270 in the description is the same value
        // rounded for display.
        QCOMPARE(fix.headingDeg, 270.49f);
        QCOMPARE(fix.altitudeM, 34);
        QCOMPARE(fix.satellites, 9);
        QCOMPARE(CrsfProtocol::parseGps(QByteArray(15, '\0')).altitudeM, -1000);
    }

    void parseBatterySensor_readsUnsignedFields()
    {
        // The parser returns the raw numbers: FF FF becomes 6553.5 V although the description
        // leaves such a field out, and C8 gives 200 percent without a cap.
        const rigvane::BatterySensor b = CrsfProtocol::parseBatterySensor(hex("FF FF 00 0A FF FF FE C8"));
        QCOMPARE(b.voltageV, 6553.5f);
        QCOMPARE(b.currentA, 1.0f);
        QCOMPARE(b.capacityMah, 16777214); // u24, not sign-extended
        QCOMPARE(b.remainingPercent, 200);
        // The last byte is missing, so the capacity is 0 even though its own three bytes are
        // there.
        QCOMPARE(CrsfProtocol::parseBatterySensor(kBattery.left(7)).capacityMah, 0);
    }

    void parseMotion_bothLayouts()
    {
        const rigvane::CarMotionFrame full = CrsfProtocol::parseMotion(kMotion);
        QVERIFY(full.valid);
        QVERIFY(!full.hasAttitude);
        QCOMPARE(full.sequence, uint8_t(5));
        QCOMPARE(full.lonG, 1.0f);
        QCOMPARE(full.latG, -1.0f);
        QCOMPARE(full.vertG, 0.0f);
        // The full layout has no bump field, so it stays at 0, just as hasAttitude stays false.
        QCOMPARE(full.bumpG, 0.0f);

        const rigvane::CarMotionFrame compact = CrsfProtocol::parseMotionCompact(kCompact);
        QVERIFY(compact.valid);
        QVERIFY(compact.hasAttitude);
        QCOMPARE(compact.sequence, uint8_t(7));
        QCOMPARE(compact.lonG, 50 * 0.02f);
        QCOMPARE(compact.latG, -50 * 0.02f);
        QCOMPARE(compact.rollDeg, 10.0f);
        QCOMPARE(compact.pitchDeg, -10.0f);
        QCOMPARE(compact.yawRateDps, 20.0f);
        QCOMPARE(compact.bumpG, 25 * 0.02f);

        // The compact layout has an unsigned bump and signed everything else.
        const rigvane::CarMotionFrame extremes = CrsfProtocol::parseMotionCompact(hex("FF 80 7F 80 80 7F 80 FF"));
        QCOMPARE(extremes.sequence, uint8_t(255));
        QCOMPARE(extremes.lonG, -128 * 0.02f);
        QCOMPARE(extremes.latG, 127 * 0.02f);
        QCOMPARE(extremes.yawRateDps, -512.0f);
        QCOMPARE(extremes.bumpG, 255 * 0.02f);

        // One byte short in either layout must give a frame that is marked invalid and holds
        // zeros, with no partly read values such as the sequence number.
        for (const rigvane::CarMotionFrame &m :
             {CrsfProtocol::parseMotion(kMotion.left(6)), CrsfProtocol::parseMotionCompact(kCompact.left(7))}) {
            QVERIFY(!m.valid);
            QVERIFY(!m.hasAttitude);
            QCOMPARE(m.sequence, uint8_t(0));
            QCOMPARE(m.lonG, 0.0f);
            QCOMPARE(m.rollDeg, 0.0f);
        }
    }
};

// The moc output has to follow the class, since Q_OBJECT is used in a .cpp file and its code is
// compiled nowhere else.
CADREL_TEST_GUILESS_MAIN(TestCrsfTelemetry)
#include "tst_crsftelemetry.moc"
