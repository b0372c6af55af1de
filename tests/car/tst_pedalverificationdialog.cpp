/*
 * Drives the pedal check dialog through a simulated controller and asserts what a driver would
 * see: bars in percent, badges for pedals that were pressed, and a start button tied to a
 * checkbox. Pedal positions go from the rig to the controller, and the dialog reads them when its
 * poll slot runs, so the tests call that slot by hand after the rig has settled. Tests of the
 * dialog's result run it modally and queue their clicks beforehand, because exec() blocks until
 * the dialog closes.
 */
#include "testmain.h"

#include "../core/controllerrig.h"

#include "car/pedalverificationdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using cadreltest::ControllerRig;
using rigvane::PedalVerificationDialog;

namespace {

// Runs the dialog modally and lets `answer` act on it once it is up; returns exec()'s result.
int runWith(PedalVerificationDialog &dialog, std::function<void(PedalVerificationDialog &)> answer)
{
    // A zero timer cannot fire before exec() starts its event loop, so the answer runs with the
    // dialog already up. Using the dialog as context drops the call if the dialog dies first.
    QTimer::singleShot(0, &dialog, [&dialog, answer] { answer(dialog); });
    return dialog.exec();
}

} // namespace

class TestPedalVerificationDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void bars_showEachPedal_data()
    {
        QTest::addColumn<float>("throttle");
        QTest::addColumn<float>("brake");
        QTest::addColumn<int>("throttlePercent");
        QTest::addColumn<int>("brakePercent");
        QTest::addColumn<bool>("throttleBadge");
        QTest::addColumn<bool>("brakeBadge");
        // Pedal axes run from -1 released to 1 pressed, so the percentage is (value + 1) / 2 *
        // 100: -1 gives 0, 0 gives 50 and 1 gives 100.
        QTest::newRow("released") << -1.0f << -1.0f << 0 << 0 << false << false;
        QTest::newRow("full throttle") << 1.0f << -1.0f << 100 << 0 << true << false;
        QTest::newRow("half brake") << -1.0f << 0.0f << 0 << 50 << false << true;
        // -0.82 is 9 percent and leaves the badge hidden, -0.78 is 11 percent and shows it; the
        // two rows pin the mark between them from both sides.
        QTest::newRow("just under the moved mark") << -0.82f << -1.0f << 9 << 0 << false << false;
        QTest::newRow("just over the moved mark") << -0.78f << -1.0f << 11 << 0 << true << false;
    }

    void bars_showEachPedal()
    {
        QFETCH(float, throttle);
        QFETCH(float, brake);
        ControllerRig rig;
        QVERIFY(rig.connect(ControllerRig::Wheel));
        QVERIFY(rig.connect(ControllerRig::Pedals));
        rig.setPedals(throttle, brake);
        rig.settle();

        PedalVerificationDialog dialog(rig.controller.get());
        QCOMPARE(dialog.throttleBar()->value(), 0); // nothing before the first poll
        dialog.onPollTimer();
        QTEST(dialog.throttleBar()->value(), "throttlePercent");
        QTEST(dialog.brakeBar()->value(), "brakePercent");
        QCOMPARE(dialog.clutchBar()->value(), 0);
        QCOMPARE(dialog.throttleBar()->format(),
                 QStringLiteral("%1%").arg(dialog.throttleBar()->value()));
        // isHidden() reports the badge's own flag; isVisible() would be false throughout, since
        // the dialog is never shown here.
        QTEST(!dialog.throttleBadge()->isHidden(), "throttleBadge");
        QTEST(!dialog.brakeBadge()->isHidden(), "brakeBadge");
        QVERIFY(dialog.clutchBadge()->isHidden());
    }

    void badge_staysOnceThePedalWasSeenPressed()
    {
        ControllerRig rig;
        QVERIFY(rig.connect(ControllerRig::Pedals));
        PedalVerificationDialog dialog(rig.controller.get());
        rig.setPedals(0.5f, -1.0f);
        rig.settle();
        dialog.onPollTimer();
        QVERIFY(!dialog.throttleBadge()->isHidden());
        // Releasing the pedal drops the bar back to 0 at the next poll, while the badge remembers
        // the earlier 75 percent.
        rig.setPedals(-1.0f, -1.0f);
        rig.settle();
        dialog.onPollTimer();
        QCOMPARE(dialog.throttleBar()->value(), 0);
        QVERIFY(!dialog.throttleBadge()->isHidden());
    }

    void noDevices_barsStayAtZeroAndTheBoxStillWorks()
    {
        ControllerRig rig;
        PedalVerificationDialog withController(rig.controller.get());
        withController.onPollTimer();
        // A null controller is accepted: polling then leaves the bars at 0, just as with a
        // controller that has no devices.
        PedalVerificationDialog without(nullptr);
        without.onPollTimer();
        for (PedalVerificationDialog *d : {&withController, &without}) {
            QCOMPARE(d->throttleBar()->value(), 0);
            QCOMPARE(d->brakeBar()->value(), 0);
            QCOMPARE(d->clutchBar()->value(), 0);
            QVERIFY(d->throttleBadge()->isHidden());
        }
        const int result = runWith(without, [](PedalVerificationDialog &d) {
            // The box has to be ticked before the click, as Qt ignores click() on a disabled
            // button.
            d.confirmBox()->setChecked(true);
            d.startButton()->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void startButton_followsTheConfirmation()
    {
        PedalVerificationDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Verify pedals before transmitting"));
        QCOMPARE(dialog.startButton()->text(), QStringLiteral("Start Transmission"));
        QVERIFY(!dialog.startButton()->isEnabled());
        QVERIFY(!dialog.confirmBox()->isChecked());
        dialog.confirmBox()->setChecked(true);
        QVERIFY(dialog.startButton()->isEnabled());
        dialog.confirmBox()->setChecked(false);
        QVERIFY(!dialog.startButton()->isEnabled());
    }

    void reject_everyWayStartsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("close button") << QStringLiteral("close");
        QTest::newRow("escape") << QStringLiteral("escape");
    }

    void reject_everyWayStartsNothing()
    {
        QFETCH(QString, how);
        PedalVerificationDialog dialog(nullptr);
        const int result = runWith(dialog, [how](PedalVerificationDialog &d) {
            // Ticking the box first enables Start, so the dialog is rejected although it could
            // have been accepted.
            d.confirmBox()->setChecked(true);
            if (how == QLatin1String("escape")) {
                QTest::keyClick(&d, Qt::Key_Escape);
                return;
            }
            const QList<QAbstractButton *> buttons = d.findChildren<QAbstractButton *>();
            for (QAbstractButton *b : buttons) {
                if ((how == QLatin1String("cancel") && b->text() == QLatin1String("Cancel"))
                    || (how == QLatin1String("close") && b->toolTip() == QLatin1String("Close"))) {
                    b->click();
                    return;
                }
            }
            QFAIL("button not found");
        });
        QCOMPARE(result, int(QDialog::Rejected));
    }
};

CADREL_TEST_MAIN(TestPedalVerificationDialog)
#include "tst_pedalverificationdialog.moc"
