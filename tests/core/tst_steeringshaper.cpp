/*
 * Checks the arithmetic that turns a wheel position into a channel value, a scaled steering value
 * and an angle in degrees. Both data-driven tests build their settings with endPoints, optionally
 * with an off-centre input calibration, and pass them to the static functions of SteeringShaper.
 * The channel rows cover end points, inversion and clamping; the angle rows cover how a chosen
 * steering angle narrows the wheel's rotation.
 */
#include "core/steeringshaper.h"
#include "profiles/axissettings.h"
#include "testmain.h"

#include <QObject>

#include <cmath>

using rigvane::AxisSettings;
using rigvane::SteeringShaper;

namespace {

// The three calibration inputs are set only when `calibrated` is true; otherwise the axis keeps
// its defaults.
AxisSettings endPoints(int left, int center, int right, bool inverted, bool calibrated)
{
    AxisSettings s;
    s.steeringLeft = left;
    s.steeringCenter = center;
    s.steeringRight = right;
    rigvane::AxisConfig &axis = s.axes[AxisSettings::Steering];
    axis.inverted = inverted;
    if (calibrated) {
        // A wheel that reads -0.5 .. 0.5 around a centre of 0.1.
        axis.useCalibration = true;
        // The sides are unequal on purpose: 0.6 of travel to the left and 0.4 to the right, so
        // each side has to be scaled by its own length.
        axis.inputMin = -0.5f;
        axis.inputCenter = 0.1f;
        axis.inputMax = 0.5f;
    }
    return s;
}

} // namespace

class TestSteeringShaper : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void toChannel_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("center");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<bool>("calibrated");
        QTest::addColumn<float>("steering");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("reversed");

        // With 0, 1024 and 2047 the results lie on one straight line from 0 to 2047: centred is
        // 1023.5, cut to 1023, and half right is 1535.25, cut to 1535. The centre of 1024 is not
        // hit here.
        QTest::newRow("full range, centred") << 0 << 1024 << 2047 << false << false << 0.0f << 1023 << false;
        QTest::newRow("full range, full right") << 0 << 1024 << 2047 << false << false << 1.0f << 2047 << false;
        QTest::newRow("full range, full left") << 0 << 1024 << 2047 << false << false << -1.0f << 0 << false;
        QTest::newRow("full range, half right") << 0 << 1024 << 2047 << false << false << 0.5f << 1535 << false;
        QTest::newRow("full range, inverted") << 0 << 1024 << 2047 << true << false << 1.0f << 0 << true;
        QTest::newRow("end points, centred") << 50 << 1010 << 1990 << false << false << 0.0f << 1010 << false;
        QTest::newRow("end points, full left") << 50 << 1010 << 1990 << false << false << -1.0f << 50 << false;
        // Each side runs from the centre to its own end: 1010 + 0.5 × (1990 - 1010) = 1500.
        QTest::newRow("end points, half right") << 50 << 1010 << 1990 << false << false << 0.5f << 1500 << false;
        QTest::newRow("end points, inverted") << 50 << 1010 << 1990 << true << false << 1.0f << 50 << true;
        // Input past full lock is held at the end point, so the channel never leaves the
        // configured range.
        QTest::newRow("end points, beyond full lock") << 50 << 1010 << 1990 << false << false << 1.4f << 1990 << false;
        // With left above right, full right gives the lower value and the channel counts as
        // reversed without the inverted flag.
        QTest::newRow("end points swapped") << 2000 << 1024 << 40 << false << false << 1.0f << 40 << true;
        QTest::newRow("calibrated, at its centre") << 50 << 1010 << 1990 << false << true << 0.1f << 1010 << false;
        // (-0.2 - 0.1) / 0.6 = -0.5, and 1010 - 0.5 × (1010 - 50) = 530.
        QTest::newRow("calibrated, half its left travel") << 50 << 1010 << 1990 << false << true << -0.2f << 530 << false;
        QTest::newRow("calibrated, past its right end") << 50 << 1010 << 1990 << false << true << 1.0f << 1990 << false;
    }

    void toChannel()
    {
        QFETCH(int, left);
        QFETCH(int, center);
        QFETCH(int, right);
        QFETCH(bool, inverted);
        QFETCH(bool, calibrated);
        QFETCH(float, steering);
        QFETCH(int, channel);
        QFETCH(bool, reversed);
        const AxisSettings s = endPoints(left, center, right, inverted, calibrated);
        QCOMPARE(SteeringShaper::toChannel(steering, s), channel);
        QCOMPARE(SteeringShaper::isChannelReversed(s), reversed);
    }

    void toChannel_flatCalibrationGivesTheCentre()
    {
        AxisSettings s = endPoints(50, 1010, 1990, false, true);
        // Minimum and centre are now equal, so the left side has a length of zero to divide by.
        // Input on that side has to give the centre, while the right side still reaches its end.
        s.axes[AxisSettings::Steering].inputMin = 0.1f;   // no travel left of centre
        QCOMPARE(SteeringShaper::toChannel(-0.4f, s), 1010);
        QCOMPARE(SteeringShaper::toChannel(0.5f, s), 1990);
    }

    void scaledAndAngle_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("applied");   // 0: the wheel applied no rotation itself
        QTest::addColumn<bool>("calibrated");
        QTest::addColumn<float>("wheel");
        QTest::addColumn<float>("scaled");
        QTest::addColumn<float>("degrees");

        QTest::newRow("no steering angle") << 900 << 0 << 0 << false << 0.25f << 0.25f << 112.5f;
        // 900 / 450 = 2, so 0.25 becomes 0.5. The angle stays 0.25 × 450 = 112.5 because it
        // describes the real wheel, not the scaled value.
        QTest::newRow("half the rotation doubles") << 900 << 450 << 0 << false << 0.25f << 0.5f << 112.5f;
        // A steering angle wider than the rotation would give a factor below 1; the value is
        // passed on unscaled instead.
        QTest::newRow("angle beyond the rotation") << 900 << 1080 << 0 << false << 0.25f << 0.25f << 112.5f;
        // Scaling starts from the calibrated centre: 0.1 + (0.3 - 0.1) × 2 = 0.5. The angle is
        // measured from zero, 0.3 × 450 = 135.
        QTest::newRow("around the calibrated centre") << 900 << 450 << 0 << true << 0.3f << 0.5f << 135.0f;
        // An applied rotation replaces the configured 900 in both results: 540 / 270 = 2 doubles
        // the value, and 0.25 × 270 = 67.5 degrees.
        QTest::newRow("rotation applied by the wheel") << 900 << 270 << 540 << false << 0.25f << 0.5f << 67.5f;
        QTest::newRow("applied rotation already narrow") << 900 << 600 << 540 << false << 0.25f << 0.25f << 67.5f;
    }

    void scaledAndAngle()
    {
        QFETCH(int, rotation);
        QFETCH(int, angle);
        QFETCH(int, applied);
        QFETCH(bool, calibrated);
        QFETCH(float, wheel);
        QFETCH(float, scaled);
        QFETCH(float, degrees);
        AxisSettings s = endPoints(0, 1024, 2047, false, calibrated);
        s.wheelRotationDeg = rotation;
        s.steeringAngleDeg = angle;
        // 0.1 and 0.3 have no exact float form, so the scaled value is compared with a tolerance.
        QVERIFY(std::fabs(SteeringShaper::scaled(wheel, s, applied) - scaled) < 1e-5f);
        QCOMPARE(SteeringShaper::wheelAngleDeg(wheel, s, applied), degrees);
    }
};

CADREL_TEST_GUILESS_MAIN(TestSteeringShaper)
#include "tst_steeringshaper.moc"
