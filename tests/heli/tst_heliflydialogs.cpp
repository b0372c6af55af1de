/*
 * Checks the fly settings, curves and arming dialogs on their own, without a page or controller.
 * Most tests hand a HelicopterConfig to setConfig(), operate the controls by object name and read
 * the result back through config(). The rule behind many of them is that a control may show a
 * clamped value, but the stored one changes only when that control is edited. The rest look at
 * rendered pixels, paint events and the result of the OK and Cancel buttons, and those that need a
 * window on screen show the dialog first.
 */
#include "heli/curvepreviewwidget.h"
#include "heli/helicoptercurvesdialog.h"
#include "heli/helicopterelrsdialog.h"
#include "heli/helicopterflysettingsdialog.h"
#include "profiles/helicopterconfig.h"
#include "testmain.h"
#include "testtheme.h"

#include <QCheckBox>
#include <QComboBox>
#include "cadrelui/theme/colorremap.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>
#include <memory>

using rigvane::CurvePreviewWidget;
using rigvane::HelicopterConfig;
using rigvane::HelicopterCurvesDialog;
using rigvane::HelicopterElrsDialog;
using rigvane::HelicopterFlySettingsDialog;

namespace {

// Finds a control by type and object name, so renaming one in a dialog breaks these tests at run
// time and not at compile time. Callers use the result at once; the warning gives the missing name
// before a null pointer is used.
template <typename T>
T *child(const QObject &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

QString text(const QObject &dialog, const char *name)
{
    return child<QLabel>(dialog, name)->text();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int count = 0;
    // Installed on another widget, this sees the widget's events before the widget does. It
    // returns false so that painting goes on as usual and only the counter changes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Lightness runs from 0 to 255, and a difference above 150 counts as ink, so lightly tinted pixels
// at a line's edge do not. The position is rounded to a whole pixel and must lie inside the image.
bool isCurveInk(const QImage &image, QPointF at)
{
    // The curve and its dots stand out from the plot's ground in either theme; the corner is
    // always ground.
    const int ground = QColor(image.pixel(1, 1)).lightness();
    return std::abs(QColor(image.pixel(at.toPoint())).lightness() - ground) > 150;
}

} // namespace

class TestHeliFlyDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { cadreltest::installTestTheme(); }
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Switching dual rates off locks the controls without clearing them: 45 and 70 % remain both
    // visible and stored, so switching them on again brings back the earlier rates.
    void fly_dualRatesOffKeepsAndStoresTheRates()
    {
        HelicopterConfig config;
        config.dualRates.enabled = false;
        config.dualRates.beginnerPct = 45;
        config.dualRates.sportPct = 70;
        config.dualRates.activeMode = 1;
        HelicopterFlySettingsDialog dialog;
        dialog.setConfig(config);
        QVERIFY(!child<QSlider>(dialog, "beginner")->isEnabled());
        QVERIFY(!child<QComboBox>(dialog, "mode")->isEnabled());
        QCOMPARE(child<QSlider>(dialog, "beginner")->value(), 45);
        QCOMPARE(text(dialog, "beginnerValue"), QStringLiteral("45%"));
        QCOMPARE(dialog.config().dualRates, config.dualRates);

        child<QCheckBox>(dialog, "dualRates")->setChecked(true);
        QVERIFY(child<QSlider>(dialog, "sport")->isEnabled());
        // Ticking the box must not reset the values to defaults; sport is still 70 until its
        // slider is moved.
        QCOMPARE(dialog.config().dualRates.sportPct, 70);
        QCOMPARE(child<QComboBox>(dialog, "mode")->currentIndex(), 1);
        child<QSlider>(dialog, "sport")->setValue(90);
        QCOMPARE(dialog.config().dualRates.sportPct, 90);
        QCOMPARE(text(dialog, "sportValue"), QStringLiteral("90%"));
    }

    void fly_storedValuesOutsideTheSlidersShowClamped_data()
    {
        QTest::addColumn<int>("activeMode");
        QTest::addColumn<int>("shownMode");
        QTest::addColumn<int>("ramp");
        QTest::addColumn<int>("rampSlider");
        QTest::addColumn<float>("idle");
        QTest::addColumn<int>("idleSlider");
        QTest::addColumn<QString>("idleText");

        // One row lies at or below each control's lower end, the other above its upper end. Mode 5
        // shows as entry 2, a ramp of 12 s puts the slider at 10 and an idle of 0.6 puts it at 50.
        QTest::newRow("below") << -1 << 0 << 0 << 1 << 0.0f << 0 << QStringLiteral("0%");
        QTest::newRow("above") << 5 << 2 << 12 << 10 << 0.6f << 50 << QStringLiteral("60%");
    }

    void fly_storedValuesOutsideTheSlidersShowClamped()
    {
        QFETCH(int, activeMode);
        QFETCH(int, shownMode);
        QFETCH(int, ramp);
        QFETCH(int, rampSlider);
        QFETCH(float, idle);
        QFETCH(int, idleSlider);
        QFETCH(QString, idleText);

        HelicopterConfig config;
        config.dualRates.activeMode = activeMode;
        config.softStartSec = ramp;
        config.calibration[HelicopterConfig::Collective].minOutput = idle;
        HelicopterFlySettingsDialog dialog;
        dialog.setConfig(config);
        QCOMPARE(child<QComboBox>(dialog, "mode")->currentIndex(), shownMode);
        QCOMPARE(child<QSlider>(dialog, "ramp")->value(), rampSlider);
        // The label gives the stored number even where the slider cannot reach it, for example "12
        // s" beside a slider at 10.
        QCOMPARE(text(dialog, "rampValue"), QStringLiteral("%1 s").arg(ramp));
        QVERIFY(!child<QSlider>(dialog, "ramp")->isEnabled()); // soft start is off
        QCOMPARE(child<QSlider>(dialog, "idle")->value(), idleSlider);
        QCOMPARE(text(dialog, "idleValue"), idleText);
        QCOMPARE(text(dialog, "maxValue"), QStringLiteral("100%"));
        // Merely loading the dialog must not write the clamped positions back, or opening it and
        // pressing OK would change the profile.
        QCOMPARE(dialog.config(), config);

        // An edit writes only its own field. The ramp becomes 4, while an active mode of -1 or 5
        // survives although the picker shows 0 or 2.
        child<QSlider>(dialog, "ramp")->setValue(4);
        QCOMPARE(dialog.config().softStartSec, 4);
        QCOMPARE(dialog.config().dualRates.activeMode, activeMode);
    }

    void fly_controlsWriteTheirFields()
    {
        HelicopterFlySettingsDialog dialog;
        dialog.setConfig(HelicopterConfig());
        // Sliders work in whole percent and the configuration in fractions, so 80 is stored as 0.8
        // and 30 as 0.3.
        child<QSlider>(dialog, "max")->setValue(80);
        child<QSlider>(dialog, "expoPitch")->setValue(30);
        child<QComboBox>(dialog, "mode")->setCurrentIndex(2);
        child<QCheckBox>(dialog, "armAtIdle")->setChecked(false);
        child<QCheckBox>(dialog, "softStart")->setChecked(true);
        const HelicopterConfig c = dialog.config();
        QCOMPARE(c.calibration[HelicopterConfig::Collective].maxOutput, 0.8f);
        QCOMPARE(c.calibration[HelicopterConfig::Pitch].expo, 0.3f);
        // Roll keeps its expo of 0, which shows that the pitch slider writes to its own axis only.
        QCOMPARE(c.calibration[HelicopterConfig::Roll].expo, 0.0f);
        QCOMPARE(c.dualRates.activeMode, 2);
        QVERIFY(!c.armAtIdle);
        QVERIFY(c.softStart);
        QVERIFY(child<QSlider>(dialog, "ramp")->isEnabled());
        QCOMPARE(text(dialog, "expoPitchValue"), QStringLiteral("30%"));
    }

    void curves_pointOutsideRangeShowsClampedAndStaysStored()
    {
        HelicopterConfig config;
        // The first and last points lie outside 0 to 1, so their spin boxes show 0 and 100 while
        // the stored -0.2 and 1.2 have to survive.
        config.pitchCurve.points = {{-0.2f, 0.3f, 0.5f, 0.7f, 1.2f}};
        HelicopterCurvesDialog dialog;
        dialog.setConfig(config);
        QCOMPARE(child<QSpinBox>(dialog, "pitchPoint4")->value(), 100);
        QCOMPARE(child<QSpinBox>(dialog, "pitchPoint0")->value(), 0);
        QVERIFY(!child<QSpinBox>(dialog, "pitchPoint4")->isEnabled()); // the curve is off
        auto *preview = child<CurvePreviewWidget>(dialog, "pitchPreview");
        // The preview stays enabled with the curve off, unlike the spin boxes, so it is not drawn
        // in a disabled look.
        QVERIFY(preview->isEnabled());
        QCOMPARE(dialog.config(), config);

        // Drawn alone at its own size: the points the dialog handed it.
        CurvePreviewWidget drawn;
        drawn.resize(200, 130);
        drawn.setPoints(preview->points());
        const QImage image = drawn.grab().toImage();
        // A margin of 6 pixels on each side of the 200 by 130 widget leaves 188 by 118 for the
        // plot.
        const QRectF plot(6, 6, 188, 118);
        // The clamp also applies to drawing: 1.2 lands on the top edge and -0.2 on the bottom
        // edge, not outside the plot.
        QCOMPARE(CurvePreviewWidget::plotPoint(plot, drawn.points(), 4).y(), plot.top());
        QCOMPARE(CurvePreviewWidget::plotPoint(plot, drawn.points(), 0).y(), plot.bottom());
        QVERIFY(isCurveInk(image, QPointF(plot.right() - 1, plot.top())));
        QVERIFY(isCurveInk(image, QPointF(plot.left(), plot.bottom() - 1)));
        QVERIFY(isCurveInk(image, QPointF(plot.right() - 1, plot.top() + 2))); // ends at the top
        // The last segment rises from 0.7 to the clamped 1.0, about 35 pixels over a width of 47.
        // One pixel from the right edge it is therefore less than a pixel below the top, and 12
        // pixels down must be empty ground.
        QVERIFY(!isCurveInk(image, QPointF(plot.right() - 1, plot.top() + 12)));

        child<QCheckBox>(dialog, "pitchEnable")->setChecked(true);
        child<QSpinBox>(dialog, "pitchPoint1")->setValue(40);
        // Editing point 1 leaves the 1.2 in point 4 alone, and the preview follows the edit at
        // once.
        QCOMPARE(dialog.config().pitchCurve.points[1], 0.4f);
        QCOMPARE(dialog.config().pitchCurve.points[4], 1.2f);
        QCOMPARE(preview->points()[1], 0.4f);
    }

    void dialogs_buttonBoxLook_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("boxStyled");
        QTest::newRow("fly settings") << "fly" << true;
        QTest::newRow("curves") << "curves" << false;
        QTest::newRow("arming and safety") << "elrs" << true;
    }

    // The curves dialog gives OK the primary look; fly settings and arming style their button
    // box's two buttons alike, light grey with dark text.
    void dialogs_buttonBoxLook()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, boxStyled);
        std::unique_ptr<QDialog> shown;
        if (dialog == QLatin1String("fly"))
            shown = std::make_unique<HelicopterFlySettingsDialog>();
        else if (dialog == QLatin1String("curves"))
            shown = std::make_unique<HelicopterCurvesDialog>();
        else
            shown = std::make_unique<HelicopterElrsDialog>();
        // The dialog is shown and exposed before grabbing, so that style sheets and layout have
        // been applied to the buttons.
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        auto *box = child<QDialogButtonBox>(*shown, "buttons");
        QPushButton *ok = box->button(QDialogButtonBox::Ok);
        QPushButton *cancel = box->button(QDialogButtonBox::Cancel);
        const QImage okImage = ok->grab().toImage();
        const QImage cancelImage = cancel->grab().toImage();
        // Six pixels in at half height is past the one-pixel border and within the 14-pixel
        // padding, so the sample hits the background and not the text.
        const QPoint inside(6, okImage.height() / 2);
        if (boxStyled) {
            // In the dark theme with the theme's dark values of the same colours.
            const QString sheet = cadrel::remapColors(QStringLiteral(
                "QPushButton{background:#E6EAF0;color:#0F1720;border:1px solid #E6EAF0;"
                "border-radius:6px;padding:6px 14px;}QPushButton:hover{border:1px solid #0F1720;}"));
            // The sheet is compared as text, so even a change of spacing in the dialog has to be
            // repeated here.
            QCOMPARE(box->styleSheet(), sheet);
            const QColor ground(cadrel::remapColors(QStringLiteral("#E6EAF0")));
            QCOMPARE(okImage.pixelColor(inside), ground);
            QCOMPARE(cancelImage.pixelColor(QPoint(6, cancelImage.height() / 2)), ground);
            return;
        }
        QVERIFY(ok->property("primary").toBool());
        // The primary colour is not fixed here; it only has to differ from Cancel's background.
        QVERIFY(okImage.pixelColor(inside) != cancelImage.pixelColor(QPoint(6, cancelImage.height() / 2)));
    }

    void curves_equalPointsDrawAFlatLine()
    {
        CurvePreviewWidget preview;
        preview.resize(200, 130);
        preview.setPoints({{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}});
        const QImage image = preview.grab().toImage();
        // Half of the 118-pixel plot below the 6-pixel margin gives y = 65, where a value of 0.5
        // is drawn.
        const int y = 6 + 118 / 2;
        for (int x : {20, 60, 100, 150, 185})
            QVERIFY2(isCurveInk(image, QPointF(x, y)), qPrintable(QString::number(x)));
        // Five pixels above and below must be ground, which limits the thickness of the line. x =
        // 100 is the middle point, 6 + 188 / 2, so its dot is limited as well.
        for (int x : {20, 100, 185}) {
            QVERIFY(!isCurveInk(image, QPointF(x, y - 5)));
            QVERIFY(!isCurveInk(image, QPointF(x, y + 5)));
        }
    }

    void curves_pitchChangeRepaintsOnlyThePitchPreview()
    {
        HelicopterCurvesDialog dialog;
        dialog.setConfig(HelicopterConfig());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Declared after the dialog, the counters are destroyed before it, and Qt drops a
        // destroyed object from a widget's event filters.
        PaintCounter pitch;
        PaintCounter throttle;
        child<CurvePreviewWidget>(dialog, "pitchPreview")->installEventFilter(&pitch);
        child<CurvePreviewWidget>(dialog, "throttlePreview")->installEventFilter(&throttle);
        // Paint events left over from showing the window are worked off before the counters are
        // cleared, otherwise they would be taken for results of the edit.
        QCoreApplication::processEvents();
        pitch.count = throttle.count = 0;

        child<QCheckBox>(dialog, "pitchEnable")->setChecked(true);
        child<QSpinBox>(dialog, "pitchPoint2")->setValue(80);
        QTRY_VERIFY(pitch.count > 0);
        // The wait ends with the pitch preview's first paint. A repaint of the throttle preview
        // could still be queued, so the events are processed once more before its count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(throttle.count, 0);
    }

    void curves_motorChannel()
    {
        HelicopterConfig config;
        // Channels are stored from zero, so 3 means CH4. The picker does not offer it and shows
        // CH6 instead, while the stored 3 remains until the user picks another.
        config.motorChannel = 3;
        HelicopterCurvesDialog dialog;
        dialog.setConfig(config);
        auto *picker = child<QComboBox>(dialog, "motorChannel");
        QCOMPARE(picker->currentText(), QStringLiteral("CH6"));
        QVERIFY(!picker->isEnabled());
        QCOMPARE(dialog.config().motorChannel, 3);

        child<QCheckBox>(dialog, "throttleEnable")->setChecked(true);
        QVERIFY(picker->isEnabled());
        QVERIFY(child<QSpinBox>(dialog, "throttlePoint0")->isEnabled());
        picker->setCurrentIndex(picker->findText(QStringLiteral("CH16")));
        // CH16 is stored as 15, one less than its label.
        QCOMPARE(dialog.config().motorChannel, 15);
        QVERIFY(dialog.config().throttleCurve.enabled);
    }

    void arming_channelOutsideThePickerStaysStored()
    {
        HelicopterConfig config;
        // Channel 0 is CH1, which the picker cannot show, so it falls back to CH5. Neither this
        // nor the pulse width shown as 2100 may alter the stored values.
        config.arm.channel = 0;
        config.arm.onUs = 2200; // beyond the spin box
        HelicopterElrsDialog dialog;
        dialog.setConfig(config);
        auto *picker = child<QComboBox>(dialog, "armChannel");
        QCOMPARE(picker->currentText(), QStringLiteral("CH5"));
        QCOMPARE(child<QSpinBox>(dialog, "armedUs")->value(), 2100);
        QCOMPARE(dialog.config(), config);
        // Disabled controls keep their values.
        QVERIFY(!picker->isEnabled());
        QVERIFY(!child<QSpinBox>(dialog, "safeUs")->isEnabled());

        child<QCheckBox>(dialog, "armEnabled")->setChecked(true);
        QVERIFY(child<QSpinBox>(dialog, "safeUs")->isEnabled());
        picker->setCurrentIndex(picker->findText(QStringLiteral("CH8")));
        QCOMPARE(dialog.config().arm.channel, 7);
        // Choosing a channel writes the channel only; the 2200 µs beyond the spin box is still
        // there.
        QCOMPARE(dialog.config().arm.onUs, 2200);
        // Switching arming off again keeps the chosen channel, ready for the next time it is
        // switched on.
        child<QCheckBox>(dialog, "armEnabled")->setChecked(false);
        QCOMPARE(dialog.config().arm.channel, 7);
        QVERIFY(!dialog.config().arm.enabled);
    }

    void arming_valuesStoredAsEntered_data()
    {
        QTest::addColumn<int>("armed");
        QTest::addColumn<int>("safe");
        // The armed value may lie below the safe one or equal it. The dialog neither swaps nor
        // adjusts the pair, and OK still accepts it.
        QTest::newRow("armed at 1500, safe above") << 1500 << 1600;
        QTest::newRow("equal") << 1700 << 1700;
        QTest::newRow("the usual pair") << 2012 << 988;
    }

    void arming_valuesStoredAsEntered()
    {
        QFETCH(int, armed);
        QFETCH(int, safe);
        HelicopterConfig config;
        config.arm.enabled = true;
        HelicopterElrsDialog dialog;
        dialog.setConfig(config);
        child<QSpinBox>(dialog, "armedUs")->setValue(armed);
        child<QSpinBox>(dialog, "safeUs")->setValue(safe);
        child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.config().arm.onUs, armed);
        QCOMPARE(dialog.config().arm.offUs, safe);
    }

    void cancel_rejectsAndLeavesTheRecordHandedIn()
    {
        const HelicopterConfig original;
        // A separate copy goes to both dialogs in turn, and the untouched original is the
        // reference for the comparison at the end.
        HelicopterConfig handed = original;
        HelicopterCurvesDialog curves;
        curves.setConfig(handed);
        child<QCheckBox>(curves, "pitchEnable")->setChecked(true);
        child<QDialogButtonBox>(curves, "buttons")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(curves.result(), int(QDialog::Rejected));

        HelicopterFlySettingsDialog fly;
        fly.setConfig(handed);
        // The edit before Cancel matters: without one, an unchanged configuration would prove
        // nothing about edits being kept away from the caller's record.
        child<QSlider>(fly, "idle")->setValue(20);
        child<QDialogButtonBox>(fly, "buttons")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(fly.result(), int(QDialog::Rejected));
        QCOMPARE(handed, original);
    }
};

// As the test class is defined in this source file, its moc output is included below, once the
// definition is complete.
CADREL_TEST_MAIN(TestHeliFlyDialogs)
#include "tst_heliflydialogs.moc"
