/*
 * Feeds JSON text to LapBridgeMessage::parse() and checks the kind, the crossings and the reset
 * flag that come back. The crossing test is driven by a table: each row puts one candidate
 * crossing in front of a known good one, so a row shows both how the candidate is read and that a
 * bad one does not cost its neighbour. The other two tests cover the form with a single pass and
 * text that yields no message.
 */
#include "race/control/lapbridgemessage.h"

#include "testmain.h"

#include <QObject>
#include <QTest>

using rigvane::LapBridgeMessage;

// What a bridge's crossing messages may hold, and which crossings survive the reading.
class TstLapBridgeMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesKeepOnlyReadableCrossings_data()
    {
        QTest::addColumn<QString>("crossing");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("transponder");
        QTest::addColumn<quint32>("time");
        QTest::addColumn<qint64>("ageMs");
        QTest::newRow("plain") << "[7, 1234, 50]" << true << 7 << 1234u << qint64(50);
        QTest::newRow("no age reads as now") << "[7, 1234]" << true << 7 << 1234u << qint64(0);
        // The fraction is dropped, not rounded: 12.9 gives 12.
        QTest::newRow("fractional time is cut") << "[7, 12.9, 0]" << true << 7 << 12u << qint64(0);
        // This is 2^32 - 1, the top of quint32. One more, in the row "time beyond 32 bits", is
        // refused instead of wrapping round to 0.
        QTest::newRow("largest decoder time") << "[1, 4294967295]" << true << 1 << 4294967295u << qint64(0);
        QTest::newRow("absurd age reads as now") << "[1, 5, 1e300]" << true << 1 << 5u << qint64(0);
        // In rows that are not kept, the last three columns are fillers: the test returns before
        // comparing them.
        QTest::newRow("fractional transponder") << "[1.5, 5]" << false << 0 << 0u << qint64(0);
        QTest::newRow("transponder as text") << "[\"7\", 5]" << false << 0 << 0u << qint64(0);
        QTest::newRow("transponder beyond int") << "[1e300, 5]" << false << 0 << 0u << qint64(0);
        QTest::newRow("negative time") << "[7, -1]" << false << 0 << 0u << qint64(0);
        QTest::newRow("time beyond 32 bits") << "[7, 4294967296]" << false << 0 << 0u << qint64(0);
        QTest::newRow("one element") << "[7]" << false << 0 << 0u << qint64(0);
        QTest::newRow("not an array") << "{\"car\": 7}" << false << 0 << 0u << qint64(0);
    }

    void passesKeepOnlyReadableCrossings()
    {
        QFETCH(QString, crossing);
        QFETCH(bool, kept);
        const LapBridgeMessage message = LapBridgeMessage::parse(
            QStringLiteral("{\"type\":\"passes\",\"passes\":[%1,[99,1]]}").arg(crossing));
        QCOMPARE(message.kind, LapBridgeMessage::Passes);
        // The well-formed crossing after it is read either way.
        QCOMPARE(message.crossings.size(), kept ? 2 : 1);
        // The good crossing comes last whether or not the candidate was kept, so the order of the
        // message is preserved.
        QCOMPARE(message.crossings.last().transponder, 99);
        if (!kept)
            return;
        const LapBridgeMessage::Crossing &first = message.crossings.first();
        QTEST(first.transponder, "transponder");
        QTEST(first.decoderTime, "time");
        QTEST(first.ageMs, "ageMs");
    }

    void singlePassWithoutTransponderHasNoCrossing()
    {
        // The car is text here. The message keeps its kind, but no crossing is made up from the
        // readable time.
        const LapBridgeMessage bad =
            LapBridgeMessage::parse(QStringLiteral("{\"type\":\"pass\",\"car\":\"x\",\"time\":5,\"reset\":true}"));
        QCOMPARE(bad.kind, LapBridgeMessage::Pass);
        QVERIFY(bad.crossings.isEmpty());
        const LapBridgeMessage good =
            LapBridgeMessage::parse(QStringLiteral("{\"type\":\"pass\",\"car\":3,\"time\":5,\"reset\":true}"));
        QCOMPARE(good.crossings.size(), 1);
        QCOMPARE(good.crossings.first().transponder, 3);
        QVERIFY(good.reset);
    }

    void notJsonIsNoMessage()
    {
        // The first text breaks off and is not JSON at all; the second is valid JSON, but an array
        // where an object is needed.
        QCOMPARE(LapBridgeMessage::parse(QStringLiteral("{\"type\":")).kind, LapBridgeMessage::Other);
        QCOMPARE(LapBridgeMessage::parse(QStringLiteral("[1,2]")).kind, LapBridgeMessage::Other);
    }
};

CADREL_TEST_GUILESS_MAIN(TstLapBridgeMessage)
#include "tst_lapbridgemessage.moc"
