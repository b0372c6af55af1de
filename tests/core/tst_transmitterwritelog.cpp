/*
 * Feeds writes with chosen times and bytes into a TransmitterWriteLog and checks what it keeps and
 * how it prints them. The log is bounded, so old entries fall out at the front, and text() turns
 * the entries of a time window into one line each. Each test builds its own log, so no entry
 * carries over.
 */
#include "core/transmitterwritelog.h"
#include "testmain.h"

#include <QDateTime>
#include <QObject>

using rigvane::TransmitterWriteLog;

class TestTransmitterWriteLog : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void keepsTheLast128()
    {
        TransmitterWriteLog log;
        for (int i = 0; i < 200; ++i)
            log.record(1000 + i, QByteArray::number(i));
        // 200 writes into 128 places drop the oldest 72, numbers 0 to 71, so the front is 72.
        QCOMPARE(int(log.entries().size()), 128);
        QCOMPARE(log.entries().front().head, QByteArray("72"));
        QCOMPARE(log.entries().back().head, QByteArray("199"));
    }

    void text_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("shown");
        QTest::newRow("command trimmed") << QByteArray("STOP\n") << "5 bytes: STOP";
        // The count covers all 27 bytes, newline included, while the text stops after 16
        // characters.
        QTest::newRow("long text keeps its head")
            << QByteArray("CFGMODE ON and a long tail\n") << "27 bytes: CFGMODE ON and a";
        QTest::newRow("binary as hex")
            << QByteArray("\xc8\x06\x2d\xee\xea\x11\x01\x5a", 8)
            << "8 bytes: c8 06 2d ee ea 11 01 5a";
        QTest::newRow("percent signs stay literal") << QByteArray("SET %1 %2\n")
                                                    << "10 bytes: SET %1 %2";
    }

    void text()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, shown);
        TransmitterWriteLog log;
        // Built from local time, like the printed clock, so the result does not depend on the time
        // zone.
        const qint64 t = QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30, 456)).toMSecsSinceEpoch();
        log.record(t, data);
        QCOMPARE(log.text(t, t), QStringList{"10:20:30.456 " + shown});
    }

    void text_selectsTheInclusiveWindow()
    {
        TransmitterWriteLog log;
        log.record(100, "a\n");
        log.record(200, "b\n");
        log.record(300, "c\n");
        const QStringList lines = log.text(200, 300);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(" 2 bytes: b"));
        QVERIFY(lines[1].endsWith(" 2 bytes: c"));
        QVERIFY(log.text(301, 400).isEmpty());
    }
};

CADREL_TEST_GUILESS_MAIN(TestTransmitterWriteLog)
#include "tst_transmitterwritelog.moc"
