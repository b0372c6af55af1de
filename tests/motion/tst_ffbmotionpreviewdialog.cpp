/*
 * Drives the motion preview window against a scripted controller rig and checks what it shows:
 * wheel angle, force text, rig tilt, bar levels and status line. Input goes in through the
 * force-feedback signal, the telemetry sender or a scripted device, and the preview picks it up on
 * its next tick. Where exact numbers matter, the tick timer is stopped and tick() is called by
 * hand, so the result depends on the number of steps and not on elapsed time. Other cases cover
 * lifetime: what opening and closing the preview does to the sender, and what happens when the
 * controller goes first.
 */
#include "testmain.h"

#include "../core/controllerrig.h"
#include "freeport.h"
#include "../core/warningcapture.h"

#include "core/wheelforcefeedback.h"
#include "motion/ffbmotionpreviewdialog.h"
#include "motion/motiontelemetrysender.h"
#include "motion/previewactuators.h"
#include "motion/previewrig3d.h"
#include "motion/previewwheel.h"

#include "cadrelui/theme/tokens.h"

#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

using rigvane::FfbMotionPreviewDialog;
using rigvane::MotionTelemetrySender;

namespace {

// Looks at the sender's first child timer, as the sender is asked nothing directly; no timer at
// all counts as not ticking.
bool senderTicking(MotionTelemetrySender *sender)
{
    const QTimer *timer = sender->findChild<QTimer *>();
    return timer && timer->isActive();
}

// Road feel passes to the wheel unchanged: full strength, no minimum force.
void plainForce(rigvane::RigvaneController &controller, float centering)
{
    // With these values a level of 0.3 arrives as 30% at the wheel, so the expected texts and
    // angles follow from the level and the centering alone.
    controller.setFfbStrength(1.0f);
    controller.setFfbMinForce(0.0f);
    controller.setFfbCentering(centering);
}

} // namespace

class TestFfbMotionPreviewDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. Removing the stored telemetry
    // settings keeps a target or an enabled output from leaking into the next case.
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        QSettings().remove(QStringLiteral("motionTelemetry"));
    }

    void open_holdsTheFiltersRunningWithoutSending()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        sender->setTarget(QStringLiteral("127.0.0.1"), cadreltest::freeUdpPort());
        QVERIFY(!senderTicking(sender));
        {
            // The inner scope is the preview's lifetime: its constructor starts the sender's timer
            // and its destructor has to stop it again.
            FfbMotionPreviewDialog preview(rig.controller.get());
            QVERIFY(senderTicking(sender));
            sender->updateGForces(1.0f, 0.0f, 0.0f);
            // The sender's own timer smooths the value in; nothing goes out meanwhile.
            QTRY_VERIFY(sender->previewSnapshot().lonG > 0.5f);
            QCOMPARE(sender->packetsSent(), qint64(0));
        }
        QVERIFY(!senderTicking(sender));
        QCOMPARE(sender->packetsSent(), qint64(0));
    }

    // With output on, closing the preview leaves the stream alone.
    void close_withOutputOn_keepsStreaming()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        sender->setTarget(QStringLiteral("127.0.0.1"), cadreltest::freeUdpPort());
        sender->setEnabled(true);
        // Opened and closed in one line. The timer must survive this, because the enabled output
        // still needs it.
        delete new FfbMotionPreviewDialog(rig.controller.get());
        QVERIFY(senderTicking(sender));
        sender->setEnabled(false);
        // Stopping now also shows that the closed preview left no hold of its own behind.
        QVERIFY(!senderTicking(sender));
    }

    void handsOffWheel_settlesWhereTheForceHoldsIt_data()
    {
        QTest::addColumn<float>("centering");
        QTest::addColumn<float>("settled");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("note");
        // The same push of 0.3 turns the wheel further when less centering works against it: 108°
        // at half, 360° at none. The longer way gets 60 ticks instead of 30.
        QTest::newRow("centering 0.5") << 0.5f << 108.0f << 30 << "Strength 100%, Centering 50%";
        // A spring of no strength still holds the simulated wheel: it is never divided by 0.
        QTest::newRow("centering 0") << 0.0f << 360.0f << 60 << "Strength 100%, Centering 0%";
    }

    void handsOffWheel_settlesWhereTheForceHoldsIt()
    {
        QFETCH(float, centering);
        QFETCH(float, settled);
        QFETCH(int, ticks);
        QFETCH(QString, note);
        cadreltest::ControllerRig rig;
        plainForce(*rig.controller, centering);
        FfbMotionPreviewDialog preview(rig.controller.get());
        preview.tickTimer()->stop();
        // Sent once; the level stays in force for all the ticks below.
        emit rig.controller->wheelForceFeedback()->ffbLevelReceived(0.3f);
        // The highest angle on the way, needed because the final angle cannot show an overshoot.
        // For a rest at 108° it has to lie above 108 and below 110.16.
        float peak = 0.0f;
        for (int i = 0; i < ticks; ++i) {
            preview.tick();
            peak = std::max(peak, preview.wheel()->angle());
        }
        QVERIFY2(qAbs(preview.wheel()->angle() - settled) < 1.0f,
                 qPrintable(QString::number(preview.wheel()->angle())));
        // It swings slightly past and comes back.
        QVERIFY2(peak > settled && peak < settled * 1.02f, qPrintable(QString::number(peak)));
        // The 3D rig and the flat wheel must show the same angle, so this compares them directly
        // and not each with the expected value.
        QCOMPARE(preview.rig()->wheelAngle(), preview.wheel()->angle());
        QVERIFY(preview.noteLabel()->text().startsWith(
            QStringLiteral("No force-feedback wheel (a gamepad has none)")));
        QVERIFY(preview.noteLabel()->text().endsWith(QStringLiteral("(%1).").arg(note)));
        QVERIFY(!preview.wheel()->isLive());
    }

    void forceFeedbackWheel_followsTheSteering()
    {
        cadreltest::WarningCapture warnings; // the wheel reports its effect set-up as warnings
        cadreltest::ControllerRig rig;
        rigvane::ScriptedInputBackend::Device wheel;
        wheel.instanceName = QStringLiteral("Bench DD Base");
        wheel.productName = wheel.instanceName;
        // The backend finds a device by its instance GUID, so setState() below has to use the one
        // given here.
        wheel.instanceGuid = QUuid::createUuid();
        wheel.productGuid = QUuid::createUuid();
        wheel.axes = 8;
        wheel.buttons = 16;
        wheel.forceFeedback = true;
        rig.backend.addDevice(wheel);
        rigvane::RawJoystickState state;
        state.x = cadreltest::ControllerRig::raw(0.5f);
        state.y = state.rx = state.ry = state.rz = cadreltest::ControllerRig::raw(0.0f);
        rig.backend.setState(wheel.instanceGuid, state);
        // The rig's own three devices come first.
        rigvane::InputDevice *slot = rig.controller->wheelBaseDevice();
        // Index 3 is therefore the wheel added above, counting from 0.
        QVERIFY(slot->ensureDirectInput() && slot->open(3));
        rig.settle();
        QVERIFY(rig.controller->wheelBaseHasForceFeedback());

        FfbMotionPreviewDialog preview(rig.controller.get());
        preview.tickTimer()->stop();
        // A force is present on purpose: with a real wheel the angle must come from the steering
        // and not from this push.
        emit rig.controller->wheelForceFeedback()->ffbLevelReceived(0.3f);
        preview.tick();
        // Without this check the next comparison would also pass with both sides at 0.
        QVERIFY(rig.controller->steering() != 0.0f);
        // Full steering is 450° to one side, so a steering of 0.5 would draw 225°.
        QCOMPARE(preview.wheel()->angle(), rig.controller->steering() * 450.0f);
        QCOMPARE(preview.noteLabel()->text(),
                 QStringLiteral("Your wheel: turns as you steer. FFB is off (Force feedback → Enable)."));
        QVERIFY(rig.controller->enableWheelFfb());
        // The note is compared after another tick, which lets the preview take in the new state.
        preview.tick();
        QCOMPARE(preview.noteLabel()->text(),
                 QStringLiteral("Your wheel: turns as you steer. FFB is on."));
        rig.controller->disableWheelFfb();
    }

    void forceLabel_showsLevelAndWheelForce_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("arc");
        // 0.4% rounds to 0, and then neither a sign nor an arc may appear.
        QTest::newRow("below the sign") << 0.004f << "Force 0% → at the wheel 0%\nG-force frames 0/s"
                                        << false;
        QTest::newRow("pushing right") << 0.3f << "Force +30% → at the wheel 30%\nG-force frames 0/s"
                                       << true;
        QTest::newRow("pushing left") << -0.3f << "Force -30% → at the wheel -30%\nG-force frames 0/s"
                                      << true;
        // 0.125 is exact in binary, so this is a true half: 12.5 has to become 13, where rounding
        // to even would give 12.
        QTest::newRow("half rounds away") << 0.125f
                                          << "Force +13% → at the wheel 13%\nG-force frames 0/s"
                                          << true;
    }

    void forceLabel_showsLevelAndWheelForce()
    {
        QFETCH(float, level);
        QFETCH(QString, text);
        QFETCH(bool, arc);
        cadreltest::ControllerRig rig;
        plainForce(*rig.controller, 0.5f);
        FfbMotionPreviewDialog preview(rig.controller.get());
        preview.tickTimer()->stop();
        emit rig.controller->wheelForceFeedback()->ffbLevelReceived(level);
        preview.tick();
        // The frame rate reads 0/s in each row because no G-forces are fed in.
        QCOMPARE(preview.forceLabel()->text(), text);
        QCOMPARE(preview.wheel()->drawsForceArc(), arc);
        // Only the text is rounded; the wheel keeps the level as it came.
        QCOMPARE(preview.wheel()->level(), level);
    }

    void pitchAndAcceleration_tiltTheRigNoseUp()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        FfbMotionPreviewDialog preview(rig.controller.get());
        preview.tickTimer()->stop();
        sender->updateAttitude(3.0f, 0.0f, 0.0f);
        sender->updateGForces(2.0f, 0.0f, 0.0f);
        // Calling sendPacket() by hand replaces the sender's timer. The smoothed values need not
        // reach their targets exactly, since anything asking for 10° or more ends at the same
        // limit.
        for (int i = 0; i < 40; ++i)
            sender->sendPacket();
        preview.tick();
        // 2 g × 6 + 3° asks for 15°, held at 10.
        QCOMPARE(preview.rig()->pitchCue(), 10.0f);
        QCOMPARE(preview.rig()->rollCue(), 0.0f);
        // The full tilt drives the first two actuators to one end and the last two to the other.
        // On the bars, 1 reads as 100 and -1 as 0.
        QCOMPARE(preview.rig()->commands(), (std::array<float, 4>{1.0f, 1.0f, -1.0f, -1.0f}));
        QVERIFY(preview.rig()->isLive());
        const rigvane::PreviewActuators *bars = preview.actuators();
        QCOMPARE(QList<int>({bars->percent(0), bars->percent(1), bars->percent(2), bars->percent(3)}),
                 QList<int>({100, 100, 0, 0}));
        // Both ends of travel are marked, so the bars at 0 are red as well as those at 100.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(bars->fillColor(i), cadrel::Tokens::red);
        // Going through a document drops the markup, so the check covers the words and not the
        // colours or tags around them.
        QTextDocument status;
        status.setHtml(preview.statusLabel()->text());
        QCOMPARE(status.toPlainText().simplified(),
                 QStringLiteral("● Attitude live ● G-forces live ● Rig stream off (preview only)"));
    }

    void statusLine_showsAMarkupHostLiterally()
    {
        cadreltest::ControllerRig rig;
        MotionTelemetrySender *sender = rig.controller->motionTelemetrySender();
        sender->setTarget(QStringLiteral("<b>x</b>"), cadreltest::freeUdpPort());
        sender->setEnabled(true);
        FfbMotionPreviewDialog preview(rig.controller.get());
        preview.tickTimer()->stop();
        preview.tick();
        // This is what gives the test its point: in a rich text label an unescaped host would turn
        // into a bold x and its tags would be gone from the plain text.
        QCOMPARE(preview.statusLabel()->textFormat(), Qt::RichText);
        QTextDocument status;
        status.setHtml(preview.statusLabel()->text());
        QVERIFY2(status.toPlainText().endsWith(
                     QStringLiteral("Rig stream on → <b>x</b>:%1").arg(sender->port())),
                 qPrintable(status.toPlainText()));
        // No attitude was fed in, so an enabled stream alone must not make it count as live.
        QVERIFY(status.toPlainText().contains(QStringLiteral("Attitude no data")));
        sender->setEnabled(false);
    }

    void controllerGone_closesThePreview()
    {
        cadreltest::ControllerRig rig;
        QPointer<FfbMotionPreviewDialog> preview = new FfbMotionPreviewDialog(rig.controller.get());
        // Turns closing into deletion, which the QPointer then shows by becoming null.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();
        rig.controller.reset();
        // Checked before the event loop runs again: the timer must already be stopped, or a tick
        // could reach the destroyed controller.
        QVERIFY(!preview->tickTimer()->isActive());
        // The deletion is deferred, so this has to wait with the event loop running.
        QTRY_VERIFY(!preview);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
CADREL_TEST_MAIN(TestFfbMotionPreviewDialog)
#include "tst_ffbmotionpreviewdialog.moc"
