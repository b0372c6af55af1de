/*
 * Checks what the transponder dialog lists, what it stores in the race manager and when it starts
 * the lap timer. init() gives each test a fresh rig with two stations; the test then records
 * crossings or links the timer and builds the dialog afterwards, because the constructor already
 * fills the list and can start listening. Ages are measured against the rig's wall clock, which a
 * test moves by hand, so time passing shows up after refresh(). Widgets are found by object name,
 * so renaming one in the dialog breaks the lookups here.
 */
#include "race/screens/racetagdialog.h"

#include "../control/racemanagerrig.h"
#include "testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

using cadreltest::RaceManagerRig;
using rigvane::LapTimer;
using rigvane::RaceTagDialog;

namespace {

// A rebuilt list can leave its old buttons waiting for deleteLater(), and they stay children of
// the dialog until then. Running the deferred deletes first keeps them out of the search. Any
// button pointer held from before may therefore dangle after this call, unless it is a QPointer.
QList<QPushButton *> crossings(const QWidget &dialog)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog.findChildren<QPushButton *>(QStringLiteral("tagCrossing"));
}

// Goes through crossings(), so it also runs pending deletes before it reads the texts, in the
// order the buttons were added as children.
QStringList crossingTexts(const QWidget &dialog)
{
    QStringList list;
    for (const QPushButton *button : crossings(dialog))
        list << button->text();
    return list;
}

QString status(const QWidget &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("tagStatus"))->text();
}

const QString NotConnected = QStringLiteral(
    "The lap timer isn't connected. Connect it in this race's Set up to pick a transponder by carrying the car over "
    "the loop, or type its number below.");

} // namespace

// The transponder dialog offscreen over the real race manager, its lap timer linked to a
// scripted decoder and its clocks stepped by the test.
class TstRaceTagDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // m_race can be read only after build(), and timer() depends on it. The warning check comes
    // first so that it also covers the building of the rig.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
        QVERIFY(m_rig->startStations(2));
        m_rig->build();
        m_race = m_rig->manager()->races().first().id;
    }

    void cleanup()
    {
        // Objects that a test left to deleteLater() are destroyed while the rig they may refer to
        // still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_rig.reset();
    }

    void crossing_ageText_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("text");
        // The rows sit on both sides of each change of wording: 2900 ms is still "just now" and
        // 3000 ms is the first age in seconds; 89 s is the last one here in seconds and 90 s the
        // first in minutes. Minutes are cut off, not rounded: 150 s is 2.5 minutes and reads "2
        // min".
        QTest::newRow("2.9 s") << qint64(2900) << "7   ·   crossed just now";
        QTest::newRow("3.0 s") << qint64(3000) << "7   ·   crossed 3 s ago";
        QTest::newRow("89 s") << qint64(89000) << "7   ·   crossed 89 s ago";
        QTest::newRow("90 s") << qint64(90000) << "7   ·   crossed 1 min ago";
        QTest::newRow("150 s") << qint64(150000) << "7   ·   crossed 2 min ago";
        QTest::newRow("in the future: the wall clock stepped back") << qint64(-20000) << "7   ·   crossed just now";
    }

    void crossing_ageText()
    {
        QFETCH(qint64, ageMs);
        QFETCH(QString, text);
        // The crossing is dated back from the current wall clock. With an age of -20000 it lies 20
        // s ahead of the clock, and the dialog must not show a negative age.
        timer()->recordPass(7, 100, m_rig->wall - ageMs);
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        QCOMPARE(crossingTexts(dialog), QStringList {text});
        // No number was given to the car, so the crossing isn't marked as its own.
        QVERIFY(!crossings(dialog).first()->property("primary").toBool());
        QVERIFY(crossings(dialog).first()->minimumHeight() >= 44);
    }

    void crossings_newestFirstWithWhoHasTheNumber()
    {
        // The dialog is opened for Bay 0, so 5 is this car's number and 9 belongs to the other
        // car. 12 belongs to nobody and gets no suffix.
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 5);
        m_rig->manager()->setTransponder(RaceManagerRig::id(1), 9);
        // Recorded oldest first, 40 s, 10 s and 1 s back, so the expected order below is the
        // reverse of the order of recording.
        timer()->recordPass(9, 100, m_rig->wall - 40000);
        timer()->recordPass(5, 100, m_rig->wall - 10000);
        timer()->recordPass(12, 100, m_rig->wall - 1000);
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Transponder · Bay 0"));
        QCOMPARE(crossingTexts(dialog), (QStringList {"12   ·   crossed just now",
                                                      "5   ·   crossed 10 s ago   ·   this car",
                                                      "9   ·   crossed 40 s ago   ·   on Bay 1"}));
        QVERIFY(crossings(dialog).at(1)->property("primary").toBool());
        QVERIFY(!crossings(dialog).at(2)->property("primary").toBool());
        QCOMPARE(dialog.findChild<QLineEdit *>("tagNumber")->text(), QStringLiteral("5"));

        // Taking another car's number moves it here.
        crossings(dialog).at(2)->click();
        // A click on a crossing both stores its number and closes the dialog as accepted. Bay 1
        // ends at 0, which means no transponder, so two cars never share number 9 here.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_rig->manager()->transponder(RaceManagerRig::id(0)), 9);
        QCOMPARE(m_rig->manager()->transponder(RaceManagerRig::id(1)), 0);
    }

    void crossings_rebuiltOnlyWhenWhatTheyShowChanges()
    {
        timer()->recordPass(7, 100, m_rig->wall);
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        // A QPointer turns null when its button is destroyed, which is how the test tells a
        // rebuilt list from one left alone.
        QPointer<QPushButton> first = crossings(dialog).first();
        QCOMPARE(first->text(), QStringLiteral("7   ·   crossed just now"));

        // At 4999 ms the open list still says "just now", although a dialog built at an age of
        // 3000 ms already says "3 s ago". One more millisecond brings the rebuild, so an open list
        // follows the age in coarser steps than a new one.
        m_rig->wall += 4999;
        dialog.refresh();
        QCOMPARE(crossings(dialog).first(), first.data());
        QCOMPARE(first->text(), QStringLiteral("7   ·   crossed just now"));

        m_rig->wall += 1;
        dialog.refresh();
        // The old button goes through a deferred delete, so the pointer can be tested only after
        // those events have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(crossingTexts(dialog), QStringList {"7   ·   crossed 5 s ago"});

        first = crossings(dialog).first();
        // Neither the clock nor the numbers have moved since the last refresh, so the same button
        // must survive.
        dialog.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);
        // A new number, and the car's own number, each rebuild the list.
        timer()->recordPass(8, 100, m_rig->wall);
        dialog.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(crossingTexts(dialog), (QStringList {"8   ·   crossed just now", "7   ·   crossed 5 s ago"}));
        first = crossings(dialog).first();
        // Here the crossings and their ages stay the same and only the owner of number 7 changes,
        // which must be enough for a rebuild.
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 7);
        dialog.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(crossingTexts(dialog).at(1), QStringLiteral("7   ·   crossed 5 s ago   ·   this car"));
    }

    // The car starts with number 3, so a row that expects 3 is a refused entry and a row that
    // expects 42 an accepted one. "42a" is refused as a whole, not read as 42, while blanks around
    // the number are ignored.
    void typedNumber_onlyAPositiveNumberIsTaken_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("number");
        QTest::newRow("zero") << "0" << 3;
        QTest::newRow("negative") << "-1" << 3;
        QTest::newRow("letters") << "abc" << 3;
        QTest::newRow("empty") << "" << 3;
        QTest::newRow("number and letters") << "42a" << 3;
        QTest::newRow("42") << "42" << 42;
        QTest::newRow("42 between blanks") << " 42 " << 42;
    }

    void typedNumber_onlyAPositiveNumberIsTaken()
    {
        QFETCH(QString, typed);
        QFETCH(int, number);
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 3);
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        auto *field = dialog.findChild<QLineEdit *>("tagNumber");
        QCOMPARE(field->maxLength(), RaceTagDialog::NumberMaxLength);
        field->setText(typed);
        dialog.findChild<QPushButton *>("tagUseNumber")->click();
        QCOMPARE(m_rig->manager()->transponder(RaceManagerRig::id(0)), number);
        // A QDialog that was never finished reports Rejected, so a refused entry is one that
        // neither stores a number nor accepts the dialog.
        QCOMPARE(dialog.result(), number == 42 ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    void noTransponder_removesTheNumber()
    {
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 3);
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        dialog.findChild<QPushButton *>("tagNone")->click();
        // 0 is how the manager reports a car without a transponder.
        QCOMPARE(m_rig->manager()->transponder(RaceManagerRig::id(0)), 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The first dialog lives in its own scope and is gone before the timer is linked. The second
    // one is built on a linked idle timer and starts it from its constructor: nothing here clicks
    // the button or calls listen() before the timer runs.
    void listen_startsALinkedIdleTimer()
    {
        {
            RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
            QCOMPARE(status(dialog), NotConnected);
            QVERIFY(dialog.findChild<QPushButton *>("tagListen")->isHidden());
        }
        QVERIFY(m_rig->linkTimer(m_race));
        m_rig->air().clearWrites();
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        QVERIFY(!dialog.findChild<QPushButton *>("tagListen")->isHidden());
        // The start waits for the decoder's answer, so the timer and the status text are polled
        // rather than read at once.
        QTRY_VERIFY(timer()->isRunning());
        QCOMPARE(timer()->totalSeconds(), RaceTagDialog::ListenSeconds);
        QTRY_COMPARE(status(dialog),
                     QStringLiteral("Listening. Carry this car over the loop and its transponder shows up here."));
        QVERIFY(dialog.findChild<QPushButton *>("tagListen")->isHidden());
        // Already listening: no second start.
        const int writes = int(m_rig->air().writes(QString::fromLatin1(RaceManagerRig::Decoder)).size());
        // The number of writes to the decoder is taken before and after; an equal count shows that
        // the second call sent nothing.
        dialog.listen();
        QCOMPARE(int(m_rig->air().writes(QString::fromLatin1(RaceManagerRig::Decoder)).size()), writes);
    }

    void listen_refusedStartSaysSo()
    {
        QVERIFY(m_rig->linkTimer(m_race));
        // With these replies the start that the constructor asks for fails, and the dialog then
        // offers the button for another try.
        m_rig->air().setAutoReply(true, false);
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        QTRY_VERIFY(dialog.startFailed());
        QCOMPARE(status(dialog),
                 QStringLiteral("The lap timer didn't start listening. Try again, or type the number below."));
        QVERIFY(!dialog.findChild<QPushButton *>("tagListen")->isHidden());

        m_rig->air().setAutoReply(true, true);
        dialog.findChild<QPushButton *>("tagListen")->click();
        // The failure mark is cleared by the click itself, before any answer from the decoder, so
        // this check needs no waiting.
        QVERIFY(!dialog.startFailed());
        QTRY_VERIFY(timer()->isRunning());
    }

    // A session already uses the timer, so opening the dialog must leave its running state and its
    // total time as they were and write nothing to the decoder. Both values are read before the
    // dialog is built, for comparison.
    void listen_notWhileASessionRuns()
    {
        QVERIFY(m_rig->goOnline());
        QVERIFY(m_rig->launch(m_race, rigvane::race::Race, true));
        QVERIFY(timer()->linkState() == LapTimer::Linked);
        m_rig->air().clearWrites();
        const bool wasRunning = timer()->isRunning();
        const int total = timer()->totalSeconds();
        RaceTagDialog dialog(m_rig->manager(), RaceManagerRig::id(0));
        QVERIFY(dialog.findChild<QPushButton *>("tagListen")->isHidden());
        QCOMPARE(timer()->isRunning(), wasRunning);
        QCOMPARE(timer()->totalSeconds(), total);
        QVERIFY(m_rig->air().writes(QString::fromLatin1(RaceManagerRig::Decoder)).isEmpty());
        // The launch left a countdown going, which is ended here before the rig is torn down.
        m_rig->manager()->session(m_race)->cancelCountdown();
    }

    void closing_dropsTheAnswer()
    {
        QVERIFY(m_rig->linkTimer(m_race));
        auto dialog = std::make_unique<RaceTagDialog>(m_rig->manager(), RaceManagerRig::id(0));
        // The dialog is destroyed before the event loop has run again, so the decoder's answer
        // arrives when there is no dialog left to take it.
        dialog.reset();
        // The listening start goes on in the timer after the dialog is gone.
        QTRY_VERIFY(timer()->isRunning());
    }

private:
    // Looks the timer up on each call, and works only after init() has set both the rig and
    // m_race.
    LapTimer *timer() const { return m_rig->manager()->lapTimer(m_race); }

    std::unique_ptr<RaceManagerRig> m_rig;
    QString m_race;
};

CADREL_TEST_MAIN(TstRaceTagDialog)
#include "tst_racetagdialog.moc"
