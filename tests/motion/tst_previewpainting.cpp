/*
 * Checks the text, colours and geometry behind the motion preview widgets, mostly by feeding state
 * to widgets that are never shown and reading back what they would display. QtTest runs each
 * function ending in _data first and then repeats its namesake once per row, with QFETCH picking
 * up the columns by name. The remaining tests build their own widget, push values through setState
 * and compare the getters. Only the rig tests about size and pictures go through grab(), which
 * renders the widget off screen.
 */
#include "testmain.h"

#include "motion/previewactuators.h"
#include "motion/previewgball.h"
#include "motion/previewheading.h"
#include "motion/previewpainting.h"
#include "motion/previewrig3d.h"
#include "motion/previewwheel.h"

#include "cadrelui/theme/tokens.h"

#include <QImage>

#include <array>

using rigvane::PreviewRig3D;
using Commands = std::array<float, 4>;

// QVariant must know this type for addColumn and QFETCH to carry it. The alias also keeps the
// comma of the array type out of the macros' arguments.
Q_DECLARE_METATYPE(Commands)

class TestPreviewPainting : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before each test function and again before each data row, so the warning
    // check is set up afresh for all of them.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void signedNumber_writesTheSignOnlyWhereItMeansSomething_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        QTest::newRow("tiny positive") << 0.04f << 0 << "" << "0";
        // The plus depends on the unrounded value: 0.04 gets none, while 0.06 gets one although
        // both print as 0.
        QTest::newRow("small positive") << 0.06f << 0 << "" << "+0";
        QTest::newRow("tiny negative keeps its minus") << -0.04f << 0 << "" << "-0";
        QTest::newRow("small negative") << -0.06f << 0 << "" << "-0";
        QTest::newRow("negative one decimal") << -2.5f << 1 << "°" << "-2.5°";
        QTest::newRow("half up rounds away") << 2.5f << 0 << "" << "+3";
        QTest::newRow("half down rounds away") << -2.5f << 0 << "%" << "-3%";
        // A minus is kept whatever the size of the number. The plus limit does not shrink with
        // more decimals, so 0.03 in the next row stays bare even though its digits are visible.
        QTest::newRow("hundredths keep their minus") << -0.03f << 2 << "" << "-0.03";
        QTest::newRow("hundredths without plus") << 0.03f << 2 << "" << "0.03";
        QTest::newRow("pitch") << 7.25f << 1 << "°" << "+7.3°";
        QTest::newRow("zero") << 0.0f << 1 << "°" << "0.0°";
    }

    void signedNumber_writesTheSignOnlyWhereItMeansSomething()
    {
        QFETCH(float, x);
        QFETCH(int, decimals);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        QCOMPARE(rigvane::signedNumber(x, decimals, suffix), text);
    }

    void mixColor_clampsAndIsOpaque_data()
    {
        QTest::addColumn<float>("t");
        QTest::addColumn<QColor>("mixed");
        QTest::newRow("below 0 is a") << -0.5f << QColor(0, 100, 200);
        QTest::newRow("0 is a") << 0.0f << QColor(0, 100, 200);
        // Each channel is interpolated on its own: 0 to 200 gives 100, 100 to 200 gives 150, and
        // 200 to 0 gives 100.
        QTest::newRow("half") << 0.5f << QColor(100, 150, 100);
        QTest::newRow("1 is b") << 1.0f << QColor(200, 200, 0);
        QTest::newRow("above 1 is b") << 3.0f << QColor(200, 200, 0);
    }

    void mixColor_clampsAndIsOpaque()
    {
        QFETCH(float, t);
        QFETCH(QColor, mixed);
        // The first colour has alpha 40 so that the check for 255 proves the input alpha is
        // dropped, even at t = 0.
        const QColor got = rigvane::mixColor(QColor(0, 100, 200, 40), QColor(200, 200, 0), t);
        QCOMPARE(got.rgb(), mixed.rgb());
        QCOMPARE(got.alpha(), 255);
    }

    void wheelValue_roundsTheAngleWithItsSide_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<QString>("text");
        // The centred range is decided before rounding: 0.9 would round to 1°, yet it reads as
        // centred, while exactly 1.0 already names a side.
        QTest::newRow("nearly straight") << 0.9f << "centred";
        QTest::newRow("nearly straight left") << -0.9f << "centred";
        QTest::newRow("one degree") << 1.0f << "1° right";
        QTest::newRow("left") << -35.6f << "36° left";
        QTest::newRow("right") << 35.4f << "35° right";
        QTest::newRow("half away") << 12.5f << "13° right";
    }

    void wheelValue_roundsTheAngleWithItsSide()
    {
        QFETCH(float, angle);
        QFETCH(QString, text);
        QCOMPARE(rigvane::PreviewWheel::valueText(angle), text);
    }

    void headingAndBall_values()
    {
        rigvane::PreviewHeading heading;
        heading.setState(0.04f, true);
        QCOMPARE(heading.valueText(), QStringLiteral("0°"));
        heading.setState(0.06f, true);
        QCOMPARE(heading.valueText(), QStringLiteral("+0°"));
        heading.setState(-120.4f, true);
        QCOMPARE(heading.valueText(), QStringLiteral("-120°"));
        // The angle is the same as before; the false flag alone replaces the number with the text.
        heading.setState(-120.4f, false);
        QCOMPARE(heading.valueText(), QStringLiteral("no data"));

        rigvane::PreviewGBall ball;
        ball.setState(0.3f, -0.4f, 0.0f, true);
        // The value is the length of the combined vector: the square root of 0.09 + 0.16 is 0.5.
        QCOMPARE(ball.valueText(), QStringLiteral("0.50 g"));
        // A positive lateral g pushes the driver left, braking pushes him forward (up).
        QVERIFY(qAbs(ball.ballOffset().x() + 0.2) < 1e-6);
        // Offsets are fractions of a 1.5 g full scale, with y growing downwards as on screen: 0.3
        // / 1.5 gives 0.2 and 0.4 / 1.5 about 0.267.
        QVERIFY(qAbs(ball.ballOffset().y() + 0.4 / 1.5) < 1e-6);
        ball.setState(3.0f, 4.0f, 0.0f, false);
        QCOMPARE(ball.valueText(), QStringLiteral("no data"));
        // The offset still follows the inputs without live data. Each axis is limited separately:
        // -3 / 1.5 = -2 becomes -1 and 4 / 1.5 = 2.67 becomes 1, so the ball can reach a corner.
        QCOMPARE(ball.ballOffset(), QPointF(-1.0, 1.0));
    }

    // A view as wide as its header asks for shows the whole caption beside either value;
    // a narrower one elides it visibly.
    void header_captionWholeAtItsOwnWidth_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::newRow("g-ball, no data") << QStringLiteral("Push you feel") << QStringLiteral("no data");
        QTest::newRow("g-ball, widest value") << QStringLiteral("Push you feel") << QStringLiteral("9.99 g");
        QTest::newRow("heading") << QStringLiteral("Heading") << QStringLiteral("-120°");
        QTest::newRow("rig") << QStringLiteral("3DOF rig") << QStringLiteral("no data");
    }
    void header_captionWholeAtItsOwnWidth()
    {
        QFETCH(QString, caption);
        QFETCH(QString, value);
        const int width = rigvane::previewHeaderWidth(caption, value);
        QCOMPARE(rigvane::previewCaptionText(caption, value, width), caption);
        // Twenty pixels less than the requested width must cost the caption its end, since the
        // value keeps its room.
        const QString narrow = rigvane::previewCaptionText(caption, value, width - 20);
        QVERIFY2(narrow.endsWith(QStringLiteral("…")), qPrintable(narrow));
    }

    void rigPose_followsTheActuatorHeights_data()
    {
        QTest::addColumn<Commands>("commands");
        QTest::addColumn<float>("heave");
        QTest::addColumn<float>("pitch");
        QTest::addColumn<float>("roll");
        QTest::newRow("at rest") << Commands{0, 0, 0, 0} << 0.75f << 0.0f << 0.0f;
        // Commands 0 and 1 are the front pair, 2 and 3 the rear. Two go up by as much as the
        // others go down, so the mean height stays at 0.75.
        QTest::newRow("nose up") << Commands{1, 1, -1, -1} << 0.75f << 0.2355f << 0.0f;
        // Commands 0 and 2 are the left side, and raising it gives a positive roll.
        QTest::newRow("left up") << Commands{1, -1, 1, -1} << 0.75f << 0.0f << 0.2915f;
        // A full command adds 0.3 to the resting height, hence 0.75 + 0.3 = 1.05 with no tilt.
        QTest::newRow("all up") << Commands{1, 1, 1, 1} << 1.05f << 0.0f << 0.0f;
    }

    void rigPose_followsTheActuatorHeights()
    {
        QFETCH(Commands, commands);
        QFETCH(float, heave);
        QFETCH(float, pitch);
        QFETCH(float, roll);
        const PreviewRig3D::Pose pose = PreviewRig3D::poseFor(commands);
        QVERIFY(qAbs(pose.heave - heave) < 1e-4f);
        // The angles are in radians and the table holds them to four decimals, so their tolerance
        // is wider than the one for heave.
        QVERIFY2(qAbs(pose.pitch - pitch) < 1e-3f, qPrintable(QString::number(pose.pitch)));
        QVERIFY2(qAbs(pose.roll - roll) < 1e-3f, qPrintable(QString::number(pose.roll)));
    }

    void rig_scaleAndOriginFollowTheSize()
    {
        PreviewRig3D rig;
        // This is the starting value, before any size has been applied.
        QCOMPARE(rig.scale(), 60.0f);
        rig.resize(380, 300);
        // A hidden widget gets its resize event late; grab() delivers it and paints, so the scale
        // and origin are current afterwards.
        rig.grab();
        // The smaller of two fits wins: (300 - 40) / 3.3 = 78.79 by height against 380 / 4.2 =
        // 90.48 by width.
        QVERIFY(qAbs(rig.scale() - 260.0f / 3.3f) < 0.01f);
        QVERIFY(qAbs(rig.scale() - 78.79f) < 0.01f);
        QCOMPARE(rig.origin(), QPointF(190, 210));
        // A wide view is limited by its height, a tall one by its width.
        rig.resize(1000, 300);
        rig.grab();
        QVERIFY(qAbs(rig.scale() - 260.0f / 3.3f) < 0.01f);
        rig.resize(300, 1000);
        rig.grab();
        QVERIFY(qAbs(rig.scale() - 300.0f / 4.2f) < 0.01f);
    }

    void rig_withoutLiveData_drawsDisabledWhateverTheCommands()
    {
        PreviewRig3D rig;
        // Commands that would be red when live are used on purpose, so a colour leaking through
        // would show.
        rig.setState({1.0f, 0.95f, 0.5f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, false);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rig.actuatorColor(i), cadrel::Tokens::disabled);
        QCOMPARE(rig.frameColor(), cadrel::Tokens::disabled);
        QCOMPARE(rig.deckColor(), cadrel::Tokens::line);

        // The second command is now negative: the warning colour goes by magnitude, so -0.95 is as
        // red as 1.0.
        rig.setState({1.0f, -0.95f, 0.5f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, true);
        QCOMPARE(rig.actuatorColor(0), cadrel::Tokens::red);
        QCOMPARE(rig.actuatorColor(1), cadrel::Tokens::red);
        // Below the red range the magnitude is the mixing factor, so 0.5 lies halfway and 0.0 in
        // the next check is plain faint.
        QCOMPARE(rig.actuatorColor(2), rigvane::mixColor(cadrel::Tokens::faint, cadrel::Tokens::accent, 0.5f));
        QCOMPARE(rig.actuatorColor(3), cadrel::Tokens::faint);
        QCOMPARE(rig.frameColor(), cadrel::Tokens::inverse);
        QCOMPARE(rig.deckColor(), cadrel::Tokens::faint);
    }

    void rig_valueLine()
    {
        PreviewRig3D rig;
        // The last three numbers are pitch, roll and heave. Heave is a fraction shown as a
        // percentage, so 0.5 reads +50%, and the tiny negative roll keeps its minus.
        rig.setState({}, 0.0f, 4.26f, -0.04f, 0.5f, true);
        QCOMPARE(rig.valueText(), QStringLiteral("Pitch +4.3°  Roll -0.0°  Heave +50%"));
    }

    void actuatorBars_fillFromEmptyToFull()
    {
        rigvane::PreviewActuators bars;
        // Commands from -1 to 1 map to 0 to 100 percent, so 0.5 gives (0.5 + 1) / 2 = 75%. The 2.0
        // would give 150 and is held at 100.
        bars.setState({-1.0f, 0.0f, 0.5f, 2.0f}, true);
        QCOMPARE(bars.percent(0), 0);
        QCOMPARE(bars.percent(1), 50);
        QCOMPARE(bars.percent(2), 75);
        QCOMPARE(bars.percent(3), 100);
        QCOMPARE(bars.fillColor(0), cadrel::Tokens::red);
        QCOMPARE(bars.fillColor(1), cadrel::Tokens::accent);
        // Only the flag changes here, so the red of the first bar must give way to the disabled
        // colour.
        bars.setState({-1.0f, 0.0f, 0.5f, 2.0f}, false);
        QCOMPARE(bars.fillColor(0), cadrel::Tokens::disabled);
    }

    // The rig's wheel, marker and platform move on the picture when the commands change.
    void rig_picturesDifferWithThePose()
    {
        PreviewRig3D rig;
        rig.resize(380, 300);
        rig.setState({}, 0.0f, 0.0f, 0.0f, 0.0f, true);
        const QImage rest = rig.grab().toImage();
        // Size and live flag stay as they were, so neither the image dimensions nor the disabled
        // colours can account for a difference.
        rig.setState({1, 1, -1, -1}, 90.0f, 10.0f, 0.0f, 0.0f, true);
        const QImage tilted = rig.grab().toImage();
        QVERIFY(rest != tilted);
    }
};

// Q_OBJECT is used inside a source file, so moc's output has to be included below, after the class
// definition; without it the meta-object code would be undefined at link time.
CADREL_TEST_MAIN(TestPreviewPainting)
#include "tst_previewpainting.moc"
