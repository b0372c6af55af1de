#include "testmain.h"

#include "core/crsfprotocol.h"

#include <QRandomGenerator>

using rigvane::CrsfProtocol;

// Seeded random streams against the stream parser, meant to run under the sanitizers: it must
// never crash, never read outside its buffer, keep the buffer bounded, cut the same frames
// however the bytes are chunked, and find every good frame behind bad bytes.
namespace {

constexpr quint32 kSeed = 0x5EED2026;

bool isSync(uint8_t b)
{
    return b == 0xC8 || b == 0xEA || b == 0xEE;
}

QString frameLine(uint8_t type, const QByteArray &payload)
{
    return QString::number(type, 16) + QLatin1Char(':') + QString::fromLatin1(payload.toHex());
}

// The cutting rules in their plainest form, one byte dropped at a time: the yardstick for the
// parser's faster scanning.
QStringList referenceCut(QByteArray buffer)
{
    QStringList frames;
    while (buffer.size() >= 4) {
        const auto b = [&](int i) { return uint8_t(buffer[i]); };
        if (!isSync(b(0))) {
            buffer.remove(0, 1);
            continue;
        }
        const int length = b(1);
        if (length < 2) {
            buffer.remove(0, 1);
            continue;
        }
        if (buffer.size() < length + 2)
            break;
        if (CrsfProtocol::crc8(buffer.mid(2, length - 1)) != b(length + 1)) {
            buffer.remove(0, 1);
            continue;
        }
        frames << frameLine(b(2), buffer.mid(3, length - 2));
        buffer.remove(0, length + 2);
    }
    return frames;
}

class Generator
{
public:
    explicit Generator(quint32 seed)
        : m_rng(seed)
    {
    }

    int below(int n) { return int(m_rng.bounded(n)); }
    uint8_t byte() { return uint8_t(m_rng.bounded(256)); }
    uint8_t nonSyncByte()
    {
        uint8_t b;
        do {
            b = byte();
        } while (isSync(b));
        return b;
    }

    // A valid frame with any payload bytes (sync values included, as real payloads have).
    QByteArray frame(uint8_t *typeOut = nullptr, QByteArray *payloadOut = nullptr)
    {
        static const uint8_t types[] = {0x02, 0x08, 0x14, 0x16, 0x1E, 0x23, 0x24, 0x28, 0x29, 0x2B, 0x2D, 0x2E};
        const uint8_t type = types[below(int(std::size(types)))];
        QByteArray payload(below(3) == 0 ? below(200) : below(24), Qt::Uninitialized);
        for (char &c : payload)
            c = char(byte());
        if (typeOut)
            *typeOut = type;
        if (payloadOut)
            *payloadOut = payload;
        return encode(pickSync(), type, payload);
    }

    // Bytes that can never form a frame, whatever follows them: every sync byte in here is the
    // first byte of a complete would-be frame whose CRC is wrong, and no other byte is a sync.
    QByteArray safeNoise()
    {
        switch (below(5)) {
        case 0:
            return QByteArrayLiteral("OK ") + QByteArray::number(below(100000)) + QByteArrayLiteral("\r\n");
        case 1: {
            QByteArray noise(below(40), Qt::Uninitialized);
            for (char &c : noise)
                c = char(nonSyncByte());
            return noise;
        }
        case 2: {
            QByteArray bad(2, '\0');
            bad[0] = char(pickSync());
            bad[1] = char(below(2)); // impossible length
            return bad;
        }
        default: {
            // A frame with a wrong check byte, or with one payload bit flipped.
            QByteArray payload(1 + below(20), Qt::Uninitialized);
            for (char &c : payload)
                c = char(nonSyncByte());
            QByteArray f;
            do {
                f = encode(pickSync(), 0x10 + uint8_t(below(0x20)), payload);
            } while (isSync(uint8_t(f.back())));
            if (below(2)) {
                uint8_t wrong;
                do {
                    wrong = nonSyncByte();
                } while (wrong == uint8_t(f.back()));
                f.back() = char(wrong);
            } else {
                const int at = 3 + below(int(payload.size()));
                uint8_t flipped;
                do {
                    flipped = uint8_t(f[at]) ^ uint8_t(1 << below(8));
                } while (isSync(flipped));
                f[at] = char(flipped);
            }
            return f;
        }
        }
    }

    // Anything at all: frames cut short, length bytes changed, bits flipped, bytes inserted.
    QByteArray wildBytes()
    {
        QByteArray bytes = frame();
        switch (below(6)) {
        case 0:
            bytes.truncate(below(int(bytes.size())));
            break;
        case 1:
            bytes[1] = char(byte());
            break;
        case 2:
            bytes[below(int(bytes.size()))] ^= char(1 << below(8));
            break;
        case 3:
            bytes.insert(below(int(bytes.size())), char(pickSync()));
            break;
        case 4: {
            QByteArray random(below(300), Qt::Uninitialized);
            for (char &c : random)
                c = char(below(4) == 0 ? pickSync() : byte());
            bytes = random;
            break;
        }
        default:
            break; // left valid
        }
        return bytes;
    }

    enum class Feed { Whole, ByteByByte, Chunked };

    // Feeds a stream whole, one byte at a time, or in chunks of random size, from single bytes
    // to whole kilobytes.
    template<typename Check>
    void feed(CrsfProtocol &parser, const QByteArray &stream, Feed how, Check afterChunk)
    {
        for (qsizetype at = 0; at < stream.size();) {
            const int size = how == Feed::Whole ? int(stream.size())
                : how == Feed::ByteByByte       ? 1
                : below(4) == 0                 ? 1
                : below(8) == 0                 ? 1 + below(2048)
                                                : 1 + below(40);
            parser.processData(stream.mid(at, size));
            at += size;
            afterChunk();
        }
    }

private:
    uint8_t pickSync()
    {
        static const uint8_t syncs[] = {0xC8, 0xEA, 0xEE};
        return syncs[below(3)];
    }

    static QByteArray encode(uint8_t sync, uint8_t type, const QByteArray &payload)
    {
        QByteArray f;
        f.append(char(sync));
        f.append(char(payload.size() + 2));
        f.append(char(type));
        f.append(payload);
        f.append(char(CrsfProtocol::crc8(f.mid(2))));
        return f;
    }

    QRandomGenerator m_rng;
};

} // namespace

Q_DECLARE_METATYPE(Generator::Feed)

class TestCrsfParserFuzz : public QObject
{
    Q_OBJECT

private:
    static void feedRows()
    {
        QTest::addColumn<Generator::Feed>("feed");
        QTest::newRow("whole") << Generator::Feed::Whole;
        QTest::newRow("byte by byte") << Generator::Feed::ByteByByte;
        QTest::newRow("chunked") << Generator::Feed::Chunked;
    }

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    void goodFramesBehindBadBytes_allFoundInOrder_data() { feedRows(); }
    void goodFramesBehindBadBytes_allFoundInOrder()
    {
        QFETCH(Generator::Feed, feed);
        Generator gen(kSeed);
        for (int round = 0; round < 600; ++round) {
            QByteArray stream;
            QStringList planted;
            for (int i = 0; i < 40; ++i) {
                const int noiseCount = gen.below(4);
                for (int n = 0; n < noiseCount; ++n)
                    stream += gen.safeNoise();
                uint8_t type = 0;
                QByteArray payload;
                stream += gen.frame(&type, &payload);
                planted << frameLine(type, payload);
            }

            CrsfProtocol parser;
            QStringList found;
            connect(&parser, &CrsfProtocol::frameReceived, this,
                    [&](uint8_t type, const QByteArray &payload) { found << frameLine(type, payload); });
            bool bounded = true;
            gen.feed(parser, stream, feed, [&] { bounded = bounded && parser.bufferedByteCount() < CrsfProtocol::MaxFrameSize; });
            QVERIFY2(bounded, qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY2(found == planted, qPrintable(QStringLiteral("round %1: %2 of %3 frames found")
                                                      .arg(round)
                                                      .arg(found.size())
                                                      .arg(planted.size())));
            QCOMPARE(parser.bufferedByteCount(), 0);
        }
    }

    void arbitraryBytes_cutLikeTheReference_data() { feedRows(); }
    void arbitraryBytes_cutLikeTheReference()
    {
        QFETCH(Generator::Feed, feed);
        Generator gen(kSeed + 1);
        for (int round = 0; round < 600; ++round) {
            QByteArray stream;
            for (int i = 0; i < 30; ++i)
                stream += gen.below(2) ? gen.wildBytes() : gen.safeNoise();

            CrsfProtocol parser;
            QStringList found;
            connect(&parser, &CrsfProtocol::frameReceived, this,
                    [&](uint8_t type, const QByteArray &payload) { found << frameLine(type, payload); });
            // Decoding every announced payload must be safe too.
            connect(&parser, &CrsfProtocol::frameReceived, this, [](uint8_t type, const QByteArray &payload) {
                for (int mode = 0; mode < 3; ++mode)
                    CrsfProtocol::describeTelemetry(type, payload, mode);
                CrsfProtocol::parseGps(payload);
                CrsfProtocol::parseMotion(payload);
                CrsfProtocol::parseMotionCompact(payload);
            });
            bool bounded = true;
            gen.feed(parser, stream, feed, [&] { bounded = bounded && parser.bufferedByteCount() < CrsfProtocol::MaxFrameSize; });
            QVERIFY2(bounded, qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY2(found == referenceCut(stream), qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    void shortPayloads_decodeSafely()
    {
        // Every decoder against every payload length up to beyond its minimum, filled with
        // each byte value that matters (zero, sign bit, all ones).
        for (int type = 0; type < 256; ++type) {
            for (int size = 0; size <= 20; ++size) {
                for (char fill : {'\x00', '\x80', '\xFF'}) {
                    const QByteArray payload(size, fill);
                    for (int mode = -1; mode <= 3; ++mode)
                        CrsfProtocol::describeTelemetry(uint8_t(type), payload, mode);
                }
            }
        }
        for (int size = 0; size <= 20; ++size) {
            const QByteArray payload(size, '\xFF');
            CrsfProtocol::parseLinkStatistics(payload);
            CrsfProtocol::parseGps(payload);
            CrsfProtocol::parseBatterySensor(payload);
            QCOMPARE(CrsfProtocol::parseMotion(payload).valid, size >= 7);
            QCOMPARE(CrsfProtocol::parseMotionCompact(payload).valid, size >= 8);
        }
    }
};

CADREL_TEST_GUILESS_MAIN(TestCrsfParserFuzz)
#include "tst_crsfparserfuzz.moc"
