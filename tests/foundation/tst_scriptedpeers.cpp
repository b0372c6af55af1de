/*
 * Talks to the fake transmitter and the fake receiver console through a QSerialPort and checks
 * both directions of the traffic. The first test needs no port: it ties the frame encoder and
 * decoder to fixed bytes, and the stream test reuses the same sample. In the port tests the fake
 * is opened first, because its portName() is what the QSerialPort opens; the test then writes and
 * compares what the fake logged or sent back.
 */
#include "fakereceiverconsole.h"
#include "faketransmitter.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>

using cadreltest::FakeReceiverConsole;
using cadreltest::FakeTransmitter;
using cadreltest::ScriptedPeer;

// The scripted devices every serial test stands on: their decoding and scripting must be right
// on their own, or they would hide the faults they are meant to show.
class TestScriptedPeers : public QObject
{
    Q_OBJECT

private:
    static FakeTransmitter::Channels sampleChannels()
    {
        // Sixteen 11-bit values. Both ends of the range, 0 and 2047, and the small neighbours 3,
        // 5, 7 make a shifted or swapped channel show up.
        return {172, 992, 1811, 0, 2047, 1, 1024, 512, 3, 5, 7, 1000, 1500, 2000, 100, 992};
    }

    // Written down from an independent packing of sampleChannels().
    static QByteArray sampleFrame()
    {
        // 26 bytes: address c8, length 18 (24 bytes follow), type 16, 22 bytes of channels (16 x
        // 11 bits) and the CRC 78. Channels are packed low bits first: ac and the low three bits
        // of 00 give 0x0ac, which is 172, the first sample.
        return QByteArray::fromHex("c81816ac00dfc401f0ff000010400328c001d0c75de893017c78");
    }

    static bool writeAll(QSerialPort &port, const QByteArray &bytes, int chunk)
    {
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            if (port.write(bytes.mid(at, chunk)) < 0 || !port.waitForBytesWritten(1000))
                return false;
            // Separate writes so the peer sees the pieces one by one.
            QTest::qWait(1);
        }
        return true;
    }

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
    }

    void crsf_checkValueAndKnownFrame()
    {
        // 0xBC is the well-known check value of CRC-8 with polynomial 0xD5 over these nine digits,
        // so the CRC is checked apart from the framing.
        QCOMPARE(FakeTransmitter::crc8(QByteArrayLiteral("123456789")), quint8(0xBC));
        QCOMPARE(FakeTransmitter::buildRcChannelsFrame(sampleChannels()), sampleFrame());

        FakeTransmitter::Channels decoded {};
        QVERIFY(FakeTransmitter::decodeRcChannelsFrame(sampleFrame(), &decoded));
        QCOMPARE(decoded, sampleChannels());

        QByteArray corrupted = sampleFrame();
        // Flips one bit in the channel data and leaves the CRC as it was, so the decoder has to
        // notice the mismatch. The cut to 25 bytes further down loses the CRC byte itself.
        corrupted[10] = char(corrupted[10] ^ 0x01);
        QVERIFY(!FakeTransmitter::decodeRcChannelsFrame(corrupted, &decoded));
        QVERIFY(!FakeTransmitter::decodeRcChannelsFrame(sampleFrame().left(25), &decoded));

        FakeTransmitter::Channels outOfRange {};
        // The encoder has to clamp to 0..2047. Merely keeping the low 11 bits would turn -5 into
        // 2043 and 5000 into 904.
        outOfRange[0] = -5;
        outOfRange[15] = 5000;
        QVERIFY(FakeTransmitter::decodeRcChannelsFrame(FakeTransmitter::buildRcChannelsFrame(outOfRange), &decoded));
        QCOMPARE(decoded[0], 0);
        QCOMPARE(decoded[15], 2047);
    }

    void transmitter_cutsFramesAndLinesFromOneStream_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("whole") << 4096;
        QTest::newRow("byte by byte") << 1;
        // START and its newline take 6 bytes, so the first piece of 7 already ends with the first
        // byte of a frame.
        QTest::newRow("splits inside frames") << 7;
    }

    void transmitter_cutsFramesAndLinesFromOneStream()
    {
        QFETCH(int, chunk);
        FakeTransmitter tx;
        QVERIFY2(tx.open(), qPrintable(tx.errorString()));
        QSerialPort port(tx.portName());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

        FakeTransmitter::Channels second = sampleChannels();
        second[0] = 1500;
        QByteArray badCrc = FakeTransmitter::buildRcChannelsFrame(second);
        // Byte 25 is the CRC. A good copy of the same frame follows directly, so a reader that
        // loses its place after the bad one would miss it.
        badCrc[25] = char(badCrc[25] ^ 0xFF);
        const QByteArray paramWrite = FakeTransmitter::buildFrame(0xC8, 0x2D, QByteArray::fromHex("eeef0701"));

        // The lone newline after the first frame must come out as an empty line, and the carriage
        // return before the last newline must not stay in the text.
        const QByteArray stream = QByteArrayLiteral("START\n") + sampleFrame() + QByteArrayLiteral("\n")
            + badCrc + FakeTransmitter::buildRcChannelsFrame(second) + paramWrite
            + QByteArrayLiteral("CFGMODE ON\r\n");
        QVERIFY(writeAll(port, stream, chunk));
        QVERIFY(tx.waitForLines(3));
        QVERIFY(tx.waitForFrame(0x2D));

        QCOMPARE(tx.linesReceived(), (QList<QByteArray>{"START", "", "CFGMODE ON"}));
        const auto rc = tx.rcFrames();
        QCOMPARE(rc.size(), 2);
        QCOMPARE(rc[0].channels, sampleChannels());
        QCOMPARE(rc[1].channels, second);
        QVERIFY(rc[0].atMs <= rc[1].atMs);
        QCOMPARE(tx.badFrameCount(), 1);
        const auto frames = tx.frames();
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames[2].type, quint8(0x2D));
        QCOMPARE(frames[2].payload, QByteArray::fromHex("eeef0701"));

        // One log in arrival order, kinds interleaved as they came.
        using K = ScriptedPeer::EventKind;
        QVector<K> kinds;
        for (const auto &e : tx.events())
            kinds.append(e.kind);
        QCOMPARE(kinds, (QVector<K>{K::LineIn, K::FrameIn, K::LineIn, K::BadFrameIn, K::FrameIn,
                                    K::FrameIn, K::LineIn}));
    }

    void transmitter_answersFromItsTableAndInjects()
    {
        FakeTransmitter tx;
        QVERIFY(tx.open());
        // An entry is a pattern with its reply lines, a raw frame sent after them if one is given,
        // and a delay in milliseconds. The closest pattern wins wherever it stands: CFGMODE OFF
        // gets its own entry although CFGMODE * comes first, and PING is found although * precedes
        // it.
        tx.setReplies({
            {"WALKRF", {{"P 1 Packet Rate", "P 2 TX Power", "WALK DONE"}, {}, 0}},
            {"CFGMODE *", {{"CFG OK"}, {}, 0}},
            {"CFGMODE OFF*", {{"CFG OFF"}, FakeTransmitter::buildFrame(0xEA, 0x14, QByteArray(10, '\x01')), 0}},
            {"*", {{"ERR"}, {}, 0}},
            {"PING", {{"PONG"}, {}, 120}},
        });
        QSerialPort port(tx.portName());
        QVERIFY(port.open(QIODevice::ReadWrite));
        QByteArray in;
        auto readUntil = [&](const QByteArray &needle) {
            return QTest::qWaitFor([&] { in += port.readAll(); return in.contains(needle); }, 2000);
        };

        port.write("WALKRF\n");
        QVERIFY(readUntil("WALK DONE\r\n"));
        QCOMPARE(in, QByteArrayLiteral("P 1 Packet Rate\r\nP 2 TX Power\r\nWALK DONE\r\n"));

        in.clear();
        port.write("CFGMODE ON\nCFGMODE OFF\nBOGUS\n\n");
        QVERIFY(readUntil("ERR\r\n"));
        const QByteArray linkStats = FakeTransmitter::buildFrame(0xEA, 0x14, QByteArray(10, '\x01'));
        QCOMPARE(in, QByteArrayLiteral("CFG OK\r\nCFG OFF\r\n") + linkStats + QByteArrayLiteral("ERR\r\n"));

        QElapsedTimer clock;
        clock.start();
        port.write("PING\n");
        QVERIFY(readUntil("PONG\r\n"));
        QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed())));
        // Anything answered to the bare keepalive line would have come before the late reply.
        QCOMPARE(in.count("ERR"), 1);

        in.clear();
        tx.setSilent(true);
        port.write("WALKRF\n");
        // WALKRF, the four lines of the second write with the empty one counted, PING and this
        // WALKRF make seven. Silence stops the table's replies but not what the test sends itself,
        // so the injected frame and READY must be the whole input.
        QVERIFY(tx.waitForLines(7));
        QVERIFY(tx.injectFrame(0x08, QByteArray::fromHex("00f0000a0000032a")));
        QVERIFY(tx.sendLine("READY"));
        QVERIFY(readUntil("READY\r\n"));
        QCOMPARE(in, FakeTransmitter::buildFrame(0xC8, 0x08, QByteArray::fromHex("00f0000a0000032a"))
                         + QByteArrayLiteral("READY\r\n"));
        const auto out = tx.events(ScriptedPeer::EventKind::LineOut);
        QCOMPARE(out.last().bytes, QByteArrayLiteral("READY"));
    }

    void console_echoesAndAnswersLines()
    {
        FakeReceiverConsole rx;
        QVERIFY(rx.open());
        rx.setEcho(true);
        rx.setLineEnding("\n");
        rx.setReply("LED_COMMIT", {"LED_COMMIT_OK"});
        QSerialPort port(rx.portName());
        QVERIFY(port.open(QIODevice::ReadWrite));
        // LED_COUNT=8 has no reply set and is just echoed; LED_COMMIT is echoed first and then
        // answered.
        port.write("LED_COUNT=8\nLED_COMMIT\n");
        QByteArray in;
        QVERIFY(QTest::qWaitFor([&] { in += port.readAll(); return in.contains("LED_COMMIT_OK\n"); }, 2000));
        QCOMPARE(in, QByteArrayLiteral("LED_COUNT=8\nLED_COMMIT\nLED_COMMIT_OK\n"));
        QCOMPARE(rx.linesReceived(), (QList<QByteArray>{"LED_COUNT=8", "LED_COMMIT"}));
    }

    void linkPath_keepsItsNameAcrossReplug()
    {
        FakeReceiverConsole rx;
        const QString link = QDir::temp().filePath(QStringLiteral("ttyCADREL0"));
        rx.setLinkPath(link);
        QVERIFY2(rx.open(), qPrintable(rx.errorString()));
        QCOMPARE(rx.portName(), link);
        {
            // The inner scope closes this port before the fake goes away, since the same path is
            // opened afresh after the replug.
            QSerialPort port(link);
            QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
            port.write("A\n");
            QVERIFY(rx.waitForLine("A"));
        }
        rx.close();
        QVERIFY(!QFile::exists(link));
        QVERIFY(rx.open());
        QSerialPort port(link);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write("B\n");
        QVERIFY(rx.waitForLine("B"));
    }
};

CADREL_TEST_GUILESS_MAIN(TestScriptedPeers)
#include "tst_scriptedpeers.moc"
