/*
 * Checks the CRSF code in both directions: frames from the builders are compared with known bytes,
 * and the stream parser is fed known frames whole, in pieces and among noise. Tests with rows take
 * them from the slot of the same name ending in _data. A parser test makes a CrsfProtocol,
 * attaches its listeners before the first byte, calls processData and compares what the signals
 * left behind with the expected list. Parsers are not shared between tests, so no buffered bytes
 * carry over. The value conversions, byte helpers and the old receiver check are called directly,
 * without a parser object.
 */
#include "crsftestsupport.h"
#include "testmain.h"

#include "core/crsfprotocol.h"

#include <array>
#include <limits>

using crsftest::hex;
using rigvane::CrsfProtocol;

namespace {

// Reads channel k back bit by bit, straight from the definition of the packed field.
int unpackChannel(const QByteArray &frame, int k)
{
    // Channel k owns payload bits 11k to 11k + 10, lowest bit first, and the payload starts at
    // frame byte 3. Channel 1 starts at bit 11, which is bit 3 of frame[4]. Channel 15 ends at bit
    // 175, the top bit of frame[24], just before the CRC.
    int value = 0;
    for (int bit = 0; bit < 11; ++bit) {
        const int index = 11 * k + bit;
        if (uint8_t(frame[3 + index / 8]) & (1 << (index % 8)))
            value |= 1 << bit;
    }
    return value;
}

// Spreads a short list over 16 channels by repeating its last entry, so {992} means all channels
// at 992 and a five-entry list fills channels 5 to 15 with its fifth value. An empty list gives
// zeros.
std::array<int32_t, 16> channelsFromList(const QList<int> &list)
{
    std::array<int32_t, 16> channels{};
    for (int k = 0; k < 16; ++k)
        channels[size_t(k)] = list.value(k, list.isEmpty() ? 0 : list.last());
    return channels;
}

// Builds a frame by hand, without the two address bytes buildFrame adds. The length byte counts
// type, payload and CRC, hence size + 2, so a payload may hold at most 253 bytes before the length
// wraps. The CRC covers type and payload and must be computed before it is appended itself.
QByteArray frameOf(uint8_t type, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(CrsfProtocol::SyncByte));
    f.append(char(payload.size() + 2));
    f.append(char(type));
    f.append(payload);
    f.append(char(CrsfProtocol::crc8(f.mid(2))));
    return f;
}

// Runs a stream through a fresh parser in reads of chunkSize bytes and returns the logged signals
// as text. chunkSize must be above zero or the loop never advances; mid() shortens the last read
// to what is left.
QStringList linesFor(const QByteArray &stream, int chunkSize)
{
    CrsfProtocol parser;
    crsftest::SignalLog log(parser);
    for (int i = 0; i < stream.size(); i += chunkSize)
        parser.processData(stream.mid(i, chunkSize));
    return log.lines;
}

// Noise a transmitter port really carries: reply lines, a stray sync byte with a length that
// reaches into the next frame, syncs followed by impossible lengths, and a last stray sync that
// takes the real frame's sync byte for a length of 200.
const QByteArray kGarbage = QByteArrayLiteral("OK\r\n") + hex("C8 00 EA 01 EE")
    + QByteArrayLiteral("CFGMODE ON\n") + hex("C8 30") + QByteArrayLiteral("RATE 500Hz\n") + hex("C8");
// Later traffic: a stray sync waits for up to 257 bytes before the bytes behind it are examined.
const QByteArray kTrailer = QByteArrayLiteral("\nWALKRF 1/12 ") + QByteArray(CrsfProtocol::MaxFrameSize, '.')
    + QByteArrayLiteral("\n");

} // namespace

// Qt Test runs the private slots one after another as tests, apart from init() and the _data
// slots, which supply rows to the slot they are named after.
class TestCrsfProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so the warning
    // check is in place for every row.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    void crc8_matchesDvbS2CheckValue()
    {
        QCOMPARE(CrsfProtocol::crc8(QByteArrayLiteral("123456789")), uint8_t(0xBC));
        // No input leaves the starting value of the register, which is 0.
        QCOMPARE(CrsfProtocol::crc8(QByteArray()), uint8_t(0x00));
        // A single 1 bit needs seven shifts to reach the top of the register; the eighth carries
        // it out and XORs in the polynomial, which is then all that remains.
        QCOMPARE(CrsfProtocol::crc8(hex("01")), uint8_t(0xD5)); // the polynomial itself
    }

    void rcChannelsFrame_data()
    {
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QList<int>>("sent");

        // 992 is 0x3E0, so channel 0 gives E0 and then 03 in the low bits of the next byte. Eight
        // channels fill exactly 88 bits, or eleven bytes, which is why the pattern starts over
        // halfway through the payload.
        QTest::newRow("all centred") << QList<int>{992}
                                     << hex("C8 18 16 E0 03 1F F8 C0 07 3E F0 81 0F 7C E0 03 1F F8 C0 07 3E F0 "
                                            "81 0F 7C AD")
                                     << QList<int>{992};
        // Sixteen different values show a swapped or shifted channel, which equal values would
        // hide. The third payload byte, DF, joins the top six bits of 992 (1F) with the low two
        // bits of 1811 (C0).
        QTest::newRow("mixed values")
            << QList<int>{172, 992, 1811, 0, 2047, 1, 1024, 1500, 3, 600, 1234, 2000, 7, 77, 777, 1777}
            << hex("C8 18 16 AC 00 DF C4 01 F0 FF 00 00 90 BB 03 C0 92 34 A1 7F 80 26 24 2C DE 34")
            << QList<int>{172, 992, 1811, 0, 2047, 1, 1024, 1500, 3, 600, 1234, 2000, 7, 77, 777, 1777};
        // An empty expected frame skips the byte comparison, so this row is judged by the unpacked
        // values. Without the clamp, 3000 would need twelve bits and spill into the next channel.
        QTest::newRow("out of range is clamped")
            << QList<int>{-5, 3000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 992}
            << QByteArray() << QList<int>{0, 2047, 0, 2047, 992};
    }

    void rcChannelsFrame()
    {
        QFETCH(QList<int>, channels);
        QFETCH(QByteArray, expected);
        QFETCH(QList<int>, sent);

        const std::array<int32_t, 16> input = channelsFromList(channels);
        const QByteArray frame = CrsfProtocol::buildRcChannelsFrame(input);
        // 16 channels of 11 bits make 176 bits, or 22 bytes; sync, length, type and CRC bring that
        // to 26. The length byte 0x18 is 24: the 22 bytes plus type and CRC.
        QCOMPARE(frame.size(), 26);
        QCOMPARE(frame.left(3), hex("C8 18 16"));
        if (!expected.isEmpty())
            QCOMPARE(frame.toHex(' '), expected.toHex(' '));
        // The CRC covers 23 bytes from the type onwards and leaves out sync and length.
        QCOMPARE(uint8_t(frame[25]), CrsfProtocol::crc8(frame.constData() + 2, 23));
        const std::array<int32_t, 16> wanted = channelsFromList(sent);
        for (int k = 0; k < 16; ++k)
            QCOMPARE(unpackChannel(frame, k), wanted[size_t(k)]);

        // The plain-array form packs the same bytes.
        int32_t plain[16];
        std::copy(input.begin(), input.end(), plain);
        QCOMPARE(CrsfProtocol::buildRcChannelsFrame(plain), frame);
    }

    // Pins the bit order with one full channel: its eleven ones fill frame[3] and the low three
    // bits of frame[4]. The other 20 payload bytes stay zero, and the CRC at index 25 lies outside
    // the compared range.
    void rcChannelsFrame_firstChannelFillsLowestBits()
    {
        std::array<int32_t, 16> channels{};
        channels[0] = 2047;
        const QByteArray frame = CrsfProtocol::buildRcChannelsFrame(channels);
        QCOMPARE(uint8_t(frame[3]), uint8_t(0xFF));
        QCOMPARE(uint8_t(frame[4]), uint8_t(0x07));
        QCOMPARE(frame.mid(5, 20), QByteArray(20, '\0'));
    }

    // Extended frames carry two address bytes between type and payload, in the order of the
    // builder's address arguments: 0x00, 0xEA gives 00 EA. The length then counts payload plus
    // four, so a ping without payload has length 4.
    void extendedBuilders_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("device ping") << CrsfProtocol::buildDevicePing(0x00, 0xEA) << hex("C8 04 28 00 EA 54");
        QTest::newRow("parameter read") << CrsfProtocol::buildParameterRead(5, 1, 0xEE, 0xEA)
                                        << hex("C8 06 2C EE EA 05 01 7F");
        QTest::newRow("parameter write") << CrsfProtocol::buildParameterWrite(7, hex("02 03"), 0xEE, 0xEA)
                                         << hex("C8 07 2D EE EA 07 02 03 EA");
        QTest::newRow("parameter write, empty value")
            << CrsfProtocol::buildParameterWrite(7, QByteArray(), 0xEE, 0xEA) << hex("C8 05 2D EE EA 07 39");
        // Produces the same bytes as the parameter write row, since a write is a 0x2D frame whose
        // payload is the parameter number followed by the value.
        QTest::newRow("generic frame") << CrsfProtocol::buildFrame(0x2D, 0xEE, 0xEA, hex("07 02 03"))
                                       << hex("C8 07 2D EE EA 07 02 03 EA");
    }

    // Comparing spaced hex text makes a failure print both frames byte by byte.
    void extendedBuilders()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
    }

    void buildFrame_payloadBeyondLengthByte_isRefused()
    {
        // 251 payload bytes plus type, two addresses and CRC give 255, the largest length one byte
        // can hold. Sync and length themselves are not counted, hence 257 in total.
        const QByteArray longest = CrsfProtocol::buildFrame(0x2D, 0xEE, 0xEA, QByteArray(251, 'x'));
        QCOMPARE(longest.size(), 257);
        QCOMPARE(uint8_t(longest[1]), uint8_t(255));

        // A length byte that wrapped around would send a frame the far end cuts in the wrong place.
        QVERIFY(CrsfProtocol::buildFrame(0x2D, 0xEE, 0xEA, QByteArray(252, 'x')).isEmpty());
        // The parameter number takes one payload byte, so a write value may be at most 250 bytes
        // long; 251 already makes a payload of 252 and gives an empty result.
        QVERIFY(CrsfProtocol::buildParameterWrite(1, QByteArray(251, 'x'), 0xEE, 0xEA).isEmpty());
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("function");
        // A double holds every 32-bit int exactly, so the cast back to int in the test returns
        // even the int limits unchanged.
        QTest::addColumn<double>("input");
        QTest::addColumn<int>("expected");

        const auto row = [](const char *function, double input, int expected) {
            QTest::addRow("%s(%g)", function, input) << QString::fromLatin1(function) << input << expected;
        };
        // The expected values follow 992 + 1.6 * (us - 1500), rounded to nearest and clamped to
        // 0..2047. For 2012 that is 992 + 819.2, or 1811; for 800 it is -128, which becomes 0.
        row("microsecondsToCrsf", 1500, 992);
        row("microsecondsToCrsf", 2012, 1811);
        row("microsecondsToCrsf", 988, 173); // 172.8 rounds up
        row("microsecondsToCrsf", 800, 0);
        row("microsecondsToCrsf", 3000, 2047);
        row("microsecondsToCrsf", 885, 8); // exactly 8.0
        row("microsecondsToCrsf", std::numeric_limits<int>::min(), 0);
        row("microsecondsToCrsf", std::numeric_limits<int>::max(), 2047);
        // The way back is 1500 + 0.625 * (value - 992). 172 gives 987.5 and 173 gives 988.125, so
        // both become 988, while 988 converts to 173: a round trip does not always return the
        // starting value.
        row("crsfToMicroseconds", 172, 988);
        row("crsfToMicroseconds", 992, 1500);
        row("crsfToMicroseconds", 1811, 2012);
        row("crsfToMicroseconds", 173, 988); // 988.125
        row("crsfToMicroseconds", 0, 880);
        row("crsfToMicroseconds", 4, 883); // 882.5, half away from zero
        row("crsfToMicroseconds", 3000, 2755); // no clamp
        // These fit (x + 1) * 1023.5 with the fraction cut off: 0.0 gives 1023.5 and so 1023, not
        // 1024. A caller that packs the result into 11 bits has to keep the input within -1..1 or
        // clamp it.
        row("fullRangeToCrsf", -1.0, 0);
        row("fullRangeToCrsf", 0.0, 1023);
        row("fullRangeToCrsf", 1.0, 2047);
        row("fullRangeToCrsf", 1.2, 2251); // no clamp
        row("fullRangeToCrsf", -1.5, -511); // truncated toward zero
        // Full travel is 819 steps either side of 992, and inputs beyond -1..1 stop at the ends.
        // The low end is therefore 173, one above the 172 of unipolarToCrsf.
        row("bipolarToCrsf", -1.0, 173);
        row("bipolarToCrsf", 0.0, 992);
        row("bipolarToCrsf", 1.0, 1811);
        row("bipolarToCrsf", 2.0, 1811);
        row("bipolarToCrsf", -7.0, 173);
        row("unipolarToCrsf", 0.0, 172);
        // Halfway from 172 to 1811 is 991.5, which rounds up to the centre value 992.
        row("unipolarToCrsf", 0.5, 992);
        row("unipolarToCrsf", 1.0, 1811);
        row("unipolarToCrsf", -1.0, 172);
        row("unipolarToCrsf", 5.0, 1811);
    }

    void conversions()
    {
        QFETCH(QString, function);
        QFETCH(double, input);
        QFETCH(int, expected);

        // Lies outside the expected values of the table, so a result that was never assigned can't
        // pass the comparison.
        int actual = -99999;
        if (function == QLatin1String("microsecondsToCrsf"))
            actual = rigvane::microsecondsToCrsf(int(input));
        else if (function == QLatin1String("crsfToMicroseconds"))
            actual = rigvane::crsfToMicroseconds(int(input));
        else if (function == QLatin1String("fullRangeToCrsf"))
            actual = rigvane::fullRangeToCrsf(float(input));
        else if (function == QLatin1String("bipolarToCrsf"))
            actual = rigvane::bipolarToCrsf(float(input));
        else if (function == QLatin1String("unipolarToCrsf"))
            actual = rigvane::unipolarToCrsf(float(input));
        else
            QFAIL("unknown function");
        QCOMPARE(actual, expected);
    }

    // Comparisons with NaN are false, so it can slip through a clamp, and converting it to int is
    // undefined behaviour in C++. Each function has to give the result it gives for an input of 0:
    // 992, 172 and 1023. Infinity goes to the matching end where there is a clamp.
    void conversions_notANumber_givesTheSafePosition()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QCOMPARE(rigvane::bipolarToCrsf(nan), 992);
        QCOMPARE(rigvane::unipolarToCrsf(nan), 172);
        QCOMPARE(rigvane::fullRangeToCrsf(nan), 1023);
        QCOMPARE(rigvane::bipolarToCrsf(inf), 1811);
        QCOMPARE(rigvane::unipolarToCrsf(-inf), 172);
        QVERIFY(rigvane::fullRangeToCrsf(inf) > 2047); // unclamped, but a defined value
    }

    void byteAccess_staysInsideTheArray()
    {
        const QByteArray bytes = hex("12 34 FF FF FF");
        QCOMPARE(rigvane::readBigEndianU16(bytes, 0), 0x1234);
        QCOMPARE(rigvane::readBigEndianU16(bytes, 2), 0xFFFF);
        // Offset 4 leaves one byte of the five, and half a value is not returned. A result of 0
        // can also be a real zero, so a caller that must tell them apart has to check the length
        // first.
        QCOMPARE(rigvane::readBigEndianU16(bytes, 4), 0);
        QCOMPARE(rigvane::readBigEndianU16(bytes, -1), 0);
        QCOMPARE(rigvane::readBigEndianU16(QByteArray(), 0), 0);

        // A field is absent when all its bytes are 0xFF. Offset 1 starts with 0x34 and so holds a
        // value. A range that is not wholly inside the array does not count as absent.
        QVERIFY(rigvane::isFieldAbsent(bytes, 2, 3));
        QVERIFY(!rigvane::isFieldAbsent(bytes, 1, 2));
        QVERIFY(!rigvane::isFieldAbsent(bytes, 3, 3)); // runs past the end
        QVERIFY(!rigvane::isFieldAbsent(bytes, -1, 2));
    }

    // The first row meets all conditions: at least nine bytes, type 0x28 or above, first address
    // 0x00, 0xC8 or 0xEC, then 0x2D at index 7 and 0x0A at index 8. In a nine-byte frame index 8
    // is the CRC, so the checksum value alone can decide the result. The rows from 0xEE to the
    // missing dash each break one condition.
    void oldReceiverGuard_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("unsafe");

        QTest::newRow("set-model-id look-alike to 0x00")
            << hex("C8 07 2D 00 EA 01 02 2D 0A") << true;
        QTest::newRow("to 0xC8") << hex("C8 07 2D C8 EA 01 02 2D 0A 99") << true;
        QTest::newRow("to 0xEC") << hex("C8 07 28 EC EA 01 02 2D 0A") << true;
        QTest::newRow("addressed to 0xEE") << hex("C8 07 2D EE EA 01 02 2D 0A") << false;
        QTest::newRow("eight bytes") << hex("C8 06 2D 00 EA 01 02 2D") << false;
        QTest::newRow("type below 0x28") << hex("C8 07 27 00 EA 01 02 2D 0A") << false;
        QTest::newRow("no line feed") << hex("C8 07 2D 00 EA 01 02 2D 0B") << false;
        QTest::newRow("no dash") << hex("C8 07 2D 00 EA 01 02 2C 0A") << false;
        std::array<int32_t, 16> channels{};
        // Puts 0x2D into all channels, but the frame type 0x16 is below 0x28, so channel data does
        // not match whatever it holds.
        channels.fill(0x2D);
        QTest::newRow("rc channels") << CrsfProtocol::buildRcChannelsFrame(channels) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void oldReceiverGuard()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, unsafe);
        QCOMPARE(CrsfProtocol::isUnsafeForOldReceiver(frame), unsafe);
    }

    // One table of frames, each fed whole, one byte at a time, and between noise.
    void parser_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<QStringList>("expected");

        struct Case
        {
            const char *name;
            QByteArray frame;
            QStringList expected;
        };
        // An extended frame gives an ext line without the addresses and then a frame line that
        // still includes them. Link and battery frames give the frame line first and the decoded
        // record second. A frame may start with C8, EA or EE, and a payload too short for its
        // record still produces a record of zeros.
        const QList<Case> cases = {
            {"link statistics", hex("C8 0C 14 50 00 64 F6 01 04 02 B0 5A 05 F8"),
             {"frame 14 [50 00 64 F6 01 04 02 B0 5A 05]", "link -80 0 100 -10 1 4 2 -80 90 5"}},
            {"battery", hex("C8 0A 08 00 7B 00 0A 00 01 F4 50 97"),
             {"frame 08 [00 7B 00 0A 00 01 F4 50]", "battery 12.3 V 1.0 A 500 mAh 80 %"}},
            {"short battery gives zeros", hex("C8 08 08 00 7B 00 0A 00 01 FC"),
             {"frame 08 [00 7B 00 0A 00 01]", "battery 0.0 V 0.0 A 0 mAh 0 %"}},
            {"compact motion from 0xEA", hex("EA 0A 24 07 32 CE 00 14 EC 05 19 0B"),
             {"frame 24 [07 32 CE 00 14 EC 05 19]"}},
            {"device ping", hex("C8 04 28 00 EA 54"), {"ext 28 00 EA []", "frame 28 [00 EA]"}},
            {"parameter write", hex("C8 07 2D EE EA 07 02 03 EA"),
             {"ext 2D EE EA [07 02 03]", "frame 2D [EE EA 07 02 03]"}},
            {"device info from 0xEE", hex("EE 07 29 EA EE 41 42 00 42"),
             {"ext 29 EA EE [41 42 00]", "frame 29 [EA EE 41 42 00]"}},
            {"0x2D with one payload byte is not extended", hex("C8 03 2D 05 E1"), {"frame 2D [05]"}},
            {"0x2A is not extended", hex("C8 05 2A 00 EA 01 6E"), {"frame 2A [00 EA 01]"}},
            {"shortest frame", hex("C8 02 16 D3"), {"frame 16 []"}},
            {"sync bytes inside the payload", hex("C8 11 02 C8 0D 02 C8 EA EE 00 00 00 00 00 00 03 E8 C8 0E"),
             {"frame 02 [C8 0D 02 C8 EA EE 00 00 00 00 00 00 03 E8 C8]"}},
        };

        for (const Case &c : cases) {
            QTest::addRow("%s, whole", c.name) << c.frame << int(c.frame.size()) << c.expected;
            QTest::addRow("%s, byte by byte", c.name) << c.frame << 1 << c.expected;
            // Reads of 7 bytes cut noise and frame at changing places. The trailer supplies the
            // bytes that false syncs in the noise wait for; without it the real frame could stay
            // in the buffer.
            QTest::addRow("%s, behind noise", c.name) << kGarbage + c.frame + kTrailer << 7 << c.expected;
        }

        // The longest frame the length byte allows.
        const QByteArray longPayload = QByteArray(2, char(0xEE)) + QByteArray(251, 'A');
        // The frame line shows 253 payload bytes, the two addresses and 251 times 'A', while the
        // ext line shows the 251 alone.
        const QByteArray longest = CrsfProtocol::buildFrame(0x2E, 0xEE, 0xEE, QByteArray(251, 'A'));
        const QStringList longExpected = {
            QStringLiteral("ext 2E EE EE [%1]").arg(QString::fromLatin1(QByteArray(251, 'A').toHex(' ').toUpper())),
            QStringLiteral("frame 2E [%1]").arg(QString::fromLatin1(longPayload.toHex(' ').toUpper()))};
        QTest::newRow("longest frame, whole") << longest << int(longest.size()) << longExpected;
        QTest::newRow("longest frame, byte by byte") << longest << 1 << longExpected;
        QTest::newRow("longest frame, behind noise") << kGarbage + longest + kTrailer << 7 << longExpected;
    }

    void parser()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, chunkSize);
        QFETCH(QStringList, expected);

        CrsfProtocol parser;
        crsftest::SignalLog log(parser);
        for (int i = 0; i < stream.size(); i += chunkSize) {
            parser.processData(stream.mid(i, chunkSize));
            // A candidate is settled as soon as its last byte is there, so between reads at least
            // one byte of the longest possible frame must be missing.
            QVERIFY(parser.bufferedByteCount() < CrsfProtocol::MaxFrameSize);
        }
        QCOMPARE(log.lines, expected);
        // The shortest frame, C8 02 16 D3, has four bytes, so a remainder of up to three is too
        // short to contain one.
        QVERIFY2(parser.bufferedByteCount() <= 3, qPrintable(QString::number(parser.bufferedByteCount())));
    }

    void parser_noiseAlone_emitsNothing()
    {
        QCOMPARE(linesFor(kGarbage + kTrailer, 1), QStringList());
        QCOMPARE(linesFor(kGarbage + kTrailer, 1000), QStringList());
    }

    void parser_splitAtEveryPoint_findsTheSameFrames()
    {
        const QByteArray stream = hex("C8 0C 14 50 00 64 F6 01 04 02 B0 5A 05 F8") + QByteArrayLiteral("OK\n")
            + hex("C8 04 28 00 EA 54 C8 01") + hex("EA 0A 24 07 32 CE 00 14 EC 05 19 0B");
        const QStringList whole = linesFor(stream, int(stream.size()));
        // Two lines each for link statistics and ping, one for the motion frame. The count also
        // keeps the loop meaningful: if whole were empty, splits that found nothing would match
        // it.
        QCOMPARE(whole.size(), 5);
        for (int split = 1; split < stream.size(); ++split) {
            CrsfProtocol parser;
            crsftest::SignalLog log(parser);
            parser.processData(stream.left(split));
            parser.processData(stream.mid(split));
            QVERIFY2(log.lines == whole, qPrintable(QStringLiteral("split at %1").arg(split)));
        }
    }

    void parser_partialFrame_waitsForItsRest()
    {
        CrsfProtocol parser;
        crsftest::SignalLog log(parser);
        const QByteArray frame = hex("C8 0A 08 00 7B 00 0A 00 01 F4 50 97");
        parser.processData(frame.left(9));
        QCOMPARE(log.lines, QStringList());
        // The length 0x0A announces 12 bytes, so nine are held and nothing is emitted before the
        // CRC can be checked.
        QCOMPARE(parser.bufferedByteCount(), 9);
        parser.processData(frame.mid(9));
        QCOMPARE(log.lines.size(), 2);
        QCOMPARE(parser.bufferedByteCount(), 0);
    }

    void parser_badCrc_frameStartingInsideIsFound()
    {
        // A would-be frame whose CRC fails, with a real frame inside its span.
        const QByteArray inner = hex("C8 04 28 00 EA 54");
        QByteArray outer = hex("C8 0B 7A") + inner + hex("00 00 00");
        // Flipping one bit of the right CRC makes it wrong whatever the other bytes are. The
        // parser then has to go on from the byte after the false sync; skipping the claimed 13
        // bytes would swallow the inner frame.
        outer.append(char(CrsfProtocol::crc8(outer.mid(2)) ^ 0x01));
        QCOMPARE(outer.size(), 13);
        QCOMPARE(linesFor(outer + kTrailer, 1000), (QStringList{"ext 28 00 EA []", "frame 28 [00 EA]"}));
    }

    void parser_impossibleLength_dropsOnlyTheSyncByte()
    {
        // The second sync byte follows a length of 1; dropping more than the first would lose it.
        CrsfProtocol parser;
        crsftest::SignalLog log(parser);
        // A length covers at least type and CRC, so 2 is the smallest possible and 1 is rejected
        // without waiting for more bytes.
        parser.processData(hex("C8 01 C8 02 16 D3"));
        QCOMPARE(log.lines, QStringList{"frame 16 []"});
    }

    // The connections are direct, so the slots run inside processData and the list shows the true
    // order of emission, also across two frames in one read.
    void parser_signalsInOrder_frameBeforeDecodedRecord()
    {
        CrsfProtocol parser;
        QStringList order;
        connect(&parser, &CrsfProtocol::frameReceived, this, [&] { order << QStringLiteral("frame"); });
        connect(&parser, &CrsfProtocol::linkStatisticsReceived, this, [&] { order << QStringLiteral("link"); });
        connect(&parser, &CrsfProtocol::batterySensorReceived, this, [&] { order << QStringLiteral("battery"); });
        parser.processData(hex("C8 0C 14 50 00 64 F6 01 04 02 B0 5A 05 F8 C8 0A 08 00 7B 00 0A 00 01 F4 50 97"));
        QCOMPARE(order, (QStringList{"frame", "link", "frame", "battery"}));
    }

    void parser_slotFeedingMoreBytes_keepsFrameOrder()
    {
        // A slot that hands the parser more bytes (a loopback, a replay) must neither lose frames
        // nor reorder them.
        CrsfProtocol parser;
        crsftest::SignalLog log(parser);
        bool fed = false;
        // Runs while the outer processData call still has the 0x2D frame to handle. The bytes fed
        // here must queue up behind it, so frame 16 comes last. The flag limits the feeding to one
        // time.
        connect(&parser, &CrsfProtocol::frameReceived, this, [&](uint8_t type) {
            if (type == 0x28 && !fed) {
                fed = true;
                parser.processData(hex("C8 02 16 D3"));
            }
        });
        parser.processData(hex("C8 04 28 00 EA 54 C8 03 2D 05 E1"));
        QCOMPARE(log.lines,
                 (QStringList{"ext 28 00 EA []", "frame 28 [00 EA]", "frame 2D [05]", "frame 16 []"}));
        QCOMPARE(parser.bufferedByteCount(), 0);
    }

    void parser_keptAndQueuedPayloads_stayAsReceived()
    {
        // The parser reuses its payload buffer from frame to frame: a receiver that keeps the
        // payload, or gets it through a queued connection, must still see its own frame's bytes.
        const QByteArray stream = hex("C8 04 28 00 EA 54") + frameOf(0x1E, hex("01 02 03 04 05 06"))
            + frameOf(0x2B, hex("EA EE 11 22 33")) + frameOf(0x1E, hex("AA BB"))
            + frameOf(0x2B, hex("EA EE 44"));
        CrsfProtocol parser;
        QList<QByteArray> kept;
        QList<QByteArray> keptExtended;
        QList<QByteArray> queued;
        // Declared after the lists, so it is destroyed before them, and a queued call still
        // pending at that point is dropped instead of writing to a dead list.
        QObject queuedContext;
        connect(&parser, &CrsfProtocol::frameReceived, this,
                [&](uint8_t, const QByteArray &payload) { kept << payload; });
        connect(&parser, &CrsfProtocol::extendedFrameReceived, this,
                [&](uint8_t, uint8_t, uint8_t, const QByteArray &payload) { keptExtended << payload; });
        connect(&parser, &CrsfProtocol::frameReceived, &queuedContext,
                [&](uint8_t, const QByteArray &payload) { queued << payload; }, Qt::QueuedConnection);
        parser.processData(stream);
        // Later reads reuse and overwrite the parser's buffers.
        parser.processData(QByteArray(4096, 'z') + frameOf(0x1E, QByteArray(40, '\x55')));
        // Removes the 40-byte frame of the second read, leaving the five payloads that were kept
        // while the buffers were overwritten.
        kept.removeLast();
        const QList<QByteArray> expected{hex("00 EA"), hex("01 02 03 04 05 06"), hex("EA EE 11 22 33"),
                                         hex("AA BB"), hex("EA EE 44")};
        QCOMPARE(kept, expected);
        QCOMPARE(keptExtended, (QList<QByteArray>{QByteArray(), hex("11 22 33"), hex("44")}));
        // No event loop runs here, so the queued calls are delivered only by this line, after the
        // buffers have been reused. They include the 40-byte frame.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(queued, expected + QList<QByteArray>{QByteArray(40, '\x55')});
    }

    void parser_bufferStaysBounded()
    {
        CrsfProtocol parser;
        crsftest::SignalLog log(parser);
        // A sync byte claiming the longest length holds 256 bytes back, never more.
        parser.processData(hex("C8 FF"));
        // Two bytes plus 254 make 256, one short of the 257 that the length 0xFF announces.
        parser.processData(QByteArray(254, 'x'));
        QCOMPARE(parser.bufferedByteCount(), 256);
        // The C8 completes the false frame as its CRC byte, and the check fails. The parser must
        // then search the held bytes again, because that same C8 starts the real frame.
        parser.processData(hex("C8 02 16 D3"));
        QVERIFY(parser.bufferedByteCount() < 4);
        QCOMPARE(log.lines, QStringList{"frame 16 []"});

        // A megabyte of text in one read is consumed in one call.
        parser.processData(QByteArray(1 << 20, 'z') + hex("C8 02 16 D3"));
        QCOMPARE(parser.bufferedByteCount(), 0);
        QCOMPARE(log.lines.size(), 2);
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, or the
// program does not link.
CADREL_TEST_GUILESS_MAIN(TestCrsfProtocol)
#include "tst_crsfprotocol.moc"
