/*
 * Takes the calibration dialog through steps 0 to 4 and compares what it shows with what the
 * receiver manager reports. A ReceiverBench supplies the controller, a scripted console and a
 * scripted radio receiver, and a DialogView finds the dialog's widgets by object name so that
 * tests can press its buttons. Answers come back through the event loop, so tests wait for them
 * with the QTRY macros. Two manager timers are instead stopped and their slots called directly.
 * Replies are scripted before the click that sends the command they answer.
 */
#include "receiverbench.h"
#include "testmain.h"

#include "receiver/carposewidget.h"
#include "receiver/motioncalibrationdialog.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

using cadreltest::ReceiverBench;
using rigvane::CarPoseWidget;
using rigvane::MotionCalibrationDialog;
using Mounting = rigvane::ReceiverConfigManager::MountingState;
using Task = rigvane::ReceiverConfigManager::TaskState;

namespace {

const QString kUnreachable = QStringLiteral("The receiver isn't reachable. Start transmission so it answers over ELRS (or plug in the J14 cable), with the car switched on.");

// Looks the widgets up once, when it is built, and keeps plain pointers to them. The dialog owns
// the widgets, so a view must not be used after its dialog is gone. The object names are a
// contract with the dialog: findChild returns null for a name it can't find.
struct DialogView
{
    explicit DialogView(MotionCalibrationDialog &d)
        : primary(d.findChild<QPushButton *>(QStringLiteral("primaryButton")))
        , back(d.findChild<QPushButton *>(QStringLiteral("backButton")))
        , status(d.findChild<QLabel *>(QStringLiteral("statusLine")))
        , title(d.findChild<QLabel *>(QStringLiteral("stepTitle")))
        // The view has no meta-object of its own, so it is found by name.
        , car(dynamic_cast<CarPoseWidget *>(d.findChild<QWidget *>(QStringLiteral("carView"))))
    {
    }
    QString role() const { return status->property("role").toString(); }

    QPushButton *primary;
    QPushButton *back;
    QLabel *status;
    QLabel *title;
    CarPoseWidget *car;
};

// A V4 receiver on its cable that acknowledges both mounting steps and reports its axes.
bool plugV4(ReceiverBench &b)
{
    b.setCaps(true, true, QStringLiteral("4.4.3"));
    // The two steps are acknowledged with different words, IMU_ORIENT_FLAT_OK and IMU_ORIENT_OK. A
    // test that needs another answer scripts the same command again after this function returns.
    b.console.setReply("IMU_ORIENT FLAT", {"IMU_ORIENT_FLAT_OK"});
    b.console.setReply("IMU_ORIENT NOSEUP", {"IMU_ORIENT_OK"});
    b.console.setReply("GET_IMU_AXES", {"IMU_AXES:FWD=+Y LEFT=-X UP=+Z"});
    return b.plugConsole();
}

// Whether anything is painted where the view writes its "~30°".
bool paintsAngleText(CarPoseWidget *car)
{
    QImage image(car->size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from a fully transparent image means that a pixel with alpha above 0 was painted by
    // the widget.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out DrawWindowBackground, which is among the default flags. The
    // background would fill the image and make the probe true at every step.
    car->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Right of the lifted car's arrow, inside the text's rectangle.
    const int cx = car->width() / 2;
    // The widget has to be about 200 pixels wide and 24 high for these coordinates to lie inside
    // the image: at width 200 the last column read is 100 + 99 = 199.
    for (int y = 4; y < 24; ++y) {
        for (int x = cx + 62; x < cx + 100; ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

// The three-step calibration against a scripted receiver on its cable and over the radio.
class TestMotionCalibrationDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Walks the whole path: 0 start, 1 flat, 2 front lifted, 3 gyro, 4 done. Each press from step
    // 1 to step 3 makes the dialog wait, and the step number moves only when the manager reports
    // an outcome.
    void threeSteps_overTheCable_endAccepted()
    {
        ReceiverBench b;
        QVERIFY(plugV4(b));
        MotionCalibrationDialog dialog(b.rig.controller.get());
        DialogView v(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("FFB and motion calibration"));
        QCOMPARE(dialog.step(), 0);
        QCOMPARE(v.primary->text(), QStringLiteral("Start"));
        QCOMPARE(v.back->text(), QStringLiteral("Close"));
        QVERIFY(v.primary->isEnabled());
        QVERIFY(v.status->text().startsWith(QStringLiteral("Receiver connected · ")));
        QCOMPARE(v.role(), QStringLiteral("muted"));

        v.primary->click();
        QCOMPARE(dialog.step(), 1);
        QCOMPARE(v.primary->text(), QStringLiteral("The car is flat"));
        QCOMPARE(v.back->text(), QStringLiteral("Start over"));
        QVERIFY(v.status->text().isEmpty());

        // The waiting state can be checked straight after the click because the reply is handled
        // later, while QTRY_COMPARE runs the event loop. Both buttons are disabled until then, so
        // the step can't be pressed twice.
        v.primary->click();
        QVERIFY(dialog.isWaiting());
        QVERIFY(!v.primary->isEnabled());
        QVERIFY(!v.back->isEnabled());
        QCOMPARE(v.status->text(), QStringLiteral("Reading the level…"));
        QTRY_COMPARE(dialog.step(), 2);
        QVERIFY(!dialog.isWaiting());
        QCOMPARE(v.car->liftDegrees(), 30.0);
        QCOMPARE(v.primary->text(), QStringLiteral("I'm holding it up"));

        v.primary->click();
        QVERIFY(dialog.isWaiting());
        // The acknowledged tilt does not finish step 2. The manager first asks for the car to be
        // put down, and the dialog shows that text while its step stays at 2.
        QTRY_COMPARE(b.manager->mountingText(), QStringLiteral("Put the car down flat and keep it still…"));
        QCOMPARE(dialog.step(), 2);
        QCOMPARE(v.status->text(), QStringLiteral("Put the car down flat and keep it still…"));
        // The axes have to be in before the settle wait is ended by hand, since the last page
        // prints them. Stopping the timer first keeps its slot from running a second time later
        // on.
        QTRY_VERIFY(!b.manager->imuAxes().isEmpty());
        b.timer("receiverMountingSettleTimer")->stop();
        b.manager->onMountingSettleTimer();
        QCOMPARE(dialog.step(), 3);
        QCOMPARE(v.car->liftDegrees(), 0.0);

        v.primary->click();
        QVERIFY(dialog.isWaiting());
        QCOMPARE(b.manager->gyroState(), Task::Running);
        // Waiting for the line proves that the command reached the console. No reply to IMU_CAL is
        // scripted in this test: over the cable the gyro task ends when the timer's slot runs.
        QVERIFY(b.console.waitForLine("IMU_CAL"));
        b.timer("receiverGyroConsoleTimer")->stop();
        b.manager->onGyroConsoleTimer();
        QCOMPARE(dialog.step(), 4);
        QVERIFY(v.car->isDone());
        QCOMPARE(v.title->text(), QStringLiteral("All set"));
        QCOMPARE(v.status->text(), QStringLiteral("Mounting: FWD=+Y LEFT=-X UP=+Z"));
        QCOMPARE(v.back->text(), QStringLiteral("Close"));
        v.primary->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void mountingFailureAtStepTwo_returnsToStepOneWithTheReason()
    {
        ReceiverBench b;
        QVERIFY(plugV4(b));
        // Replaces the acknowledgement that plugV4 scripted, so the flat step still succeeds and
        // the failure comes at the tilt.
        b.console.setReply("IMU_ORIENT NOSEUP", {"IMU_ORIENT_ERR (Tilt not detected)"});
        MotionCalibrationDialog dialog(b.rig.controller.get());
        DialogView v(dialog);
        dialog.setStep(1);
        v.primary->click();
        QTRY_COMPARE(dialog.step(), 2);

        v.primary->click();
        QVERIFY(dialog.isWaiting());

        // A failed tilt sends the user back to step 1, so the flat position is taken again before
        // the next lift. The receiver's "Tilt not detected" is shown as advice, not word for word.
        QTRY_COMPARE(dialog.step(), 1);
        QVERIFY(!dialog.isWaiting());
        QCOMPARE(v.car->liftDegrees(), 0.0);
        QCOMPARE(v.status->text(), QStringLiteral("No tilt seen: lift the front more (about 30°) and try again."));
        QCOMPARE(v.role(), QStringLiteral("danger"));
        QVERIFY(v.primary->isEnabled());
        // The error stays through the timer's refresh until the next press.
        dialog.refresh();
        QCOMPARE(v.role(), QStringLiteral("danger"));
    }

    void flatAcknowledgementWhileTheTiltIsAwaited_changesNothing()
    {
        ReceiverBench b;
        QVERIFY(plugV4(b));
        // Answers the tilt command with the acknowledgement of the flat step, which must not count
        // as success or as failure.
        b.console.setReply("IMU_ORIENT NOSEUP", {"IMU_ORIENT_FLAT_OK"});
        MotionCalibrationDialog dialog(b.rig.controller.get());
        dialog.setStep(1);
        DialogView(dialog).primary->click();
        QTRY_COMPARE(dialog.step(), 2);
        // Before the tilt is asked, a repeated report of the flat step is no news either.
        QCOMPARE(b.manager->mountingState(), Mounting::NeedNoseUp);
        emit b.manager->mountingChanged();
        QCOMPARE(dialog.step(), 2);
        QVERIFY(!dialog.isWaiting());
        DialogView(dialog).primary->click();
        QVERIFY(b.console.waitForLine("IMU_ORIENT NOSEUP"));
        // Nothing is expected to change, so there is no condition to wait for. The 50 ms let the
        // event loop deliver the wrong reply; without them the checks would pass before it had
        // arrived.
        QTest::qWait(50);
        QCOMPARE(dialog.step(), 2);
        QVERIFY(dialog.isWaiting());
    }

    // Runs over the radio, with no console plugged in. Unlike a mounting failure, a gyro failure
    // keeps its step: both buttons come back at step 3 and the same press can be repeated.
    void gyroFailure_keepsStepThreeForAnotherTry()
    {
        ReceiverBench b;
        b.fillV4Table();
        b.rx.setCommandScript(13, {{0, "IMU busy"}});
        b.storeProfileSettings(ReceiverBench::v4TableSettings());
        QVERIFY(b.findReceiver());
        MotionCalibrationDialog dialog(b.rig.controller.get());
        DialogView v(dialog);
        dialog.setStep(3);
        QVERIFY(v.primary->isEnabled());
        v.primary->click();
        QVERIFY(dialog.isWaiting());
        QVERIFY(!v.back->isEnabled());
        QTRY_COMPARE(b.manager->gyroState(), Task::Failed);
        QCOMPARE(dialog.step(), 3);
        QVERIFY(!dialog.isWaiting());
        QVERIFY(v.primary->isEnabled());
        QVERIFY(v.back->isEnabled());
        QCOMPARE(v.status->text(), QStringLiteral("The receiver says: IMU busy"));
        // The message contains words sent by the receiver, so the label must show them literally
        // and not interpret them as rich text.
        QCOMPARE(v.status->textFormat(), Qt::PlainText);
        QCOMPARE(v.role(), QStringLiteral("danger"));
    }

    void nothingReachable_disablesStartUntilTheCableIsPlugged()
    {
        ReceiverBench b;
        b.setCaps(true, true, QStringLiteral("4.4.3"));
        MotionCalibrationDialog dialog(b.rig.controller.get());
        DialogView v(dialog);
        QCOMPARE(v.status->text(), kUnreachable);
        QCOMPARE(v.role(), QStringLiteral("danger"));
        QVERIFY(!v.primary->isEnabled());
        QTimer *timer = dialog.findChild<QTimer *>(QStringLiteral("calibrationRefreshTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 1000);

        QVERIFY(b.plugConsole());
        // The refresh timer ticks every 1000 ms, so 1500 ms leaves room for one full tick and 500
        // ms to spare.
        QTRY_VERIFY_WITH_TIMEOUT(v.primary->isEnabled(), 1500);
        QCOMPARE(v.role(), QStringLiteral("muted"));
    }

    void refusedStep_staysWithTheError()
    {
        ReceiverBench b;
        b.setCaps(true, true, QStringLiteral("4.4.3"));
        MotionCalibrationDialog dialog(b.rig.controller.get());
        dialog.setStep(1);
        // Calls the slot directly because click() does nothing on a disabled button, and the
        // receiver can't be reached here.
        dialog.onPrimaryClicked();
        QCOMPARE(dialog.step(), 1);
        QVERIFY(!dialog.isWaiting());
        QCOMPARE(dialog.errorText(), QStringLiteral("Couldn't reach the receiver. Check that it's on and transmission is running, then try again."));
        // Not reachable: the status says what to do; the error shows again once it is.
        QCOMPARE(DialogView(dialog).status->text(), kUnreachable);
        QVERIFY(b.plugConsole());
        QTRY_COMPARE(DialogView(dialog).status->text(), dialog.errorText());
        // Starting over goes back to step 0 and also drops the stored error, so it can't reappear
        // there.
        DialogView(dialog).back->click();
        QCOMPARE(dialog.step(), 0);
        QVERIFY(dialog.errorText().isEmpty());
    }

    void angleText_onlyWhileTheFrontIsLifted()
    {
        ReceiverBench b;
        MotionCalibrationDialog dialog(b.rig.controller.get());
        CarPoseWidget *car = DialogView(dialog).car;
        // A fixed size puts the probed area inside the widget: the centre is 240, so columns 302
        // to 339 are read.
        car->resize(480, 130);
        // Covers every step, so the text has to be missing at 0, 1, 3 and 4 as well as present at
        // 2.
        for (int step = 0; step <= 4; ++step) {
            dialog.setStep(step);
            QCOMPARE(paintsAngleText(car), step == 2);
        }
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it, in
// this same file.
CADREL_TEST_MAIN(TestMotionCalibrationDialog)
#include "tst_motioncalibrationdialog.moc"
