/*
 * Feeds byte chunks to a line splitter and checks both the finished lines it returns and the bytes
 * it still holds. Those bytes outlive each feed call, so a line may span several chunks until a
 * line feed ends it. One table covers line endings and the printable filter, the other the size
 * bound, which cuts an overlong unfinished line to its newest bytes.
 */
#include "core/linesplitter.h"
#include "testmain.h"

#include <QObject>

using rigvane::LineSplitter;

class TestLineSplitter : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void lines_data()
    {
        QTest::addColumn<bool>("printableOnly");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("pending");

        QTest::newRow("carriage return dropped, rest waits")
            << true << QList<QByteArray>{"abc\r\ndef"} << QStringList{"abc"} << QByteArray("def");
        QTest::newRow("control bytes never reach a line")
            << true << QList<QByteArray>{QByteArray("\x01o\x02k\n", 5)} << QStringList{"ok"}
            << QByteArray();
        // The carriage return is removed before the line is judged empty, so a bare CR LF emits
        // nothing either.
        QTest::newRow("empty lines emit nothing")
            << false << QList<QByteArray>{"\n\r\n\n"} << QStringList{} << QByteArray();
        QTest::newRow("a line in three chunks")
            << false << QList<QByteArray>{"VE", "R 4.", "1\r\n"} << QStringList{"VER 4.1"}
            << QByteArray();
        QTest::newRow("several lines in one chunk")
            << false << QList<QByteArray>{"a\nb\r\nc"} << QStringList{"a", "b"} << QByteArray("c");
        // Only the carriage return directly before the line feed belongs to the line ending;
        // without the filter an earlier one stays in the text.
        QTest::newRow("only one carriage return dropped")
            << false << QList<QByteArray>{"x\r\r\n"} << QStringList{"x\r"} << QByteArray();
        // The two bytes C2 B0 become one degree sign, so finished lines are decoded as UTF-8.
        QTest::newRow("UTF-8 kept on the console")
            << false << QList<QByteArray>{"temp 21\xc2\xb0\n"} << QStringList{u"temp 21\u00b0"_qs}
            << QByteArray();
        QTest::newRow("non-ASCII dropped on the transmitter")
            << true << QList<QByteArray>{"temp 21\xc2\xb0\n"} << QStringList{"temp 21"}
            << QByteArray();
        // C8 lies above ASCII and 18 and 16 are control bytes, so the filter removes all three and
        // the reply stands alone.
        QTest::newRow("CRSF frame bytes around a reply")
            << true << QList<QByteArray>{QByteArray("\xc8\x18\x16", 3) + "OK\n"}
            << QStringList{"OK"} << QByteArray();
    }

    void lines()
    {
        QFETCH(bool, printableOnly);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, pending);
        LineSplitter splitter(1024, 512,
                              printableOnly ? LineSplitter::Filter::PrintableAscii
                                            : LineSplitter::Filter::None);
        QStringList got;
        for (const QByteArray &chunk : chunks)
            got += splitter.feed(chunk);
        QCOMPARE(got, lines);
        QCOMPARE(splitter.pending(), pending);
    }

    void bound_data()
    {
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("keepBytes");
        QTest::addColumn<int>("flood");
        QTest::addColumn<int>("kept");
        QTest::newRow("console: 1500 bytes keep 512") << 1024 << 512 << 1500 << 512;
        // The limit itself still fits; cutting starts only beyond it, and then goes down to the
        // smaller keep size, not to the limit.
        QTest::newRow("console: 1024 bytes all kept") << 1024 << 512 << 1024 << 1024;
        QTest::newRow("transmitter: 9000 bytes keep 4096") << 8192 << 4096 << 9000 << 4096;
    }

    void bound()
    {
        QFETCH(int, maxBytes);
        QFETCH(int, keepBytes);
        QFETCH(int, flood);
        QFETCH(int, kept);
        LineSplitter splitter(maxBytes, keepBytes);
        QByteArray data;
        // The flood holds no line feed, so all of it counts as one unfinished line.
        for (int i = 0; i < flood; ++i)
            data.append(char('a' + i % 26));
        QVERIFY(splitter.feed(data).isEmpty());
        QCOMPARE(splitter.pending(), data.right(kept));
        // The next line feed emits what was kept, with what came after it.
        const QStringList lines = splitter.feed("XY\n");
        // In the row that keeps 1024 bytes the finished line has 1026, more than the limit, and
        // still comes out whole: the bound applies to what stays pending, not to a line completed
        // by the same chunk.
        QCOMPARE(lines, QStringList{QString::fromLatin1(data.right(kept) + "XY")});
        QVERIFY(splitter.pending().isEmpty());
    }

    void clear_dropsThePartialLine()
    {
        LineSplitter splitter(1024, 512);
        splitter.feed("half a li");
        splitter.clear();
        // Without the clear this would return "half a line"; the tail arriving afterwards counts
        // as a line of its own.
        QCOMPARE(splitter.feed("ne\n"), QStringList{"ne"});
    }
};

CADREL_TEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
