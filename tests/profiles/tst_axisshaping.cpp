/*
 * Pins down the numbers that come out of the axis shaping and of the five-point curve. Rows for
 * apply() give a configuration, a raw reading and whether the axis is centred or a pedal; together
 * they cover clamping, deadzone, curves, expo, output range and calibration. A second set calls
 * the calibration step alone, where results are not yet clamped, and a third evaluates the curve.
 * Many rows use settings that would lead to a division by zero, an infinity or NaN, and require a
 * finite result, mostly rest. Comparisons allow a small absolute error, since the work is done in
 * float.
 */
#include "profiles/axisconfig.h"
#include "profiles/helicurve.h"

#include "testmain.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using rigvane::AxisConfig;
using rigvane::HeliCurve;

// The shaping every analogue input goes through: (settings, raw reading) -> output.
class TestAxisShaping : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void apply_data();
    void apply();
    void applyCalibration_data();
    void applyCalibration();
    void evaluateCurve5_data();
    void evaluateCurve5();
};

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a default configuration and applies the edit, so each row shows just the fields that
// matter to it.
AxisConfig config(const std::function<void(AxisConfig &)> &edit = {})
{
    AxisConfig c;
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call. The test lets config() without arguments mean plain defaults.
    if (edit)
        edit(c);
    return c;
}

bool near(float a, float b)
{
    // A NaN makes this comparison false, so a NaN result fails its row instead of slipping
    // through. Two equal infinities fail too, because their difference is NaN; expected values
    // must be finite.
    return std::fabs(a - b) <= 1e-5f;
}

} // namespace

void TestAxisShaping::apply_data()
{
    QTest::addColumn<AxisConfig>("axis");
    QTest::addColumn<float>("raw");
    QTest::addColumn<bool>("bipolar");
    QTest::addColumn<float>("expected");

    // Defaults: bipolar passes the reading through, clamped.
    QTest::newRow("bipolar default passes through") << config() << 0.3f << true << 0.3f;
    QTest::newRow("bipolar default negative") << config() << -0.7f << true << -0.7f;
    QTest::newRow("bipolar default clamps high") << config() << 1.5f << true << 1.0f;
    QTest::newRow("bipolar default clamps low") << config() << -2.0f << true << -1.0f;

    // Unipolar: every pedal has a 2 % rest band even with no deadzone.
    QTest::newRow("unipolar released") << config() << -1.0f << false << 0.0f;
    // The reading -1..1 is first moved to 0..1, so 0 becomes 0.5. Taking off the 0.02 rest band
    // and stretching the remainder back gives (0.5 - 0.02) / 0.98.
    QTest::newRow("unipolar half") << config() << 0.0f << false << 0.48f / 0.98f;
    QTest::newRow("unipolar full") << config() << 1.0f << false << 1.0f;
    // -0.97 becomes 0.015 on the 0..1 scale, which lies below the 0.02 band.
    QTest::newRow("unipolar inside rest band") << config() << -0.97f << false << 0.0f;
    QTest::newRow("unipolar beyond full clamps") << config() << 3.0f << false << 1.0f;
    QTest::newRow("unipolar inverted released") << config([](AxisConfig &c) { c.inverted = true; })
                                                << 1.0f << false << 0.0f;
    QTest::newRow("unipolar inverted pressed") << config([](AxisConfig &c) { c.inverted = true; })
                                               << -1.0f << false << 1.0f;
    QTest::newRow("unipolar output range") << config([](AxisConfig &c) {
        c.minOutput = 0.2f;
        c.maxOutput = 0.6f;
    }) << 1.0f << false << 0.6f;
    // A larger deadzone replaces the rest band and is not added to it: 0.5 becomes 0.75, and (0.75
    // - 0.5) / (1 - 0.5) is 0.5.
    QTest::newRow("unipolar deadzone above the rest band")
        << config([](AxisConfig &c) { c.deadzone = 0.5f; }) << 0.5f << false << 0.5f;
    QTest::newRow("unipolar ignores expo")
        << config([](AxisConfig &c) { c.expo = 1.0f; }) << 0.0f << false << 0.48f / 0.98f;

    // Deadzone on a centred axis.
    const AxisConfig dz = config([](AxisConfig &c) { c.deadzone = 0.1f; });
    QTest::newRow("bipolar inside deadzone") << dz << 0.05f << true << 0.0f;
    QTest::newRow("bipolar at deadzone edge") << dz << 0.1f << true << 0.0f;
    // The deadzone works on the magnitude and the sign is put back afterwards: (0.55 - 0.1) / 0.9
    // is 0.5, hence -0.5. Stretching by 0.9 avoids a jump at the edge and still reaches 1 at full
    // travel.
    QTest::newRow("bipolar past deadzone keeps sign") << dz << -0.55f << true << -0.5f;
    QTest::newRow("bipolar inverted") << config([](AxisConfig &c) { c.inverted = true; }) << 0.4f
                                      << true << -0.4f;

    // Curves.
    const AxisConfig exp2 = config([](AxisConfig &c) { c.curve = 1; });
    // The default exponent is 2, so 0.5 gives 0.25. The curve works on the magnitude; otherwise
    // squaring -0.5 in the next row would lose its sign.
    QTest::newRow("exponential squared") << exp2 << 0.5f << true << 0.25f;
    QTest::newRow("exponential keeps sign") << exp2 << -0.5f << true << -0.25f;
    // The expected number fits ln(1 + x * (e^k - 1)) / k with x = 0.5 and the default exponent k =
    // 2.
    QTest::newRow("logarithmic") << config([](AxisConfig &c) { c.curve = 2; }) << 0.5f << true
                                 << 0.71689041f;
    // The raw value is worked out backwards: 0.25 * 0.98 + 0.02 is 0.265, or -0.47 as a reading,
    // so exactly 0.25 is left after the rest band. The same logarithm with k = 3 then gives
    // 0.58430398.
    QTest::newRow("logarithmic exponent 3 on a pedal")
        << config([](AxisConfig &c) {
               c.curve = 2;
               c.curveExponent = 3.0f;
               c.deadzone = 0.0f;
           })
        << float(0.25 * 0.98 + 0.02) * 2.0f - 1.0f << false << 0.58430398f;
    QTest::newRow("unknown curve is linear") << config([](AxisConfig &c) { c.curve = 9; }) << 0.5f
                                             << true << 0.5f;

    // Expo blends in the cube on centred axes only.
    QTest::newRow("expo half") << config([](AxisConfig &c) { c.expo = 0.5f; }) << 0.5f << true
                               << 0.3125f;
    // Blending in this tiny expo would lower the result by about 0.000019. That is more than the
    // comparison tolerance, so the row really tells "ignored" from "applied".
    QTest::newRow("expo below threshold ignored")
        << config([](AxisConfig &c) { c.expo = 0.00005f; }) << 0.5f << true << 0.5f;

    // Output range on a centred axis is measured on 0..1.
    const AxisConfig range = config([](AxisConfig &c) {
        c.minOutput = 0.25f;
        c.maxOutput = 0.75f;
    });
    QTest::newRow("bipolar range top") << range << 1.0f << true << 0.5f;
    QTest::newRow("bipolar range bottom") << range << -1.0f << true << -0.5f;
    QTest::newRow("bipolar range centre") << range << 0.0f << true << 0.0f;

    // Calibration on a centred axis: each side scaled by its own span.
    const AxisConfig cal = config([](AxisConfig &c) {
        c.useCalibration = true;
        c.inputMin = -0.5f;
        c.inputCenter = 0.1f;
        c.inputMax = 0.9f;
    });
    QTest::newRow("calibrated left side") << cal << -0.2f << true << -0.5f;
    QTest::newRow("calibrated right side") << cal << 0.5f << true << 0.5f;
    QTest::newRow("calibrated beyond end clamps") << cal << 1.0f << true << 1.0f;
    QTest::newRow("calibrated centre rests") << cal << 0.1f << true << 0.0f;

    // Calibration on a pedal: its end points become floor and ceiling, the reading is raw.
    const AxisConfig pedal = config([](AxisConfig &c) {
        c.useCalibration = true;
        c.inputMin = -0.8f;
        c.inputMax = 0.6f;
        c.minOutput = 0.5f; // not used while calibrated
        c.maxOutput = 0.5f;
    });
    QTest::newRow("calibrated pedal at rest") << pedal << -1.0f << false << 0.0f;
    QTest::newRow("calibrated pedal past rest band") << pedal << -0.95f << false << 0.10357143f;
    QTest::newRow("calibrated pedal full") << pedal << 1.0f << false << 0.8f;
    AxisConfig invertedPedal = pedal;
    invertedPedal.inverted = true;
    // Inversion mirrors the ceiling as well: full travel gives 1 - 0.8 = 0.2.
    QTest::newRow("calibrated inverted pedal full") << invertedPedal << -1.0f << false << 0.2f;

    // Values that have no finite result: a resting control must stay at rest.
    QTest::newRow("exponent 0 at pedal rest edge")
        << config([](AxisConfig &c) {
               c.curve = 1;
               c.curveExponent = 0.0f;
           })
        << -0.96f << false << 0.0f;
    QTest::newRow("exponent 0 acts linear")
        << config([](AxisConfig &c) {
               c.curve = 1;
               c.curveExponent = 0.0f;
           })
        << 0.5f << true << 0.5f;
    // Zero to a negative power is infinite, so the centre needs the same protection as the pedal
    // edge.
    QTest::newRow("negative exponent at centre")
        << config([](AxisConfig &c) {
               c.curve = 1;
               c.curveExponent = -1.0f;
           })
        << 0.0f << true << 0.0f;
    QTest::newRow("negative exponent on pedal at rest edge")
        << config([](AxisConfig &c) {
               c.curve = 1;
               c.curveExponent = -2.0f;
           })
        << -0.96f << false << 0.0f;
    // With k = 0 the logarithmic formula becomes 0 / 0, so the input has to pass through
    // unchanged.
    QTest::newRow("logarithmic exponent 0 acts linear")
        << config([](AxisConfig &c) {
               c.curve = 2;
               c.curveExponent = 0.0f;
           })
        << 0.5f << true << 0.5f;
    QTest::newRow("infinite exponent acts linear")
        << config([](AxisConfig &c) {
               c.curve = 1;
               c.curveExponent = kInf;
           })
        << 0.5f << true << 0.5f;
    // e^200 does not fit in a float, and infinity times a zero input is NaN. A centred stick must
    // still give 0.
    QTest::newRow("logarithmic overflowing exponent at rest")
        << config([](AxisConfig &c) {
               c.curve = 2;
               c.curveExponent = 200.0f;
           })
        << 0.0f << true << 0.0f;
    QTest::newRow("deadzone 1 on centred axis at rest")
        << config([](AxisConfig &c) { c.deadzone = 1.0f; }) << 0.0f << true << 0.0f;
    QTest::newRow("deadzone 1 on centred axis half")
        << config([](AxisConfig &c) { c.deadzone = 1.0f; }) << 0.5f << true << 0.0f;
    // Here the stretch would be (1 - 1) / (1 - 1). A fully pressed pedal has to give 1, not NaN.
    QTest::newRow("deadzone 1 on pedal at full is finite")
        << config([](AxisConfig &c) { c.deadzone = 1.0f; }) << 1.0f << false << 1.0f;
    QTest::newRow("deadzone 2 on pedal") << config([](AxisConfig &c) { c.deadzone = 2.0f; })
                                         << 0.9f << false << 0.0f;
    // Subtracting a negative deadzone would add 0.5 to the magnitude and push a centred stick off
    // its rest position.
    QTest::newRow("negative deadzone keeps centre at rest")
        << config([](AxisConfig &c) { c.deadzone = -0.5f; }) << 0.0f << true << 0.0f;
    QTest::newRow("NaN reading on centred axis") << config() << kNaN << true << 0.0f;
    // The result is 0 and not the minimum output of 0.3, so an unreadable pedal counts as
    // released.
    QTest::newRow("NaN reading on pedal") << config([](AxisConfig &c) { c.minOutput = 0.3f; })
                                          << kNaN << false << 0.0f;
    QTest::newRow("infinite calibration centre")
        << config([](AxisConfig &c) {
               c.useCalibration = true;
               c.inputCenter = -kInf;
           })
        << 0.5f << true << 0.0f;
    // The linear part becomes minus infinity and the cubic part plus infinity. Their sum is NaN,
    // which must end up as rest.
    QTest::newRow("infinite expo") << config([](AxisConfig &c) { c.expo = kInf; }) << 0.5f << true
                                   << 0.0f;
}

void TestAxisShaping::apply()
{
    QFETCH(AxisConfig, axis);
    QFETCH(float, raw);
    QFETCH(bool, bipolar);
    QFETCH(float, expected);
    const float out = axis.apply(raw, bipolar);
    QVERIFY2(near(out, expected),
             qPrintable(QStringLiteral("got %1, expected %2").arg(double(out), 0, 'g', 9)
                            .arg(double(expected), 0, 'g', 9)));
}

void TestAxisShaping::applyCalibration_data()
{
    QTest::addColumn<AxisConfig>("axis");
    QTest::addColumn<float>("raw");
    QTest::addColumn<bool>("bipolar");
    QTest::addColumn<float>("expected");

    QTest::newRow("off returns raw") << config([](AxisConfig &c) { c.inputMax = 0.2f; }) << 0.7f
                                     << false << 0.7f;
    const AxisConfig flat = config([](AxisConfig &c) {
        c.useCalibration = true;
        c.inputMin = 0.3f;
        c.inputMax = 0.3f;
    });
    // Both end points are equal, so the span is 0 and dividing by it has to be avoided.
    QTest::newRow("unipolar zero span") << flat << 0.5f << false << 0.0f;
    // (0.75 + 0.5) / 1.0 is 1.25: this step puts a pedal on a 0..1 scale and leaves values beyond
    // the ends as they are.
    QTest::newRow("unipolar scaled") << config([](AxisConfig &c) {
        c.useCalibration = true;
        c.inputMin = -0.5f;
        c.inputMax = 0.5f;
    }) << 0.75f << false << 1.25f; // not clamped here
    const AxisConfig tinyLeft = config([](AxisConfig &c) {
        c.useCalibration = true;
        c.inputMin = -0.00005f;
        c.inputCenter = 0.0f;
        c.inputMax = 1.0f;
    });
    // A span of 0.00005 counts as none. Dividing by it would turn -0.5 into -10000. The next row
    // shows that the other side is still scaled by its own span.
    QTest::newRow("bipolar tiny left span") << tinyLeft << -0.5f << true << 0.0f;
    QTest::newRow("bipolar right side unaffected") << tinyLeft << 0.5f << true << 0.5f;
}

void TestAxisShaping::applyCalibration()
{
    QFETCH(AxisConfig, axis);
    QFETCH(float, raw);
    QFETCH(bool, bipolar);
    QFETCH(float, expected);
    QVERIFY(near(axis.applyCalibration(raw, bipolar), expected));
}

void TestAxisShaping::evaluateCurve5_data()
{
    QTest::addColumn<QList<float>>("points");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("expected");

    const QList<float> identity{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    QTest::newRow("default at 0") << identity << 0.0f << 0.0f;
    QTest::newRow("default at 0.3") << identity << 0.3f << 0.3f;
    QTest::newRow("default at 0.6") << identity << 0.6f << 0.6f;
    QTest::newRow("default at 1") << identity << 1.0f << 1.0f;
    const QList<float> bent{0.0f, 0.1f, 0.2f, 0.8f, 1.0f};
    // The five points sit at 0, 0.25, 0.5, 0.75 and 1. 0.6 * 4 is 2.4, so the result lies 0.4 of
    // the way from the third point to the fourth: 0.2 + 0.4 * 0.6 = 0.44.
    QTest::newRow("0.6 weighs third and fourth points 0.4") << bent << 0.6f << 0.44f;
    // Past the end the fifth point is returned as stored, even at 1.5. Between the points the
    // result is limited to 1, as the "interpolation clamped" row shows.
    QTest::newRow("above 1 returns fifth point unclamped")
        << QList<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.5f} << 1.3f << 1.5f;
    QTest::newRow("below 0 gives first point") << QList<float>{0.2f, 0.3f, 0.5f, 0.75f, 1.0f}
                                               << -0.5f << 0.2f;
    QTest::newRow("interpolation clamped") << QList<float>{0.0f, 2.0f, 0.5f, 0.75f, 1.0f} << 0.25f
                                           << 1.0f;
    QTest::newRow("NaN input gives first point") << QList<float>{0.1f, 0.25f, 0.5f, 0.75f, 1.0f}
                                                 << kNaN << 0.1f;
    QTest::newRow("infinite fifth point") << QList<float>{0.0f, 0.25f, 0.5f, 0.75f, kInf} << 1.0f
                                          << 0.0f;
}

void TestAxisShaping::evaluateCurve5()
{
    QFETCH(QList<float>, points);
    QFETCH(float, x);
    QFETCH(float, expected);
    HeliCurve curve;
    // Each row must list at least five points, because the loop reads exactly five without
    // checking the length.
    for (int i = 0; i < 5; ++i)
        curve.points[i] = points[i];
    const float out = rigvane::evaluateCurve5(curve, x);
    QVERIFY2(near(out, expected), qPrintable(QString::number(double(out))));
}

CADREL_TEST_GUILESS_MAIN(TestAxisShaping)
#include "tst_axisshaping.moc"
