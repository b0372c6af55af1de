/*
 * Checks the decoder's byte protocol without any link: building command frames, cutting a received
 * byte stream into frames, reading one frame into an event, and recognising a decoder by its name.
 * The tables show the form the functions share: start byte 0F, a length, the code, the payload,
 * and FF FF at the end. A frame is four bytes longer than its length says, so stop with length 03
 * has 7 bytes.
 */
#include "race/control/lapwiz.h"

#include "testmain.h"

#include <QTest>

namespace lapwiz = rigvane::lapwiz;

using FrameList = QList<QByteArray>;

class TstLapWiz : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void commandFramesAreExact_data();
    void commandFramesAreExact();
    void splitFramesCutsCompleteFramesOnly_data();
    void splitFramesCutsCompleteFramesOnly();
    void parseFrameReadsEachKind_data();
    void parseFrameReadsEachKind();
    void decoderNames();
};

void TstLapWiz::commandFramesAreExact_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    // The 900 s show up as 0384 in the frame, high byte first.
    QTest::newRow("start 900 s") << lapwiz::startFrame(900)
                                 << QByteArray::fromHex("0F0D030000000384003C00050003CFFFFF");
    QTest::newRow("stop") << lapwiz::stopFrame() << QByteArray::fromHex("0F03040005FFFF");
    QTest::newRow("command 6") << lapwiz::command6Frame() << QByteArray::fromHex("0F0406000007FFFF");
    // Zero and negative durations are raised to 1 s.
    QTest::newRow("start 0 s sends 1") << lapwiz::startFrame(0) << lapwiz::startFrame(1);
    QTest::newRow("start -5 s sends 1") << lapwiz::startFrame(-5) << lapwiz::startFrame(1);
    // 65536 does not fit into the two bytes and would turn into 0 if it were cut; it is limited to
    // FFFF instead.
    QTest::newRow("start 65536 s sends 65535") << lapwiz::startFrame(65536)
                                               << QByteArray::fromHex("0F0D03000000FFFF003C0005000346FFFF");
}

void TstLapWiz::commandFramesAreExact()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    // Compared as hex text, so that a failure prints readable bytes.
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

// "left" is what must remain in the buffer for the next call. In the false start row the supposed
// frame is 0F 01 00 AA 0F, whose last byte is already the start of stop. Just the false start has
// to be skipped, or stop would be lost with it.
void TstLapWiz::splitFramesCutsCompleteFramesOnly_data()
{
    const QByteArray stop = lapwiz::stopFrame();
    const QByteArray six = lapwiz::command6Frame();
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("incoming");
    QTest::addColumn<FrameList>("frames");
    QTest::addColumn<QByteArray>("left");

    // Bytes before the first 0F are dropped, and two frames that arrive together come back in
    // order.
    QTest::newRow("noise before a frame") << QByteArray() << QByteArray::fromHex("0102FF") + stop + six
                                          << FrameList{stop, six} << QByteArray();
    // 0F 01 xx xx xx: a length of 1 means 5 bytes, which do not end in FF FF.
    QTest::newRow("false start byte") << QByteArray() << QByteArray::fromHex("0F0100AA") + stop
                                      << FrameList{stop} << QByteArray();
    // The three bytes kept from the last call complete stop; the first five bytes of the next
    // frame stay behind.
    QTest::newRow("frame split over two notifications") << stop.left(3) << stop.mid(3) + six.left(5)
                                                        << FrameList{stop} << six.left(5);
    // Without a 0F nothing here can begin a frame, so keeping the bytes would just let the buffer
    // grow.
    QTest::newRow("no start byte empties the buffer") << QByteArray::fromHex("AABB") << QByteArray::fromHex("CCDD")
                                                      << FrameList{} << QByteArray();
    QTest::newRow("a lone start byte waits") << QByteArray() << QByteArray::fromHex("550F")
                                             << FrameList{} << QByteArray::fromHex("0F");
}

void TstLapWiz::splitFramesCutsCompleteFramesOnly()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, incoming);
    QFETCH(FrameList, frames);
    QFETCH(QByteArray, left);
    // The call changes the buffer in place, so the leftover can be compared only afterwards.
    QCOMPARE(lapwiz::splitFrames(buffer, incoming), frames);
    QCOMPARE(buffer.toHex(' '), left.toHex(' '));
}

void TstLapWiz::parseFrameReadsEachKind_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("battery");
    QTest::addColumn<int>("transponder");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<int>("replyCode");
    QTest::addColumn<bool>("ok");

    // The kinds by number: 0 nothing readable, 1 status, 2 pass, 3 reply. Fields that do not
    // belong to a kind stay at 0 or false.
    QTest::newRow("status") << lapwiz::buildFrame(1, QByteArray::fromHex("010384002A5A"))
                            << 1 << true << 900 << 42 << 90 << 0 << 0u << 0 << false;
    // FFFF means "unknown" for the elapsed time and reads as -1, but as a total it is the plain
    // number 65535.
    QTest::newRow("status with elapsed FFFF and total FFFF")
        << lapwiz::buildFrame(1, QByteArray::fromHex("00FFFFFFFF10")) << 1 << false << 65535 << -1 << 16 << 0 << 0u
        << 0 << false;
    // Too short for a status, the frame is taken as a reply to code 1. The first payload byte is
    // 00, which makes it a success.
    QTest::newRow("11-byte status is a reply to 1") << lapwiz::buildFrame(1, QByteArray::fromHex("00010203"))
                                                    << 3 << false << 0 << 0 << 0 << 0 << 0u << 1 << true;
    // The transponder is 0102 = 1 * 256 + 2 = 258. The time uses all 32 bits and must stay
    // unsigned.
    QTest::newRow("pass") << lapwiz::buildFrame(2, QByteArray::fromHex("0102FFFFFFFE"))
                          << 2 << false << 0 << 0 << 0 << 258 << 4294967294u << 0 << false;
    // The same fallback as for a short status, but the payload byte is 01, so the reply is a
    // refusal.
    QTest::newRow("short pass is a reply to 2") << lapwiz::buildFrame(2, QByteArray::fromHex("01"))
                                                << 3 << false << 0 << 0 << 0 << 0 << 0u << 2 << false;
    QTest::newRow("reply ok") << lapwiz::buildFrame(3, QByteArray(1, 0)) << 3 << false << 0 << 0 << 0 << 0 << 0u
                              << 3 << true;
    // It starts and ends correctly, yet its five bytes are one short of what length 02 asks for.
    QTest::newRow("too short") << QByteArray::fromHex("0F0204FFFF") << 0 << false << 0 << 0 << 0 << 0 << 0u << 0
                               << false;
    QTest::newRow("no end bytes") << QByteArray::fromHex("0F04030000AA00FF") << 0 << false << 0 << 0 << 0 << 0 << 0u
                                  << 0 << false;
}

void TstLapWiz::parseFrameReadsEachKind()
{
    QFETCH(QByteArray, frame);
    const lapwiz::DecoderEvent event = lapwiz::parseFrame(frame);
    QTEST(event.kind, "kind");
    QTEST(event.running, "running");
    QTEST(event.totalSeconds, "total");
    QTEST(event.elapsedSeconds, "elapsed");
    QTEST(event.battery, "battery");
    QTEST(event.transponder, "transponder");
    QTEST(event.time, "time");
    // QTEST needs the type of the column, which is int, hence the cast.
    QTEST(int(event.replyCode), "replyCode");
    QTEST(event.ok, "ok");
}

void TstLapWiz::decoderNames()
{
    // Letter case and the text around the word do not matter, but a space inside it, as in the
    // third name, breaks the match.
    QVERIFY(lapwiz::isDecoderName(QStringLiteral("SkyRC LAPWIZ 01")));
    QVERIFY(lapwiz::isDecoderName(QStringLiteral("FastLaps-2")));
    QVERIFY(!lapwiz::isDecoderName(QStringLiteral("Lap Wiz")));
    QVERIFY(!lapwiz::isDecoderName(QString()));
}

CADREL_TEST_GUILESS_MAIN(TstLapWiz)
#include "tst_lapwiz.moc"
