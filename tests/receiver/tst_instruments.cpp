/*
 * Drives the attitude indicator, the dashboard and its settings dialog, and compares what they
 * show, store and paint. Readings go in directly or as injected CRSF frames through the
 * controller, and smoothing, the stale veil and the simulated speed then advance by ticks, which
 * the tests mainly call by hand so that results depend on a count and not on real time. Each test
 * starts with a fresh rig and an emptied dashboard group in QSettings, so the defaults hold until
 * a test stores something else.
 */
#include "../core/controllerrig.h"
#include "paintspy.h"
#include "testmain.h"
#include "testtheme.h"

#include "core/racehold.h"
#include "core/telemetrystate.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"
#include "receiver/attitudeindicatorwidget.h"
#include "receiver/dashboardsettings.h"
#include "receiver/dashboardsettingsdialog.h"
#include "receiver/dashboardwidget.h"
#include "receiver/instrumentfont.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtEndian>

#include <memory>

using cadreltest::ControllerRig;
using rigvane::AttitudeIndicatorWidget;
using rigvane::DashboardSettings;
using rigvane::DashboardSettingsDialog;
using rigvane::DashboardWidget;

namespace {

// A CRSF ATTITUDE payload: pitch, roll, yaw in 1/10000 rad, big-endian.
QByteArray attitudePayload(double pitchDeg, double rollDeg, double yawDeg)
{
    QByteArray payload(6, 0);
    // Rounds to the nearest step of 0.0001 rad, about 0.006°, which is why tests on injected
    // angles allow 0.05°. For example 30° is 0.5236 rad and goes out as 5236. A signed 16-bit
    // value ends at 3.2767 rad, so angles must stay within about 187°.
    const auto put = [&payload](int at, double deg) {
        qToBigEndian<qint16>(qint16(std::lround(deg * M_PI / 180.0 * 10000.0)), payload.data() + at);
    };
    put(0, pitchDeg);
    put(2, rollDeg);
    put(4, yawDeg);
    return payload;
}

} // namespace

class TstInstruments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void attitudeSmoothsTowardsTheTarget();
    void veilComesBackAfterThirtyTicks();
    void invertRollFlipsAtOnceAndIsStored();
    void windowOpenedLaterStartsAtTheLastAttitude();
    void readoutHasOneDecimal();
    void attitudeTextsFitTheView_data();
    void attitudeTextsFitTheView();
    void windowsCloseWithTheController();

    void speedSimulation_data();
    void speedSimulation();
    void gearTexts();
    void dashboardTicksEvery16msFromTheStart();
    void unitRoundTripAndStore();
    void cancelChangesNothing();
    void storedValuesAreClamped();
    void roundButtons_showTheirGlyphWhole();
    void dashboardRepaintsWhatChangesWhileStanding();

private:
    // Owns the controller that the widgets point to. Widgets on a test's stack are gone before
    // cleanup() resets it.
    std::unique_ptr<ControllerRig> m_rig;
};

void TstInstruments::initTestCase()
{
    // The application's style sheet is what squeezed the round buttons.
    cadreltest::installTestTheme();
}

// Runs before each test and each data row. The stored dashboard values go first, so that nothing
// saved by an earlier test is read by the widgets of the next one.
void TstInstruments::init()
{
    cadreltest::failOnUnexpectedWarnings();
    QSettings().remove(QStringLiteral("dashboard"));
    m_rig = std::make_unique<ControllerRig>();
}

void TstInstruments::cleanup()
{
    m_rig.reset();
}

void TstInstruments::attitudeTextsFitTheView_data()
{
    QTest::addColumn<QSize>("view");
    QTest::newRow("640x360") << QSize(640, 360);
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// The ladder's numbers sit in their boxes beside the rung, 10 px off its ends; full screen they
// grow with the view past the box and are drawn whole around it, aligned to the same edge, and
// the digits of neighbouring rungs stay apart. The veil's message keeps inside the view's edges.
void TstInstruments::attitudeTextsFitTheView()
{
    QFETCH(QSize, view);
    // Pixels per degree of pitch, taken from the shorter side: 640x360 gives 5.04 and 1920x1080
    // gives 15.12. The font size follows it, 40 and 120 here, while the number's box stays 50 by
    // 24.
    const double k = 0.014 * std::min(view.width(), view.height());
    const QFont font = rigvane::instrumentFont(int(std::max(8.0 * k, 10.0)), true);
    // Half the rung's length, measured from the ladder's centre: 51.2 px in a view 640 wide, so
    // the left box spans -111.2 to -61.2.
    const double half = 0.08 * view.width();
    for (const bool left : {true, false}) {
        const QRectF box = AttitudeIndicatorWidget::ladderNumberRect(half, 0, left);
        QCOMPARE(box, left ? QRectF(-half - 60, -12, 50, 24) : QRectF(half + 10, -12, 50, 24));
        const int flags = AttitudeIndicatorWidget::ladderNumberFlags(left);
        // Without this flag the large digits would be cut off at the fixed box.
        QVERIFY(flags & Qt::TextDontClip);
        const QRectF text = QFontMetricsF(font).boundingRect(box, flags, QStringLiteral("80"));
        // Text wider than the box may grow only away from the rung: left numbers keep their right
        // edge and right numbers their left edge, so the 10 px gap holds at each size.
        QCOMPARE(left ? text.right() : text.left(), left ? box.right() : box.left());
        QVERIFY(qAbs(text.center().y() - box.center().y()) <= 1);
        // The digits of two rungs 10° apart never touch.
        QVERIFY(QFontMetricsF(font).tightBoundingRect(QStringLiteral("80")).height() < 10 * k);
        QVERIFY(left ? box.right() < -half : box.left() > half);
    }

    const QFont veil = AttitudeIndicatorWidget::staleMessageFont(view);
    // The margin comes off both sides, and the message may wrap into several lines, so its height
    // has to fit the view as well.
    const QRect room(0, 0, view.width() - 2 * AttitudeIndicatorWidget::StaleMargin, view.height());
    const QRect needed = QFontMetrics(veil).boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap,
                                                         AttitudeIndicatorWidget::staleMessage());
    QVERIFY2(room.contains(needed), qPrintable(QStringLiteral("%1 px wide of %2").arg(needed.width()).arg(room.width())));
}

// Each tick closes 35 % of the remaining distance, starting from 0. Towards 10° that gives 3.5,
// then 3.5 + 0.35 * 6.5 = 5.775, then 7.254. The comparison is in rounded tenths: 35, 58 and 73.
void TstInstruments::attitudeSmoothsTowardsTheTarget()
{
    AttitudeIndicatorWidget widget(m_rig->controller.get());
    widget.onAttitude(10.0f, 0.0f, 0.0f);
    QList<float> shown;
    for (int i = 0; i < 3; ++i) {
        widget.onTick();
        shown << widget.shownPitch();
    }
    QCOMPARE(qRound(shown.at(0) * 10), 35);
    QCOMPARE(qRound(shown.at(1) * 10), 58);
    QCOMPARE(qRound(shown.at(2) * 10), 73);
}

// The stale state is counted in ticks since the last reading. Thirty ticks without a new one are
// still accepted and the thirty-first brings the veil back.
void TstInstruments::veilComesBackAfterThirtyTicks()
{
    AttitudeIndicatorWidget widget(m_rig->controller.get());
    QVERIFY(widget.isStale());   // nothing received yet
    widget.onAttitude(1.0f, 2.0f, 3.0f);
    QVERIFY(!widget.isStale());
    for (int i = 0; i < 30; ++i)
        widget.onTick();
    QVERIFY(!widget.isStale());
    widget.onTick();
    QVERIFY(widget.isStale());
    // Painting works veiled and not.
    widget.resize(640, 360);
    QVERIFY(!widget.grab().isNull());
}

void TstInstruments::invertRollFlipsAtOnceAndIsStored()
{
    // A helicopter profile: its file carries the helicopter section.
    m_rig->controller->profileManager()->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), QStringLiteral("Heli"));
    AttitudeIndicatorWidget widget(m_rig->controller.get());
    widget.onAttitude(0.0f, 20.0f, 0.0f);
    for (int i = 0; i < 40; ++i)
        widget.onTick();
    // The forty ticks settle the roll at 20° but also run past the thirty after which a reading is
    // stale, so a second reading lifts the veil again.
    widget.onAttitude(0.0f, 20.0f, 0.0f);
    QVERIFY(std::abs(widget.shownRoll() - 20.0f) < 0.01f);
    auto *roll = widget.findChild<QCheckBox *>(QStringLiteral("invertRoll"));
    QVERIFY(roll && !roll->isChecked());
    roll->setChecked(true);
    // No tick runs after the box is checked, so the sign has to flip directly from 20 to -20
    // instead of easing through zero.
    QVERIFY(std::abs(widget.shownRoll() + 20.0f) < 0.01f);
    QVERIFY(widget.readout().contains(QStringLiteral("ROLL -20.0°")));
    QVERIFY(m_rig->controller->helicopterConfig().invertRoll);
    QVERIFY(!m_rig->controller->helicopterConfig().invertPitch);

    rigvane::ProfileManager *profiles = m_rig->controller->profileManager();
    // The file is read right after the click, with no event loop in between, so the flag has to be
    // written at once and not by a delayed save.
    QFile file(profiles->profileFilePath(profiles->activeProfileId()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject attitude = QJsonDocument::fromJson(file.readAll())
                                     .object().value("helicopterConfig").toObject().value("attitude").toObject();
    QCOMPARE(attitude.value("invertRoll").toBool(), true);
    QCOMPARE(attitude.value("invertPitch").toBool(), false);

    // A new window loads the stored flag without writing anything.
    AttitudeIndicatorWidget next(m_rig->controller.get());
    QVERIFY(next.findChild<QCheckBox *>(QStringLiteral("invertRoll"))->isChecked());
}

// The frame travels through the transmitter link and arrives in the event loop, so the widget is
// made only once the telemetry state holds a valid attitude. It then has to show that attitude
// without a single tick, not ease up from zero.
void TstInstruments::windowOpenedLaterStartsAtTheLastAttitude()
{
    QVERIFY(m_rig->connectTransmitter());
    QVERIFY(m_rig->transmitter.injectFrame(0x1E, attitudePayload(5.0, -12.0, 30.0)));
    QTRY_VERIFY(m_rig->controller->telemetryState()->isHeliAttitudeValid());
    AttitudeIndicatorWidget widget(m_rig->controller.get());
    QVERIFY(!widget.isStale());
    QVERIFY(std::abs(widget.shownPitch() - 5.0f) < 0.05f);
    QVERIFY(std::abs(widget.shownRoll() + 12.0f) < 0.05f);
    // Live frames go on moving it.
    QVERIFY(m_rig->transmitter.injectFrame(0x1E, attitudePayload(15.0, -12.0, 30.0)));
    // The lambda is evaluated anew on each try, so it ticks the widget until the frame has
    // arrived. From 5° towards 15° the first tick after that gives 8.5°, well past the 5.5° limit.
    QTRY_VERIFY([&] {
        widget.onTick();
        return widget.shownPitch() > 5.5f;
    }());
}

void TstInstruments::readoutHasOneDecimal()
{
    AttitudeIndicatorWidget widget(nullptr);
    widget.onAttitude(5.0f, -12.34f, 0.0f);
    // Eighty ticks leave no visible rest of the smoothing, so only the rounding to one decimal
    // counts: -12.34 reads as -12.3.
    for (int i = 0; i < 80; ++i)
        widget.onTick();
    QCOMPARE(widget.readout(), QStringLiteral("PITCH 5.0°    ROLL -12.3°"));
    // Without a controller the boxes store nothing and nothing breaks.
    widget.findChild<QCheckBox *>(QStringLiteral("invertPitch"))->setChecked(true);
    // The pitch stays at about +5: with no controller, checking the box does not turn the sign.
    QCOMPARE(widget.shownPitch() > 0, true);
}

// Destroying the controller has to close both windows, and WA_DeleteOnClose then deletes them. The
// QPointers turn null at that moment and so show the deletion without touching freed memory.
void TstInstruments::windowsCloseWithTheController()
{
    QPointer<AttitudeIndicatorWidget> attitude = new AttitudeIndicatorWidget(m_rig->controller.get());
    QPointer<DashboardWidget> dashboard = new DashboardWidget(m_rig->controller.get());
    for (QWidget *w : {static_cast<QWidget *>(attitude.data()), static_cast<QWidget *>(dashboard.data())}) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // A window of its own never keeps the program (and the car) going once the main
        // window closed.
        QVERIFY(!w->testAttribute(Qt::WA_QuitOnClose));
    }
    m_rig.reset();
    // Deletion on close is deferred to the event loop, so it has to be waited for.
    QTRY_VERIFY(!attitude);
    QTRY_VERIFY(!dashboard);
}

// Each row gives a starting speed in km/h, the two pedals from 0 to 1, and the change expected
// from one step with the default settings.
void TstInstruments::speedSimulation_data()
{
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("throttle");
    QTest::addColumn<float>("brake");
    QTest::addColumn<float>("change");
    QTest::newRow("first full-throttle tick") << 0.0f << 1.0f << 0.0f << 0.72f;
    QTest::newRow("coasting at 100") << 100.0f << 0.0f << 0.0f << -0.2592f;
    // With both pedals down the brake outweighs the throttle and the speed falls.
    QTest::newRow("brake and throttle at 60") << 60.0f << 1.0f << 1.0f << -1.08f;
    // Braking stops at zero and never turns into reverse speed.
    QTest::newRow("full brake at standstill stays 0") << 0.0f << 0.0f << 1.0f << 0.0f;
}

void TstInstruments::speedSimulation()
{
    QFETCH(float, start);
    QFETCH(float, throttle);
    QFETCH(float, brake);
    QFETCH(float, change);
    DashboardWidget dashboard(nullptr);
    dashboard.setSpeedKmh(start);
    // One step is one tick. Gaining 0.72 km/h in 16 ms corresponds to 45 km/h per second from
    // standstill.
    dashboard.step(throttle, brake);
    QVERIFY2(std::abs(dashboard.speedKmh() - (start + change)) < 0.001f, qPrintable(QString::number(dashboard.speedKmh())));

    // At full throttle the top speed is approached and never passed.
    DashboardWidget flat(nullptr);
    // 5000 steps are 80 s of simulated driving at 16 ms each, long enough to come within 1 km/h of
    // the default top speed of 120.
    for (int i = 0; i < 5000; ++i)
        flat.step(1.0f, 0.0f);
    QVERIFY(flat.speedKmh() <= 120.0f);
    QVERIFY(flat.speedKmh() > 119.0f);
    flat.resize(800, 450);
    QVERIFY(!flat.grab().isNull());
}

void TstInstruments::gearTexts()
{
    QCOMPARE(DashboardWidget::gearText(-1), QStringLiteral("R"));
    QCOMPARE(DashboardWidget::gearText(0), QStringLiteral("N"));
    QCOMPARE(DashboardWidget::gearText(4), QStringLiteral("4"));
    // The controller's gear reaches the dashboard on its tick.
    QVERIFY(m_rig->connectCar());
    DashboardWidget dashboard(m_rig->controller.get());
    // Nothing is pushed to the dashboard here: the tick itself fetches the gear from the
    // controller.
    dashboard.tick();
    QCOMPARE(dashboard.gear(), m_rig->controller->gear());
}

// The timer has to start in the constructor, without the window being shown, and neither standing
// still nor hiding may stop it or slow it down.
void TstInstruments::dashboardTicksEvery16msFromTheStart()
{
    DashboardWidget dashboard(nullptr);
    auto *timer = dashboard.findChild<QTimer *>(QStringLiteral("dashboardTick"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 16);
    // Standing with no pedal pressed for many ticks: the tick keeps its pace.
    for (int i = 0; i < 100; ++i)
        dashboard.tick();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 16);
    // Coasting goes on while the window is hidden or minimised.
    dashboard.show();
    dashboard.setSpeedKmh(100.0f);
    dashboard.hide();
    QVERIFY(timer->isActive());
    // No tick is called by hand here. The wait runs the event loop, so the widget's own timer has
    // to bring the speed down.
    QTRY_VERIFY(dashboard.speedKmh() < 100.0f);
}

// The spin box holds whole numbers in the unit shown, so switching rounds each time: 120 km/h is
// 74.6 mph and shows as 75, and 75 mph is 120.7 km/h and comes back as 121. The store holds km/h
// whichever unit is chosen.
void TstInstruments::unitRoundTripAndStore()
{
    // The braces matter: with round brackets this line would declare a function and not a dialog.
    DashboardSettingsDialog dialog{DashboardSettings()};
    auto *units = dialog.findChild<QComboBox *>(QStringLiteral("units"));
    auto *speed = dialog.findChild<QSpinBox *>(QStringLiteral("topSpeed"));
    auto *unitLabel = dialog.findChild<QLabel *>(QStringLiteral("unitLabel"));
    QVERIFY(units && speed && unitLabel);
    QCOMPARE(speed->value(), 120);
    units->setCurrentIndex(1);
    QCOMPARE(speed->value(), 75);
    QCOMPARE(unitLabel->text(), QStringLiteral("mph"));
    units->setCurrentIndex(0);
    QCOMPARE(speed->value(), 121);
    QCOMPARE(unitLabel->text(), QStringLiteral("km/h"));

    // Saving 75 mph stores 121 km/h.
    units->setCurrentIndex(1);
    speed->setValue(75);
    dialog.findChild<QSlider *>(QStringLiteral("accel"))->setValue(60);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("accelValue"))->text(), QStringLiteral("60"));
    dialog.findChild<QPushButton *>(QStringLiteral("ok"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QSettings store;
    QCOMPARE(store.value("dashboard/topSpeedKmh").toInt(), 121);
    QCOMPARE(store.value("dashboard/useMph").toBool(), true);
    QCOMPARE(store.value("dashboard/accel").toInt(), 60);
    // The deceleration was not touched, yet saving writes it too, with its default of 90.
    QCOMPARE(store.value("dashboard/decel").toInt(), 90);
    QCOMPARE(dialog.settings().topSpeedKmh, 121);

    // A new dashboard reads the store in its constructor, so the saved values need no further
    // call.
    DashboardWidget dashboard(nullptr);
    QCOMPARE(dashboard.settings().topSpeedKmh, 121);
    QVERIFY(dashboard.settings().useMph);
}

// An edit lives only in the dialog's fields until OK. Cancel has to leave both the store and
// settings() at the 200 the dialog was opened with.
void TstInstruments::cancelChangesNothing()
{
    DashboardSettings before;
    before.topSpeedKmh = 200;
    before.save();
    DashboardSettingsDialog dialog(before);
    dialog.findChild<QSpinBox *>(QStringLiteral("topSpeed"))->setValue(50);
    dialog.findChild<QPushButton *>(QStringLiteral("cancel"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(QSettings().value("dashboard/topSpeedKmh").toInt(), 200);
    QCOMPARE(dialog.settings().topSpeedKmh, 200);
}

// Numbers outside the range move to the nearest limit, -50 to 10 and 100000 to 150. Text that is
// no number falls back to the default of 90, not to the 0 that a failed toInt() returns.
void TstInstruments::storedValuesAreClamped()
{
    QSettings store;
    store.setValue("dashboard/topSpeedKmh", -50);
    store.setValue("dashboard/accel", 100000);
    store.setValue("dashboard/decel", "fast");
    store.sync();
    DashboardSettings settings;
    settings.load();
    QCOMPARE(settings.topSpeedKmh, 10);
    QCOMPARE(settings.accel, 150);
    QCOMPARE(settings.decel, 90);
    // The speed still only moves forward from standstill at full throttle.
    DashboardWidget dashboard(nullptr);
    // The dashboard has loaded the clamped values. A negative top speed or a zero acceleration
    // would leave it standing here.
    dashboard.step(1.0f, 0.0f);
    QVERIFY(dashboard.speedKmh() > 0.0f);
}


// Compares the room the style leaves inside each button with the ink of its glyph, so padding or
// borders from the style sheet that would cut the glyph off make the test fail.
void TstInstruments::roundButtons_showTheirGlyphWhole()
{
    DashboardWidget dashboard(m_rig->controller.get());
    AttitudeIndicatorWidget attitude(m_rig->controller.get());
    const QList<QPushButton *> buttons {dashboard.findChild<QPushButton *>("dashboardSettings"),
                                        dashboard.findChild<QPushButton *>("dashboardClose"),
                                        attitude.findChild<QPushButton *>("attitudeClose")};
    for (QPushButton *button : buttons) {
        QVERIFY(button);
        // The windows are never shown here, so the style sheet's font and padding have to be
        // applied by hand before anything is measured.
        button->ensurePolished();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The contents rectangle is what remains after the style takes off its frame and padding,
        // which can be much less than the button's own size.
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QRect glyph = QFontMetrics(button->font()).tightBoundingRect(button->text());
        QVERIFY2(contents.width() >= glyph.width() && contents.height() >= glyph.height(),
                 qPrintable(QStringLiteral("%1: %2x%3 for a %4x%5 glyph")
                                .arg(button->objectName())
                                .arg(contents.width())
                                .arg(contents.height())
                                .arg(glyph.width())
                                .arg(glyph.height())));
    }
    // The glyphs are the buttons' whole text: no tooltip beside them.
    for (QPushButton *button : buttons)
        QVERIFY(button->toolTip().isEmpty());
}

// Checks that the dashboard paints when something visible changes and rests when nothing does,
// with the speed at zero throughout.
void TstInstruments::dashboardRepaintsWhatChangesWhileStanding()
{
    DashboardWidget dashboard(m_rig->controller.get());
    // The widget's own timer would add ticks and paints between the checks, so each tick is called
    // by hand from here on.
    dashboard.findChild<QTimer *>(QStringLiteral("dashboardTick"))->stop();
    QVERIFY(cadreltest::PaintSpy::showSettled(&dashboard));
    cadreltest::PaintSpy spy;
    spy.watch(&dashboard);
    // Returns whether one tick led to a paint. An update only queues the paint, so the events have
    // to be processed before the spy is asked, and the count is cleared first to leave out earlier
    // paints.
    const auto paintedAfterTick = [&] {
        spy.clear();
        dashboard.tick();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return spy.paints(&dashboard) > 0;
    };
    QVERIFY(!paintedAfterTick());

    m_rig->controller->raceHold()->setPitLimiter(true, 50);
    QVERIFY(m_rig->controller->isPitLimiterActive());
    // While the limiter is active each tick paints again, not only the one that switches it on.
    QVERIFY(paintedAfterTick());
    QVERIFY(paintedAfterTick());
    // Going off is drawn once, then standing still draws nothing.
    m_rig->controller->raceHold()->setPitLimiter(false, 50);
    QVERIFY(!m_rig->controller->isPitLimiterActive());
    QVERIFY(paintedAfterTick());
    QVERIFY(!paintedAfterTick());

    // Settings saved while the car stands still show at once.
    spy.clear();
    // openSettings() does not return until the dialog is closed. The click is therefore queued
    // beforehand and runs in the dialog's own event loop, where the dialog is the active modal
    // widget.
    QTimer::singleShot(0, &dashboard, [] {
        auto *dialog = qobject_cast<DashboardSettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QComboBox *>(QStringLiteral("units"))->setCurrentIndex(1);
        dialog->findChild<QPushButton *>(QStringLiteral("ok"))->click();
    });
    dashboard.openSettings();
    QVERIFY(dashboard.settings().useMph);
    // The tick timer is still stopped, so this paint cannot come from a tick.
    QTRY_VERIFY(spy.paints(&dashboard) > 0);
}

CADREL_TEST_MAIN(TstInstruments)
#include "tst_instruments.moc"
