/*
 * Drives the steering-angle controls with no window shown and checks both sides of them. Each test
 * fills an AxisSettings record on its own stack and builds a SteeringAngleGroup on its address.
 * The group takes its first display from the record, writes slider and button edits back into it,
 * and derives the summary, ticks and enabled states from angle and rotation together. A stored
 * angle of 0 stands for the wheel's whole rotation, so 0 and the rotation look alike on the
 * controls.
 */
#include "cadrelui/components/sliderrow.h"
#include "car/steeringanglegroup.h"
#include "profiles/axissettings.h"
#include "testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using rigvane::AxisSettings;
using rigvane::SteeringAngleGroup;

class TestSteeringAngle : public QObject
{
    Q_OBJECT

    static QPushButton *quick(SteeringAngleGroup &group, int value)
    {
        // The pairs are keyed by the degree value a button sets, with 0 for the full wheel. An
        // unlisted value gives null, so callers may ask only for values the group offers.
        for (const auto &[v, button] : group.quickButtons()) {
            if (v == value)
                return button;
        }
        return nullptr;
    }

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void angleSlider_storesTenDegreeSteps_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("537 rounds to 540") << 537 << 540 << 540;
        QTest::newRow("halves round away from zero") << 455 << 460 << 460;
        QTest::newRow("534 rounds down") << 534 << 530 << 530;
        // A slider at the wheel's rotation, 900 by default, is stored as 0, so the setting still
        // means the full wheel after the rotation changes. 896 ends there too, because it is
        // rounded to 900 first.
        QTest::newRow("the wheel's rotation is the full wheel") << 900 << 0 << 900;
        QTest::newRow("just under the rotation rounds up to it") << 896 << 0 << 900;
    }

    void angleSlider_storesTenDegreeSteps()
    {
        QFETCH(int, dragged);
        QFETCH(int, stored);
        QFETCH(int, shown);
        AxisSettings s;
        // 360 is none of the expected results, so a slider move that wrote nothing would fail in
        // each row.
        s.steeringAngleDeg = 360;
        SteeringAngleGroup group(&s);
        group.angleRow()->setValue(dragged);
        QCOMPARE(s.steeringAngleDeg, stored);
        QCOMPARE(group.angleRow()->value(), shown);
        QCOMPARE(group.angleRow()->valueLabel()->text(), QStringLiteral("%1°").arg(shown));
    }

    void summaryAndQuickButtons_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QList<int>>("ticked");
        const QString full = QStringLiteral("Full lock at 450° each way (900° lock-to-lock)");
        // At the full rotation the quick value equal to it is ticked too (though disabled).
        QTest::newRow("full wheel by 0") << 900 << 0 << full << QList<int>{0, 900};
        QTest::newRow("full wheel by the rotation") << 900 << 900 << full << QList<int>{0, 900};
        QTest::newRow("full wheel beyond the rotation") << 900 << 1080 << full << QList<int>{0, 900};
        QTest::newRow("full wheel at a quick value below 900")
            << 540 << 0 << "Full lock at 270° each way (540° lock-to-lock)" << QList<int>{0, 540};
        // 455 / 2 is 227.5, shown as 227. The ten-degree step belongs to slider moves, so a loaded
        // 455 is shown as it is.
        QTest::newRow("odd angle rounds each way down")
            << 900 << 455 << "Full lock at 227° each way (455° lock-to-lock)" << QList<int>{};
        QTest::newRow("quick value")
            << 900 << 540 << "Full lock at 270° each way (540° lock-to-lock)" << QList<int>{540};
        // The smaller of angle and rotation counts: min(540, 360) is 360, hence 180 each way.
        QTest::newRow("wheel below the angle")
            << 360 << 540 << "Full lock at 180° each way (360° lock-to-lock)" << QList<int>{0, 360};
    }

    void summaryAndQuickButtons()
    {
        QFETCH(int, rotation);
        QFETCH(int, angle);
        QFETCH(QString, summary);
        QFETCH(QList<int>, ticked);
        AxisSettings s;
        s.wheelRotationDeg = rotation;
        s.steeringAngleDeg = angle;
        SteeringAngleGroup group(&s);
        QCOMPARE(group.summaryLabel()->text(), summary);
        QCOMPARE(group.angleRow()->slider()->maximum(), rotation);
        for (const auto &[value, button] : group.quickButtons()) {
            // The comparison is strict because a button equal to the rotation would mean the same
            // as 0. At rotation 540 the 540 button is therefore ticked but disabled.
            QCOMPARE(button->isEnabled(), value == 0 || value < rotation);
            QCOMPARE(button->isChecked(), ticked.contains(value));
        }
        // Loading never rewrites what the profile stored.
        QCOMPARE(s.steeringAngleDeg, angle);
    }

    void quickButtonsAndWheelRow_editTheRecord()
    {
        AxisSettings s;
        SteeringAngleGroup group(&s);
        QVERIFY(!quick(group, 900)->isEnabled());
        quick(group, 360)->click();
        QCOMPARE(s.steeringAngleDeg, 360);
        QVERIFY(quick(group, 360)->isChecked());
        QVERIFY(!quick(group, 0)->isChecked());
        QCOMPARE(group.angleRow()->value(), 360);

        // A narrower wheel than the angle: the wheel's rotation rules, the angle is kept.
        group.wheelRow()->setValue(273);
        QCOMPARE(s.wheelRotationDeg, 270);
        QCOMPARE(s.steeringAngleDeg, 360);
        QCOMPARE(group.wheelRow()->value(), 270);
        QVERIFY(quick(group, 0)->isChecked());
        QVERIFY(!quick(group, 360)->isEnabled());
        QCOMPARE(group.summaryLabel()->text(), QStringLiteral("Full lock at 135° each way (270° lock-to-lock)"));

        // Widening the wheel brings the 360 back into force, which works only because the narrow
        // wheel left it in the record.
        group.wheelRow()->setValue(1080);
        QVERIFY(quick(group, 900)->isEnabled());
        QVERIFY(quick(group, 360)->isChecked());
        quick(group, 0)->click();
        QCOMPARE(s.steeringAngleDeg, 0);
        QCOMPARE(group.angleRow()->value(), 1080);
    }

    void readout_data()
    {
        QTest::addColumn<float>("steering");
        QTest::addColumn<QString>("text");
        // Steering is scaled by half the wheel's rotation, 450° of the default 900°: 0.5 gives
        // 225° and 0.6 gives 270°, the lock of a 540° angle. Past the lock the readout keeps
        // counting, so -0.7 gives -315°.
        QTest::newRow("half way") << 0.5f << "Wheel now: 225°";
        QTest::newRow("at the lock") << 0.6f << "Wheel now: 270° · full lock";
        QTest::newRow("left of the lock") << -0.7f << "Wheel now: -315° · full lock";
        // -0.001 × 450 is -0.45, which rounds to zero and must lose its minus sign; -0.0012 gives
        // -0.54 and so -1°.
        QTest::newRow("under half a degree") << -0.001f << "Wheel now: 0°";
        QTest::newRow("over half a degree rounds away from zero") << -0.0012f << "Wheel now: -1°";
        QTest::newRow("centre") << 0.0f << "Wheel now: 0°";
    }

    void readout()
    {
        QFETCH(float, steering);
        QFETCH(QString, text);
        AxisSettings s;
        s.steeringAngleDeg = 540;
        SteeringAngleGroup group(&s);
        group.updateReadout(steering);
        QCOMPARE(group.readoutLabel()->text(), text);
    }
};

CADREL_TEST_MAIN(TestSteeringAngle)
#include "tst_steeringangle.moc"
