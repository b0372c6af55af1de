/*
 * Asks a station to start transmitting and checks which message box, if any, comes up. The request
 * goes from the race manager over the link to a scripted station, whose prepared reply decides the
 * outcome: a refusal or a missing link gives a warning, a success gives nothing. Replies must be
 * scripted before the request is made. The tests for silence first wait until the station has the
 * request, since an early look would find no box in any case.
 */
#include "../control/racemanagerrig.h"

#include "testmain.h"

#include "cadrelui/messagebox.h"
#include "race/screens/racestarttransmission.h"

#include <QApplication>
#include <QPushButton>

using cadreltest::RaceManagerRig;
namespace sp = rigvane::stationprotocol;

namespace {

// Every message box on screen, whoever its parent is.
QList<cadrel::MessageBox *> boxes()
{
    // Searches all widgets of the application, because a box shown with no parent or a wrong one
    // would be missed by a search below the test's own parent. Hidden boxes do not count.
    QList<cadrel::MessageBox *> found;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<cadrel::MessageBox *>(widget); box && box->isVisible())
            found << box;
    }
    return found;
}

} // namespace

// Asking a station to start transmitting, against scripted stations.
class TestRaceStartTransmission : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
    }

    void cleanup()
    {
        // A box below a test's local parent has already gone with it. What is left here has
        // another parent or none and would otherwise show up in the next test.
        for (cadrel::MessageBox *box : boxes())
            delete box;
        m_rig.reset();
    }

    void stationWithoutLink_warnsAtOnce()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        // Race control knows the station but holds no link to it.
        QWidget parent;
        parent.show();
        // Must be announced before the call that logs it. The test also fails if the message never
        // comes.
        QTest::ignoreMessage(QtInfoMsg, "Race control: start transmission asked on s0");
        rigvane::raceStartTransmission(m_rig->manager(), RaceManagerRig::id(0), &parent);
        // No waiting here: with no link there is no reply to wait for, so the box is up when the
        // call returns.
        const QList<cadrel::MessageBox *> shown = boxes();
        QCOMPARE(shown.size(), 1);
        cadrel::MessageBox *box = shown.first();
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->windowTitle(), QStringLiteral("Start transmission"));
        QCOMPARE(box->text(), QStringLiteral("Transmission did not start on Bay 0.\n\nThe station didn't answer."));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);
    }

    void refusal_showsTheStationsMessageAsPlainText()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        // With a driver set, the box names the driver, "Ana", in place of the station's name, "Bay
        // 0".
        m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Ana"));
        m_rig->station(0).setReplyObject(QString(sp::ActionStart),
                                         {{"event", "action_start"}, {"success", false}, {"message", "<b>Lift</b> the pedal"}});
        QWidget parent;
        parent.show();
        rigvane::raceStartTransmission(m_rig->manager(), RaceManagerRig::id(0), &parent);
        QTRY_COMPARE(boxes().size(), 1);
        cadrel::MessageBox *box = boxes().first();
        QCOMPARE(box->text(), QStringLiteral("Transmission did not start on Ana.\n\n<b>Lift</b> the pedal"));
        // The station's text comes from outside the program, so its tags must appear as typed
        // characters and not as bold text.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // Exactly one request was sent, and it carried an empty object.
        QCOMPARE(m_rig->received(0, QString(sp::ActionStart)), QList<QJsonObject>({QJsonObject()}));
    }

    void success_showsNothing()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        m_rig->station(0).setReplyObject(QString(sp::ActionStart),
                                         {{"event", "action_start"}, {"success", true}, {"message", "Already running"}});
        QWidget parent;
        rigvane::raceStartTransmission(m_rig->manager(), RaceManagerRig::id(0), &parent);
        // Proves that the request arrived; settling afterwards gives the reply time to come back
        // and be handled.
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionStart), 1));
        RaceManagerRig::settle();
        QVERIFY(boxes().isEmpty());
    }

    void answerAfterTheParentWentAway_showsNothing()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        m_rig->station(0).setReplyObject(QString(sp::ActionStart),
                                         {{"event", "action_start"}, {"success", false}, {"message", "No"}});
        // Holds the reply back for 100 ms, so that the parent is deleted while the answer is still
        // on its way.
        m_rig->station(0).setDelay(QString(sp::ActionStart), 100);
        auto *parent = new QWidget;
        parent->show();
        rigvane::raceStartTransmission(m_rig->manager(), RaceManagerRig::id(0), parent);
        delete parent;
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionStart), 1));
        // 250 ms is well past the 100 ms delay, so the refusal has had time to arrive and find its
        // parent gone.
        QTest::qWait(250);
        QVERIFY(boxes().isEmpty());
    }

private:
    std::unique_ptr<RaceManagerRig> m_rig;
};

CADREL_TEST_MAIN(TestRaceStartTransmission)
#include "tst_racestarttransmission.moc"
