/*
 * Builds the motion page from its cards and ties them to MotionSystemController. Clicks go from a
 * card through this widget to the controller, or straight to it for homing and calibration;
 * results come back as the controller's signals and repaint the page. refreshTestControls and
 * refreshConnectionState read the controller's state afresh on each call, so they can be called at
 * any time and in any order. The platform size, chosen target, DOF and actuator are held here, and
 * setPlatformDof brings them and the cards into line whenever the size changes.
 */
#include "motion/motionsystemwidget.h"

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/dot.h"
#include "cadrelui/components/flowlayout.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/sliderrow.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/theme/tokens.h"
#include "motion/motionactuatorscard.h"
#include "motion/motioncontrollercard.h"
#include "motion/motionlogcard.h"
#include "motion/motionrunbutton.h"
#include "motion/motionsettingscard.h"
#include "motion/motiontestcard.h"
#include "motion/motionwebdialog.h"
#include "motion/motionwebpanel.h"

#include <QElapsedTimer>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace rigvane {

namespace {

// The failure texts in toggleWebPanel spell out the range 8090-8099, so a change here has to be
// carried over to them.
constexpr quint16 FirstWebPort = 8090;
constexpr int RefreshMs = 100;
constexpr int AfterTestRefreshMs = 500;

// Milliseconds since this call, untouched by changes to the system time. The timer sits in a
// shared_ptr because a std::function may be copied: all copies then count from the same start.
MotionSystemWidget::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

// Must agree with the count in MotionSystemController::appendFullTestCycle, or the page would show
// other actuators than the full test moves.
int actuatorCount(int dof)
{
    return dof == 2 ? 2 : dof == 3 ? 4 : 6;
}

} // namespace

// The order matters: cards first, then the refresh timer and the connections, and the first fill
// at the end. setPlatformDof already runs refreshTestControls, which uses the cards and stops the
// timer, so both must exist by then. The closing calls paint the starting state, which no signal
// has announced.
MotionSystemWidget::MotionSystemWidget(MotionSystemController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_clock(steadyClock())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 28);
    layout->setSpacing(16);

    m_controllerCard = new MotionControllerCard(this);
    layout->addWidget(m_controllerCard);
    auto *wrap = new cadrel::FlowLayout(nullptr, 16, 16);
    // The card asks this page's now() on each call and keeps no clock of its own, so both measure
    // with one time base.
    m_testCard = new MotionTestCard(controller, [this] { return now(); }, this);
    m_actuatorsCard = new MotionActuatorsCard(this);
    wrap->addColumn(m_testCard, 2, 520);
    wrap->addColumn(m_actuatorsCard, 1, 300);
    layout->addLayout(wrap);
    m_settingsCard = new MotionSettingsCard(controller, this);
    layout->addWidget(m_settingsCard);
    m_logCard = new MotionLogCard(this);
    layout->addWidget(m_logCard);
    layout->addStretch(1);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("motionPageRefresh"));
    m_refreshTimer->setInterval(RefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &MotionSystemWidget::refreshTestControls);

    m_webPanel = new MotionWebPanel(controller, this);
    // Used when the web panel starts and when its link is clicked. Both places test it first, so
    // an empty callback simply opens no dialog.
    m_qrCallback = [this] { showWebDialog(); };

    MotionControllerCard *card = m_controllerCard;
    // A label has no clicked signal, so eventFilter watches for the mouse release on it.
    card->webLinkLabel()->installEventFilter(this);
    connect(card->refreshButton(), &QPushButton::clicked, this, [this, card] {
        card->refreshButton()->setBusyFor(tr("Scanning…"), 600);
        onRefreshPorts();
    });
    connect(card->connectButton(), &QPushButton::clicked, this,
            &MotionSystemWidget::onConnectClicked);
    connect(card->webButton(), &QPushButton::clicked, this, &MotionSystemWidget::toggleWebPanel);
    connect(card->portCombo(), qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MotionSystemWidget::refreshConnectionState);

    MotionTestCard *test = m_testCard;
    connect(test->targetSelector(), &cadrel::Segmented::currentIndexChanged, this,
            &MotionSystemWidget::selectTestTarget);
    // Entry 0 of the chooser stands for all actuators and becomes -1, which the controller sends
    // as "all"; entry 3 becomes actuator 2.
    connect(test, &MotionTestCard::actuatorChosen, this,
            [this](int index) { m_selectedActuator = index - 1; });
    connect(test->runButton(), &QPushButton::clicked, this, &MotionSystemWidget::onTestClicked);
    connect(test->homeButton(), &QPushButton::clicked, controller, &MotionSystemController::home);
    connect(test->calibrationButton(), &QPushButton::clicked, controller,
            &MotionSystemController::calibrate);
    connect(test->releaseButton(), &QPushButton::clicked, this, [this] {
        m_controller->release();
        cadrel::showToast(this, tr("Motors released"));
    });

    MotionSettingsCard *settings = m_settingsCard;
    connect(settings->saveButton(), &QPushButton::clicked, this,
            &MotionSystemWidget::onSaveSettings);
    connect(settings, &MotionSettingsCard::parkChanged, this,
            &MotionSystemWidget::updateActuatorBars);
    connect(settings, &MotionSettingsCard::buzzRequested, this, &MotionSystemWidget::buzz);
    // The captions take the map from the controller's current settings, not from edits on the
    // settings card that have not been applied yet.
    connect(settings, &MotionSettingsCard::positionsRefreshed, this, [this] {
        m_actuatorsCard->setCaptions(m_controller->settings().actuatorSlots, m_platformDof);
    });

    connectController();

    showSettings(controller->settings());
    setPlatformDof(5);
    onRefreshPorts();
    refreshConnectionState();
    refreshTestControls();
}

MotionSystemWidget::~MotionSystemWidget() = default;

// Connects the controller's signals to the page. Most of the handlers ignore the signal's value
// and ask the controller again, so what is shown comes from one source.
void MotionSystemWidget::connectController()
{
    MotionSystemController *c = m_controller;
    connect(c, &MotionSystemController::connectedChanged, this, [this] {
        refreshConnectionState();
        refreshTestControls();
        m_settingsCard->refreshUnsavedState();
    });
    connect(c, &MotionSystemController::controllerStateChanged, this, [this] {
        refreshConnectionState();
        refreshTestControls();
    });
    connect(c, &MotionSystemController::statusLine, this, &MotionSystemWidget::appendLog);
    connect(c, &MotionSystemController::errorOccurred, this, [this](const QString &message) {
        appendLog(QStringLiteral("! %1").arg(message));
    });
    connect(c, &MotionSystemController::axisPositionsUpdated, this,
            &MotionSystemWidget::onAxisPositions);
    connect(c, &MotionSystemController::mapConfirmedChanged, this,
            &MotionSystemWidget::refreshPositionRows);
    connect(c, &MotionSystemController::sleepFlagChanged, m_settingsCard,
            &MotionSettingsCard::refreshSleepNote);
    // Applied and echoed settings take the same path, so the fields end up with what was clamped
    // or what the board reported. The fields are filled first because updateActuatorBars reads the
    // park value from its row.
    const auto onSettings = [this](const MotionSystemSettings &s) {
        showSettings(s);
        updateActuatorBars();
    };
    connect(c, &MotionSystemController::settingsApplied, this, onSettings);
    connect(c, &MotionSystemController::settingsEchoed, this, onSettings);
    connect(c, &MotionSystemController::testStarted, this,
            &MotionSystemWidget::refreshTestControls);
    // A test that this page did not start has no refresh timer running, so the controls need this
    // one late refresh to return to idle. With the page as context, the call is dropped if the
    // page is destroyed within the half second.
    connect(c, &MotionSystemController::testFinished, this, [this] {
        QTimer::singleShot(AfterTestRefreshMs, this, &MotionSystemWidget::refreshTestControls);
    });
}

// Meant to be called while no test is being timed: m_testStartMs is a reading of the old clock and
// cannot be compared with the new one.
void MotionSystemWidget::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Takes the page to another platform size. The controller and m_platformDof change first, since
// the rebuilding below reads them. The bars are coloured after they are rebuilt, and the unsaved
// state is judged last, when the slots and position rows fit the new count.
void MotionSystemWidget::setPlatformDof(int dof)
{
    using Dof = MotionSystemController::Dof;
    m_platformDof = dof;
    m_controller->setPlatformDof(dof);
    m_actuatorsCard->setPlatformDof(dof);

    const bool surgeYaw = m_selectedDof == MotionSystemController::Surge
        || m_selectedDof == MotionSystemController::Yaw;
    // Mirrors the conditions in rebuildTestTargets: surge and yaw exist on 2DOF and from 5DOF up,
    // the others from 3DOF up. Yaw chosen on 5DOF turns into Pitch on 3DOF, and Heave turns into
    // Yaw on 2DOF. If the two differed, the chosen DOF would have no entry in the list.
    const bool keeps = surgeYaw ? (dof == 2 || dof >= 5) : dof >= 3;
    if (!keeps)
        m_selectedDof = dof == 2 ? Dof::Yaw : Dof::Pitch;
    rebuildTestTargets();

    const int count = actuatorCount(dof);
    const int stroke = m_controller->settings().strokeMm;
    for (int i = 0; i < count; ++i)
        m_testCard->ensureAxisRow(i, stroke, m_controller->axisPositions());
    m_testCard->showAxisRows(count);
    // An actuator the new platform lacks falls back to all: number 5 is gone when 3DOF leaves 0 to
    // 3.
    if (m_selectedActuator >= count)
        m_selectedActuator = -1;
    m_testCard->setActuatorCount(count, m_selectedActuator);

    m_settingsCard->fitActuatorSlots(count);
    m_actuatorsCard->rebuildActuatorBars(count, m_controller->axisPositions());
    updateActuatorBars();
    m_settingsCard->rebuildPositionRows(count, dof);
    m_settingsCard->refreshUnsavedState();
}

// Builds the list of tests for the platform: five entries for 2DOF, six for 3DOF and eight for
// 5DOF. The list and the selector share their index, so they are always filled together.
void MotionSystemWidget::rebuildTestTargets()
{
    using C = MotionSystemController;
    const int dof = m_platformDof;
    m_targets.clear();
    if (dof == 2 || dof >= 5) {
        m_targets.append({DofTest, C::Surge, C::dofName(C::Surge)});
        m_targets.append({DofTest, C::Yaw, dof == 2 ? tr("Traction loss") : tr("Yaw")});
    }
    if (dof >= 3) {
        for (C::Dof d : {C::Pitch, C::Roll, C::Heave})
            m_targets.append({DofTest, d, C::dofName(d)});
    }
    // The DOF in these three entries is a mere filler. It is read for DofTest entries only, so
    // choosing one of these keeps the DOF selected earlier.
    m_targets.append({Free, C::Pitch, tr("Free")});
    m_targets.append({FullSystem, C::Pitch, tr("Full system")});
    m_targets.append({Haptics, C::Pitch, tr("Haptics")});

    // The section on screen keeps its kind of test; a hidden page goes back to its DOF test.
    int index = -1;
    for (int i = 0; i < m_targets.size(); ++i) {
        const TestTarget &t = m_targets.at(i);
        bool match = false;
        if (m_testCard->isHapticsSectionShown())
            match = t.kind == Haptics;
        else if (m_testCard->isFullSectionShown())
            match = t.kind == FullSystem;
        else if (m_testCard->isFreeSectionShown())
            match = t.kind == Free;
        else
            match = t.kind == DofTest && t.dof == m_selectedDof;
        if (match)
            index = i;
    }
    // With no match the first entry is taken, which exists on all platforms because the last three
    // are always added.
    index = std::max(index, 0);
    QStringList labels;
    for (const TestTarget &t : std::as_const(m_targets))
        labels << t.label;
    m_testCard->setTargets(labels, index);
    // The same index can now mean another test: 1 is Yaw on 5DOF but Roll on 3DOF. The choice is
    // therefore applied directly and not left to a change signal from the selector.
    selectTestTarget(index);
}

// An index outside the list, such as -1 for no selection, changes nothing. The free test shares
// the first section with the DOF tests because both take travel, speed and duration from the same
// rows.
void MotionSystemWidget::selectTestTarget(int index)
{
    if (index < 0 || index >= m_targets.size())
        return;
    m_selectedTarget = index;
    const TestTarget &t = m_targets.at(index);
    if (t.kind == DofTest)
        m_selectedDof = t.dof;
    m_testCard->showSections(t.kind == DofTest || t.kind == Free, t.kind == Free,
                             t.kind == FullSystem, t.kind == Haptics);
    refreshTestControls();
}

void MotionSystemWidget::onRefreshPorts()
{
    m_controllerCard->refreshPorts();
    refreshConnectionState();
}

// One button for both directions, decided by the controller's actual state and not by the button's
// text. The result of connectPort is not looked at, since the page follows connectedChanged and
// errorOccurred.
void MotionSystemWidget::onConnectClicked()
{
    if (m_controller->isConnected()) {
        m_controller->disconnectPort();
        return;
    }
    const QString port = m_controllerCard->currentPortName();
    if (port.isEmpty()) {
        cadrel::showToast(this, tr("Choose a serial port first"));
        appendLog(tr("! Select a serial port first"));
        return;
    }
    m_controller->connectPort(port);
}

// The state word counts only together with an open port, so a word left from an earlier link
// cannot light the homing or calibration marks.
void MotionSystemWidget::refreshConnectionState()
{
    const bool connected = m_controller->isConnected();
    const QString state = m_controller->state();
    m_controllerCard->refreshState(connected, state);

    const bool homing = connected && state == QLatin1String("homing");
    m_testCard->homeDot()->setColor(homing ? cadrel::Tokens::amber : QColor(Qt::transparent));
    m_testCard->homeDot()->setPulsing(homing, 900);
    m_testCard->homeButton()->setText(QStringLiteral("    ")
                                      + (homing ? tr("Homing…") : tr("Auto home")));

    const bool calibrating = connected && state == QLatin1String("calibrate");
    m_testCard->calibrationDot()->setColor(calibrating ? cadrel::Tokens::accent
                                                       : QColor(Qt::transparent));
    // An empty style sheet drops the highlight and lets the inherited look through again.
    m_testCard->calibrationButton()->setStyleSheet(
        calibrating ? QStringLiteral("QPushButton { background: %1; border-color: %2; }")
                          .arg(cadrel::colorName(cadrel::Tokens::blueSoft),
                               cadrel::colorName(cadrel::Tokens::accent))
                    : QString());
    updateActuatorBars();
}

// Gets the button's new checked state. The link and the log are written before the callback,
// because the dialog it opens keeps control until the user closes it.
void MotionSystemWidget::toggleWebPanel(bool checked)
{
    QLabel *link = m_controllerCard->webLinkLabel();
    if (!checked) {
        m_webPanel->stop();
        link->clear();
        link->hide();
        appendLog(tr("Web panel stopped"));
        return;
    }
    if (m_webPanel->start(FirstWebPort)) {
        const QString url = m_webPanel->url();
        link->setStyleSheet(
            QStringLiteral("color: %1;").arg(cadrel::colorName(cadrel::Tokens::blueText)));
        link->setText(tr("Web panel running at %1").arg(url));
        link->show();
        appendLog(tr("Web panel started at %1").arg(url));
        if (m_qrCallback)
            m_qrCallback();
        return;
    }
    // The click has already checked the button, so it is set back by hand. setChecked emits no
    // clicked signal, so this slot does not run again and the error text below stays visible.
    m_controllerCard->webButton()->setChecked(false);
    link->setStyleSheet(
        QStringLiteral("color: %1;").arg(cadrel::colorName(cadrel::Tokens::redText)));
    link->setText(tr("Web panel failed to start (ports 8090-8099 all in use)"));
    link->show();
    appendLog(tr("! Web panel failed to start (ports 8090-8099 in use)"));
}

// exec runs an event loop of its own, so timers and serial input are still served behind the open
// dialog.
void MotionSystemWidget::showWebDialog()
{
    MotionWebDialog dialog(m_webPanel->url(), this);
    dialog.exec();
}

bool MotionSystemWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The label also shows the failure text, so a click counts only while the panel is listening.
    // Returning true ends the handling of the event; all others go on to the base class.
    if (watched == m_controllerCard->webLinkLabel()
        && event->type() == QEvent::MouseButtonRelease && m_webPanel->isListening()
        && m_qrCallback) {
        m_qrCallback();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Call it only after the controller has accepted the test. A start time of 0 or more is the sign
// in refreshTestControls that this page is timing a test, and the timer then repaints the progress
// every 100 ms.
void MotionSystemWidget::startTestClock(int seconds)
{
    m_runningSeconds = seconds;
    m_testStartMs = now();
    m_refreshTimer->start();
}

// Starts the test of the chosen target with the values of its rows. The speed row is in hundredths
// of a hertz, as the controller takes it, and the full test's minutes are turned into seconds for
// the countdown. A refused start is explained through errorOccurred, which lands in the log.
void MotionSystemWidget::onTestClicked()
{
    if (m_selectedTarget < 0 || m_selectedTarget >= m_targets.size())
        return;
    MotionTestCard *t = m_testCard;
    const int travel = t->travelRow()->value();
    const int speed = t->speedRow()->value();
    const int duration = t->durationRow()->value();
    bool started = false;
    int seconds = 0;
    switch (m_targets.at(m_selectedTarget).kind) {
    case DofTest:
        started = m_controller->startDofTest(m_selectedDof, travel, speed, duration);
        seconds = duration;
        break;
    case Free:
        started = m_controller->startActuatorTest(m_selectedActuator, travel, speed, duration);
        seconds = duration;
        break;
    case FullSystem:
        started = m_controller->startFullSystemTest(t->totalTimeRow()->value());
        seconds = t->totalTimeRow()->value() * 60;
        break;
    case Haptics:
        started = m_controller->startHapticTest(-1, t->amplitudeRow()->value(),
                                                t->frequencyRow()->value(),
                                                t->hapticDurationRow()->value());
        seconds = t->hapticDurationRow()->value();
        break;
    }
    m_runningSeconds = seconds;
    if (started)
        startTestClock(seconds);
    // testStarted has already refreshed the controls during the start call, but before the test
    // clock was set. This second pass is what shows the countdown at once.
    refreshTestControls();
}

// A short shake of 2.0 mm at 8 Hz for 2 seconds, by which the user can tell where an actuator
// sits. The clock gets the same 2 seconds, so the two numbers have to be changed together. The log
// counts actuators from 1.
void MotionSystemWidget::buzz(int actuator)
{
    if (m_controller->startHapticTest(actuator, 20, 8, 2)) {
        startTestClock(2);
        appendLog(tr("Buzzing actuator %1").arg(actuator + 1));
    }
    refreshTestControls();
}

// Sets the run button, the other buttons, the rows and the hint from the controller's present
// state. It is called by the refresh timer and after changes of connection, state, target or test,
// so it must not start anything itself.
void MotionSystemWidget::refreshTestControls()
{
    const bool connected = m_controller->isConnected();
    const bool running = m_controller->isTestRunning();
    const bool canRun = connected && !running && m_controller->state() == QLatin1String("ready");
    MotionRunButton *run = m_testCard->runButton();

    // A test started elsewhere runs without a start time here, and then the button keeps its idle
    // text but stays disabled. After 2.3 of 8 seconds the progress is 0.2875 and the rest of 5.7
    // is rounded up to 6.
    if (running && m_testStartMs >= 0 && m_runningSeconds > 0) {
        const double elapsed = (now() - m_testStartMs) / 1000.0;
        run->progress = std::min(elapsed / m_runningSeconds, 1.0);
        run->update();
        const int remaining = std::max(0, int(std::ceil(m_runningSeconds - elapsed)));
        // From 120 seconds up the rest is given in minutes, rounded up: 120 gives 2 and 121 gives
        // 3.
        run->setText(remaining < 120 ? tr("Running · %1s").arg(remaining)
                                     : tr("Running · %1 min").arg((remaining + 59) / 60));
    } else {
        run->progress = 0;
        run->update();
        run->setText(tr("Run test"));
        // The timer switches itself off at the first refresh after a test. Resetting the start
        // time keeps a later test started elsewhere from being measured against this one's start.
        if (!running) {
            m_refreshTimer->stop();
            m_testStartMs = -1;
        }
    }

    run->setEnabled(canRun);
    run->setCursor(canRun ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    // Heartbeat or not: a board that stopped answering must still be releasable and homeable.
    m_testCard->homeButton()->setEnabled(connected && !running);
    m_testCard->calibrationButton()->setEnabled(connected && !running);
    // Stays enabled during a test, because releasing the motors is the way to abort it.
    m_testCard->releaseButton()->setEnabled(connected);
    m_testCard->setAxisRowsEnabled(canRun);

    refreshPositionRows();
    m_settingsCard->refreshSleepNote();

    // The pointer is good only until m_targets changes, so it is used within this call and never
    // stored. Without a valid selection the hint for a running test still appears, with an empty
    // name.
    const TestTarget *target = m_selectedTarget >= 0 && m_selectedTarget < m_targets.size()
        ? &m_targets.at(m_selectedTarget)
        : nullptr;
    QString hint;
    if (!connected) {
        hint = tr("Connect the controller to run tests");
    } else if (running) {
        if (target && target->kind == FullSystem)
            hint = tr("Running the full system test — Release aborts");
        else if (target && target->kind == Haptics)
            hint = tr("Running haptics: %1 mm at %2 Hz — Release aborts")
                       .arg(m_testCard->amplitudeRow()->value() / 10.0, 0, 'f', 1)
                       .arg(m_testCard->frequencyRow()->value());
        else
            hint = tr("Running %1 at %2% travel — Release aborts")
                       .arg(target ? target->label : QString())
                       .arg(m_testCard->travelRow()->value());
    } else {
        hint = canRun ? tr("Stand clear of the platform before running a test")
                      : tr("Waiting for the controller to be ready");
    }
    m_testCard->hintLabel()->setText(hint);
    updateActuatorBars();
}

// Besides filling the settings card, this fits the axis rows to the stroke, so a stroke reported
// by the board also changes how far a row can be moved.
void MotionSystemWidget::showSettings(const MotionSystemSettings &s)
{
    m_testCard->fitAxisRanges(s.strokeMm);
    m_settingsCard->showSettings(s);
}

// settingsApplied runs showSettings while applySettings is still at work, so the fields already
// hold the clamped values when the unsaved state is judged at the end. Asking earlier would
// compare the user's raw entries.
void MotionSystemWidget::onSaveSettings()
{
    m_controller->applySettings(m_settingsCard->settingsFromUi());
    refreshPositionRows();
    m_settingsCard->refreshSleepNote();
    const bool connected = m_controller->isConnected();
    appendLog(connected ? tr("Settings saved & applied")
                        : tr("Settings saved — will apply on connect"));
    cadrel::showToast(this, connected ? tr("Saved to controller") : tr("Saved — applies on connect"));
    m_settingsCard->refreshUnsavedState();
}

void MotionSystemWidget::refreshPositionRows()
{
    m_settingsCard->refreshPositionRows();
}

// The park value comes from the slider, so its mark follows the hand before anything is saved,
// while the stroke is the one in the controller's settings.
void MotionSystemWidget::updateActuatorBars()
{
    QColor fill = cadrel::Tokens::disabled;
    if (m_controller->isConnected())
        fill = m_controller->isTestRunning() ? cadrel::Tokens::accent : cadrel::Tokens::inverse;
    m_actuatorsCard->updateBars(fill, m_controller->settings().strokeMm,
                                m_settingsCard->parkRow()->value());
}

// Passes reported positions to the rows and bars; an axis missing from the report keeps its last
// bar position. The axis rows are also told whether manual moves are possible, which needs a ready
// board and no running test.
void MotionSystemWidget::onAxisPositions(const QMap<int, int> &mmByAxis)
{
    const bool canMove = m_controller->state() == QLatin1String("ready")
        && !m_controller->isTestRunning();
    m_testCard->updateAxisRows(mmByAxis, canMove);
    for (auto it = mmByAxis.cbegin(); it != mmByAxis.cend(); ++it)
        m_actuatorsCard->setPosition(it.key(), it.value());
    updateActuatorBars();
}

// Slot for the controller's status lines and the one way into the log for this page. A leading "!
// " marks errors and warnings, and callers put it there themselves.
void MotionSystemWidget::appendLog(const QString &text)
{
    m_logCard->appendLog(text);
}

} // namespace rigvane
