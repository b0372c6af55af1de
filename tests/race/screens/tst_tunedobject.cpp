// A station's tuning object as the car dialog shows it, answered late and out of order.
#include "testmain.h"

#include "race/screens/tunedobject.h"

#include <QJsonObject>
#include <QStringList>

namespace {

// "k=1,j=2" as a JSON object of ints.
QJsonObject values(const QString &text)
{
    // Empty text gives an empty object, because SkipEmptyParts drops the one blank piece before
    // parts.at(1) could index past its end.
    QJsonObject object;
    for (const QString &pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        object.insert(parts.at(0), parts.at(1).toInt());
    }
    return object;
}

} // namespace

class TestTunedObject : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Steps: "read", "write k=v" (tickets count from 1 in send order), "state T k=v,…",
    // "accept T" or "fail T".
    void answers_data()
    {
        // The asked value and the station's own can differ, so a row gives both: shown is compared
        // with shown() and known with known() once the last step has run.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("known");

        QTest::newRow("a write shows before its answer")
            << QStringList {"read", "state 1 s=30,c=50", "write s=35"} << "c=50,s=35" << "c=50,s=30";
        // The read takes ticket 1 and the writes 2 and 3. State 3 comes in first with 40, so state
        // 2 with 35 is out of date and must change neither value.
        QTest::newRow("the older state arrives last")
            << QStringList {"read", "state 1 s=30", "write s=35", "write s=40", "state 3 s=40", "state 2 s=35"}
            << "s=40" << "s=40";
        // State 2 settles ticket 2 only. Known moves to 35, while the unanswered ticket 3 keeps 40
        // on show.
        QTest::newRow("the older state arrives first, the newer step still shows")
            << QStringList {"read", "state 1 s=30", "write s=35", "write s=40", "state 2 s=35"} << "s=40" << "s=35";
        QTest::newRow("the station clamps the newest write")
            << QStringList {"read", "state 1 s=30", "write s=105", "state 2 s=100"} << "s=100" << "s=100";
        QTest::newRow("the newest write refused: the asked value stays")
            << QStringList {"read", "state 1 s=30", "write s=35", "fail 2"} << "s=35" << "s=35";
        QTest::newRow("a refused value gives way to the next state")
            << QStringList {"read", "state 1 s=30", "write s=35", "fail 2", "read", "state 3 s=30"} << "s=30"
            << "s=30";
        // An accept carries no values, so 1026 has to come from what was sent under ticket 3. The
        // failure of ticket 2 afterwards must not bring back 1025 or 1024.
        QTest::newRow("an older write refused late: the newest stays")
            << QStringList {"read", "state 1 t=1024", "write t=1025", "write t=1026", "accept 3", "fail 2"}
            << "t=1026" << "t=1026";
        // State 1 answers a read older than the accepted write. It may still supply r, which no
        // write touched, but not t.
        QTest::newRow("a late read after an accepted write")
            << QStringList {"read", "write t=1025", "accept 2", "state 1 t=1024,r=40"} << "r=40,t=1025"
            << "r=40,t=1025";
        // State 2 is newer than the write of s but older than ticket 3, which wrote c. Its c=50
        // therefore reaches known, while 55 stays on show.
        QTest::newRow("a state answers only its own key's older writes")
            << QStringList {"read", "state 1 s=30,c=50", "write s=35", "write c=55", "state 2 s=35,c=50"}
            << "c=55,s=35" << "c=50,s=35";
        QTest::newRow("a newer state drops a key the station stopped reporting")
            << QStringList {"read", "state 1 s=30,x=1", "read", "state 2 s=30"} << "s=30" << "s=30";
    }

    void answers()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QString, known);
        rigvane::TunedObject object;
        int expectedTicket = 1;
        for (const QString &step : std::as_const(steps)) {
            const QStringList words = step.split(QLatin1Char(' '));
            const QString &verb = words.at(0);
            if (verb == QLatin1String("read")) {
                // Reads and writes draw from one counter, so a script's ticket numbers count both
                // kinds of step.
                QCOMPARE(object.read(), expectedTicket++);
            } else if (verb == QLatin1String("write")) {
                QCOMPARE(object.write(values(words.at(1))), expectedTicket++);
            } else if (verb == QLatin1String("state")) {
                object.takeState(words.at(1).toInt(), values(words.value(2)));
            } else if (verb == QLatin1String("accept")) {
                object.accept(words.at(1).toInt());
            } else {
                // Any verb not matched above lands here, so a new kind of step needs its own
                // branch before this one.
                object.fail(words.at(1).toInt());
            }
        }
        QCOMPARE(object.shown(), values(shown));
        QCOMPARE(object.known(), values(known));
    }
};

CADREL_TEST_GUILESS_MAIN(TestTunedObject)
#include "tst_tunedobject.moc"
