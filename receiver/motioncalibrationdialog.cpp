/*
 * Shows a calibration wizard in one window: an introduction, three measuring steps and a closing
 * page, with setStep() swapping the texts on the same widgets. Pressing the main button starts a
 * measurement in the manager and sets m_waiting. The manager's signals then move the dialog
 * forward, or leave an error text for another try. refresh() works out which buttons are enabled
 * and what the status line says from the step, the waiting flag, the error text and the manager,
 * so code that changes one of these calls it afterwards.
 */
#include "receiver/motioncalibrationdialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "core/rigvanecontroller.h"
#include "receiver/carposewidget.h"
#include "receiver/receiverconfigmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// The page after the three measuring steps: 0 is the introduction, 1 to 3 measure, 4 closes.
constexpr int kFinished = 4;
constexpr int kRefreshMs = 1000;

} // namespace

// Builds the widgets once and leaves the caption, title, body and main button empty for setStep()
// to fill. The controller is used at once to fetch the manager, so it must not be null.
MotionCalibrationDialog::MotionCalibrationDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_manager(controller->receiverConfigManager())
{
    setWindowTitle(tr("FFB and motion calibration"));
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 22);
    layout->setSpacing(12);

    m_caption = cadrel::makeLabel(QString(), "muted", this);
    m_caption->setObjectName(QStringLiteral("stepCaption"));
    layout->addWidget(m_caption);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    m_title->setWordWrap(true);
    m_title->setFont(cadrel::font(20, 600));
    layout->addWidget(m_title);
    m_body = cadrel::makeLabel(QString(), nullptr, this);
    m_body->setObjectName(QStringLiteral("stepBody"));
    m_body->setWordWrap(true);
    layout->addWidget(m_body);
    m_carView = new CarPoseWidget(this);
    m_carView->setObjectName(QStringLiteral("carView"));
    layout->addWidget(m_carView);
    // It carries the manager's sentences, which may quote the receiver: plain text only.
    m_status = cadrel::makeLabel(QString(), "muted", this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    // Keeps two lines' worth of room even when the status is empty, so the buttons below move less
    // as messages come and go.
    m_status->setMinimumHeight(36);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_backButton = cadrel::makeButton(tr("Back"), false, this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    buttons->addWidget(m_backButton);
    buttons->addStretch(1);
    m_primaryButton = cadrel::makeButton(QString(), true, this);
    m_primaryButton->setObjectName(QStringLiteral("primaryButton"));
    m_primaryButton->setMinimumWidth(170);
    buttons->addWidget(m_primaryButton);
    layout->addLayout(buttons);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("calibrationRefreshTimer"));
    m_refreshTimer->setInterval(kRefreshMs);

    connect(m_primaryButton, &QPushButton::clicked, this, &MotionCalibrationDialog::onPrimaryClicked);
    connect(m_backButton, &QPushButton::clicked, this, &MotionCalibrationDialog::onBackClicked);
    // The plain pointer serves for the connections here; later code goes through the QPointer,
    // which turns null if the manager is destroyed while the dialog is open.
    ReceiverConfigManager *manager = m_manager.data();
    connect(manager, &ReceiverConfigManager::mountingChanged, this,
            &MotionCalibrationDialog::onMountingChanged);
    connect(manager, &ReceiverConfigManager::gyroCalChanged, this,
            &MotionCalibrationDialog::onGyroCalChanged);
    connect(manager, &ReceiverConfigManager::stateChanged, this, &MotionCalibrationDialog::refresh);
    connect(manager, &ReceiverConfigManager::capsChanged, this, &MotionCalibrationDialog::refresh);
    // Whether the receiver answers changes without a signal of its own (the radio link).
    connect(m_refreshTimer, &QTimer::timeout, this, &MotionCalibrationDialog::refresh);
    m_refreshTimer->start();
    // Comes after the widgets and m_manager are set, since setStep() writes to the labels, the car
    // view and both buttons.
    setStep(0);

    cadrel::applyDialogChrome(this, tr("Teach the receiver how it sits in the car"));
}

// Enters a page and ends the wait of the one before. Values outside the range are clamped, so -1
// gives 0 and 7 gives 4. m_errorText is left alone: callers clear it or set it themselves.
void MotionCalibrationDialog::setStep(int step)
{
    m_step = qBound(0, step, kFinished);
    m_waiting = false;
    switch (m_step) {
    case 0:
        m_caption->setText(tr("Before you start"));
        m_title->setText(tr("Calibrate force feedback and motion"));
        m_body->setText(tr("Three quick steps with the car on a flat surface. The receiver learns "
                           "which way is forward and zeroes its gyro, so the wheel and the motion "
                           "rig move the right way.\n\nDo it once per car, and again if you move the "
                           "receiver. Keep your hands off the wheel and pedals while you do it."));
        m_primaryButton->setText(tr("Start"));
        break;
    case 1:
        m_caption->setText(tr("Step 1 of 3"));
        m_title->setText(tr("Put the car flat"));
        m_body->setText(tr("Set the car on a flat, level surface with all four wheels down. Let go "
                           "of it, then press the button and don't touch it for a moment."));
        m_primaryButton->setText(tr("The car is flat"));
        break;
    case 2:
        m_caption->setText(tr("Step 2 of 3"));
        m_title->setText(tr("Lift the front"));
        m_body->setText(tr("Lift the FRONT of the car about 30° (rear wheels stay on the ground) "
                           "and hold it steady. Press the button while you hold it there."));
        m_primaryButton->setText(tr("I'm holding it up"));
        break;
    case 3:
        m_caption->setText(tr("Step 3 of 3"));
        m_title->setText(tr("Put it back down"));
        m_body->setText(tr("Set the car back down flat and let go. Press the button and keep the "
                           "car still for a couple of seconds."));
        m_primaryButton->setText(tr("The car is still"));
        break;
    default:
        m_caption->setText(tr("Finished"));
        m_title->setText(tr("All set"));
        m_body->setText(tr("The receiver saved how it sits in the car and its gyro is calibrated. "
                           "Force feedback and the motion rig now follow the car the right way.\n\n"
                           "Check it in Extras → FFB and motion preview: lift the front and the "
                           "preview should pitch up."));
        m_primaryButton->setText(tr("Done"));
        break;
    }
    // Matches the text of step 2, which asks for about 30°; the other pages show the car level.
    m_carView->setLiftDegrees(m_step == 2 ? 30.0 : 0.0);
    m_carView->setDone(m_step == kFinished);
    refresh();
}

// Starts the measurement of the current step; the page itself changes later, when the manager
// reports the result. The introduction and the closing page measure nothing and return early.
void MotionCalibrationDialog::onPrimaryClicked()
{
    m_errorText.clear();
    if (m_step == 0) {
        setStep(1);
        return;
    }
    if (m_step == kFinished) {
        accept();
        return;
    }
    // Step 1 calls detectMounting(0) for the flat position, step 2 detectMounting(1) for the
    // lifted front, and step 3 calibrateGyro(). A manager that is gone counts as a failed start.
    bool ok = false;
    if (m_manager)
        ok = m_step == 3 ? m_manager->calibrateGyro() : m_manager->detectMounting(m_step == 1 ? 0 : 1);
    if (!ok)
        m_errorText = tr("Couldn't reach the receiver. Check that it's on and transmission is "
                         "running, then try again.");
    // The manager's slots ignore signals until this is set, so a result has to arrive after the
    // starting call has returned. The refresh below picks up the progress text.
    m_waiting = ok;
    refresh();
}

// In the middle of the steps this returns to the introduction; on the first and last pages it
// closes the dialog with the rejected result, where Done on the last page accepts.
void MotionCalibrationDialog::onBackClicked()
{
    m_errorText.clear();
    if (m_step >= 1 && m_step <= 3)
        setStep(0);
    else
        reject();
}

// Moves on according to the manager's mounting state. Changes that come while the dialog isn't
// waiting, or during the gyro step, are not its own and are ignored.
void MotionCalibrationDialog::onMountingChanged()
{
    if (!m_waiting || (m_step != 1 && m_step != 2) || !m_manager)
        return;
    using Mounting = ReceiverConfigManager::MountingState;
    switch (m_manager->mountingState()) {
    case Mounting::Running:
        refresh();
        break;
    // Accepted from step 1 only, so a repeated signal during step 2 doesn't reload the page and
    // drop its wait.
    case Mounting::NeedNoseUp:
        if (m_step == 1)
            setStep(2);
        break;
    case Mounting::Done:
        if (m_step == 2)
            setStep(3);
        break;
    case Mounting::Failed:
        // A failure in either position starts again from the flat one. setStep() has already
        // refreshed with the old error text, so the new text needs the second refresh() to be
        // seen.
        setStep(1);
        m_errorText = m_manager->mountingText();
        refresh();
        break;
    case Mounting::Idle:
        break;
    }
}

void MotionCalibrationDialog::onGyroCalChanged()
{
    if (!m_waiting || m_step != 3 || !m_manager)
        return;
    using Task = ReceiverConfigManager::TaskState;
    switch (m_manager->gyroState()) {
    case Task::Running:
        refresh();
        break;
    case Task::Done:
        setStep(kFinished);
        break;
    case Task::Failed:
        // A failed gyro run stays on step 3 to be tried again there. With no setStep() on this
        // path, the wait has to be ended by hand to enable the buttons.
        m_waiting = false;
        m_errorText = m_manager->gyroText();
        refresh();
        break;
    case Task::Idle:
        break;
    }
}

// Called on each timer tick as well as on changes, so it must stay cheap and must not change the
// step or the wait.
void MotionCalibrationDialog::refresh()
{
    if (!m_manager)
        return;
    ReceiverConfigManager *manager = m_manager.data();
    // Both abilities are required from the start, so the user doesn't finish the mounting steps
    // and then get stuck at the gyro.
    const bool reachable = manager->canDetectMounting() && manager->canCalibrateGyro();
    const bool midway = m_step >= 1 && m_step <= 3;
    m_backButton->setText(midway ? tr("Start over") : tr("Close"));
    // Start over is blocked while a measurement runs, since its result would otherwise arrive on
    // the wrong page.
    m_backButton->setEnabled(!m_waiting);

    QString status;
    const char *role = "muted";
    if (m_step == kFinished) {
        if (!manager->imuAxes().isEmpty())
            status = tr("Mounting: %1").arg(manager->imuAxes());
        m_primaryButton->setEnabled(true);
    } else if (m_waiting) {
        // Waiting is tested before reachability, so a running step keeps showing the manager's
        // progress text whatever the two abilities say meanwhile.
        status = m_step == 3 ? manager->gyroText() : manager->mountingText();
        m_primaryButton->setEnabled(false);
    } else if (reachable) {
        // An error outranks the connection text. It shows only while the receiver is reachable,
        // but is kept, so it reappears once the link is back.
        if (!m_errorText.isEmpty()) {
            status = m_errorText;
            role = "danger";
        } else if (m_step == 0) {
            status = tr("Receiver connected · %1").arg(manager->statusText());
        }
        m_primaryButton->setEnabled(true);
    } else {
        // A link that exists but doesn't answer yet gets a different message from no link at all,
        // as the user has something to do only in the second case.
        if (manager->isUsbConnected() || manager->isOverElrs())
            status = tr("Waiting for the receiver to answer… (%1)").arg(manager->statusText());
        else
            status = tr("The receiver isn't reachable. Start transmission so it answers over ELRS "
                        "(or plug in the J14 cable), with the car switched on.");
        role = "danger";
        m_primaryButton->setEnabled(false);
    }
    m_status->setText(status);
    // The style is touched only when the role changes, not on each tick.
    if (m_status->property("role").toString() != QLatin1String(role))
        cadrel::setStyleProperty(m_status, "role", QString::fromLatin1(role));
}

} // namespace rigvane
