/*
 * Walks the user through a radio calibration: an introduction, wiring, six timed measurements and
 * a summary. Console lines from the receiver go into m_measure, and a countdown timer asks it on
 * each tick whether the input was held steady long enough. A recorded value is stored for the
 * current step, and after a short pause the wizard moves on by itself. m_step is both the wizard's
 * state and the page index, and goToStep is where it changes. Calibration mode on the receiver is
 * entered when leaving the wiring page and must be left again on finishing, cancelling or closing.
 */
#include "car/radiocalibrationdialog.h"

#include "cadrelui/components/elidedcombobox.h"
// The chrome header needs the overlay type complete for its inline accessor.
#include "cadrelui/dimoverlay.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "car/escconfigdialog.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "receiver/receiverconfigmanager.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char kAmber[] = "color: #D98A00;";
const char kGreen[] = "color: #12A66A;";
const char kGrey[] = "color: #5B6675;";
const char kCardGrey[] = "color: #5B6675; font-size: 9pt; background: transparent; border: none;";
const char kCardRed[] = "color: #E5262B; font-size: 9pt; background: transparent; border: none;";
const char kCardGreen[] = "color: #12A66A; font-size: 9pt; background: transparent; border: none;";

// Plain text format keeps Qt from reading markup into text such as a port name. The object name is
// what findChild later uses to reach a label on the current page; pass null to leave it unset.
QLabel *makePlainLabel(const QString &text, const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    if (objectName)
        label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

RadioCalibrationDialog::RadioCalibrationDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setWindowTitle(tr("Radio Calibration Wizard"));
    setMinimumSize(480, 360);
    setModal(true);

    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setInterval(CountdownIntervalMs);
    buildUi();
    connect(m_countdownTimer, &QTimer::timeout, this, &RadioCalibrationDialog::onCountdownTick);
    // Without a controller the wizard still opens, but isReceiverOpen() stays false and Next is
    // never enabled on the first page.
    if (m_controller) {
        connect(m_controller->receiverConsoleLink(), &ReceiverConsoleLink::lineReceived, this,
                &RadioCalibrationDialog::onReceiverData);
        // The card follows the port whoever opens or closes it.
        connect(m_controller->receiverConsoleLink(), &ReceiverConsoleLink::connectedChanged, this,
                &RadioCalibrationDialog::updateConnectCard);
    }
    cadrel::applyDialogChrome(this, QString());
}

RadioCalibrationDialog::~RadioCalibrationDialog()
{
    // A port that was open before the wizard stays open for its owner.
    if (m_openedReceiverPort && isReceiverOpen())
        m_controller->receiverConsoleLink()->close();
}

// Builds the step caption, the connection card, the page stack and the buttons, from top to
// bottom. The card sits outside the stack, so it stays visible on every page.
void RadioCalibrationDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);

    m_stepCaption = makePlainLabel(QString(), "stepCaption", this);
    m_stepCaption->setAlignment(Qt::AlignCenter);
    m_stepCaption->setStyleSheet(QStringLiteral("color: #8A94A3; font-size: 12px;"));
    layout->addWidget(m_stepCaption);

    m_connectCard = new QFrame(this);
    m_connectCard->setObjectName(QStringLiteral("receiverConnectCard"));
    m_connectCard->setStyleSheet(QStringLiteral(
        "QFrame#receiverConnectCard { background: #FFFFFF; border: 1px solid #E6EAF0; "
        "border-radius: 8px; }"));
    auto *card = new QVBoxLayout(m_connectCard);
    card->setContentsMargins(16, 12, 16, 12);
    card->setSpacing(8);
    QLabel *heading = makePlainLabel(tr("CONNECT VEQ RECEIVER"), "receiverHeading", m_connectCard);
    heading->setStyleSheet(QStringLiteral(
        "color: #0F1720; font-size: 9pt; font-weight: bold; letter-spacing: 1px; "
        "background: transparent; border: none;"));
    card->addWidget(heading);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_portCombo = new cadrel::ElidedComboBox(m_connectCard);
    m_portCombo->setObjectName(QStringLiteral("receiverPortCombo"));
    m_portCombo->setStyleSheet(QStringLiteral(
        "QComboBox { background: #F3F5F8; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 4px; padding: 6px 10px; }QComboBox:hover { border-color: #E6EAF0; }"));
    row->addWidget(m_portCombo, 1);
    auto *refresh = new QPushButton(tr("Refresh"), m_connectCard);
    refresh->setObjectName(QStringLiteral("receiverRefreshButton"));
    refresh->setStyleSheet(QStringLiteral(
        "QPushButton { background: #F7F9FB; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 4px; padding: 6px 12px; font-weight: bold; }"
        "QPushButton:hover { background: #F7F9FB; }"));
    connect(refresh, &QPushButton::clicked, this, &RadioCalibrationDialog::onReceiverRefreshPorts);
    row->addWidget(refresh);
    m_connectButton = new QPushButton(tr("Connect"), m_connectCard);
    m_connectButton->setObjectName(QStringLiteral("receiverConnectButton"));
    cadrel::setStyleProperty(m_connectButton, "danger", false);
    cadrel::setStyleProperty(m_connectButton, "primary", true);
    connect(m_connectButton, &QPushButton::clicked, this,
            &RadioCalibrationDialog::onReceiverConnectClicked);
    row->addWidget(m_connectButton);
    card->addLayout(row);

    m_connectStatus = makePlainLabel(QString(), "receiverStatus", m_connectCard);
    m_connectStatus->setWordWrap(true);
    m_connectStatus->setStyleSheet(QLatin1String(kCardGrey));
    card->addWidget(m_connectStatus);
    layout->addWidget(m_connectCard);

    // The order of these calls is the step numbering: goToStep uses the step as the page index.
    // The introduction is 0, wiring 1, throttle 2 to 4, steering 5 to 7 and the summary 8. Moving
    // a page also means changing stepChannel, recordValue and the captions.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildIntroPage());
    m_pages->addWidget(buildWiringPage());
    m_pages->addWidget(buildMeasurePage(
        tr("Throttle Calibration - Step 1/3"),
        tr("Press and hold FULL THROTTLE (max gas).\n\nKeep it steady for 5 seconds.")));
    m_pages->addWidget(buildMeasurePage(
        tr("Throttle Calibration - Step 2/3"),
        tr("Release the throttle completely.\n\nLeave it at NEUTRAL position for 5 seconds.")));
    m_pages->addWidget(buildMeasurePage(
        tr("Throttle Calibration - Step 3/3"),
        tr("Press and hold FULL REVERSE (max brake).\n\nKeep it steady for 5 seconds.")));
    m_pages->addWidget(buildMeasurePage(
        tr("Steering Calibration - Step 1/3"),
        tr("Turn the steering wheel FULL LEFT.\n\nKeep it steady for 5 seconds.")));
    m_pages->addWidget(buildMeasurePage(
        tr("Steering Calibration - Step 2/3"),
        tr("Release the steering wheel to CENTER position.\n\nKeep it steady for 5 seconds.")));
    m_pages->addWidget(buildMeasurePage(
        tr("Steering Calibration - Step 3/3"),
        tr("Turn the steering wheel FULL RIGHT.\n\nKeep it steady for 5 seconds.")));
    m_pages->addWidget(buildCompletePage());
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_backButton = new QPushButton(tr("Back"), this);
    m_backButton->setObjectName(QStringLiteral("backBtn"));
    connect(m_backButton, &QPushButton::clicked, this, &RadioCalibrationDialog::onPrevStep);
    buttons->addWidget(m_backButton);
    buttons->addStretch();
    m_nextButton = new QPushButton(tr("Next"), this);
    m_nextButton->setObjectName(QStringLiteral("nextBtn"));
    cadrel::setStyleProperty(m_nextButton, "primary", true);
    connect(m_nextButton, &QPushButton::clicked, this, &RadioCalibrationDialog::onNextStep);
    buttons->addWidget(m_nextButton);
    layout->addLayout(buttons);

    // Comes last because filling the port list also runs updateConnectCard and updateStepUi, which
    // write to the card, the caption and both buttons.
    onReceiverRefreshPorts();
    updateStepUi();
}

// Every page opens with its centred title and instruction.
static void addPageHeading(QVBoxLayout *layout, const QString &title, const QString &instruction,
                           QWidget *page)
{
    QLabel *titleLabel = makePlainLabel(title, "titleLabel", page);
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);
    QLabel *text = makePlainLabel(instruction, "instructionLabel", page);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
}

// Builds a page of heading and text. With a non-null summary pointer it also adds an empty label
// and hands it back, to be filled in later; the introduction and wiring pages pass null.
static QWidget *buildTextPage(QWidget *parent, const QString &title, const QString &instruction,
                              QLabel **summary)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    addPageHeading(layout, title, instruction, page);
    if (summary) {
        *summary = makePlainLabel(QString(), "summaryLabel", page);
        (*summary)->setAlignment(Qt::AlignCenter);
        (*summary)->setStyleSheet(
            QStringLiteral("color: #12A66A; font-family: 'Geist Mono'; font-size: 12px;"));
        layout->addWidget(*summary);
    }
    layout->addStretch();
    return page;
}

QWidget *RadioCalibrationDialog::buildIntroPage()
{
    return buildTextPage(
        this, tr("Radio Calibration"),
        tr("This wizard calibrates the VEQ Receiver with your own RC radio, so that the drive "
           "settings match its throttle and steering.\n\n"
           "Before you go on:\n"
           "• Plug the VEQ Receiver into this computer and connect it with the card above.\n"
           "• Switch your radio transmitter on; it must be bound to the car's own receiver.\n"
           "• Have servo wires ready to link that receiver to the VEQ Receiver.\n\n"
           "Then press 'Next'."),
        nullptr);
}

QWidget *RadioCalibrationDialog::buildWiringPage()
{
    // The wiring fixes the channel meaning used elsewhere: CH1 carries steering and CH2 throttle,
    // as in stepChannel and the failsafe command.
    return buildTextPage(
        this, tr("Connect Calibration Wires"),
        tr("1. Disconnect the steering servo and the ESC from the VEQ Receiver's CH1 and CH2 "
           "pins.\n"
           "2. With servo wires, connect your car receiver's CH1 (steering) output to the VEQ "
           "Receiver's CH1 pin, and its CH2 (throttle) output to the CH2 pin.\n"
           "3. Switch your radio on.\n\n"
           "Press 'Next' to start calibration."),
        nullptr);
}

// Builds one measuring page. All six use the same child names, so the labels must be looked up on
// the current page and not on the whole dialog.
QWidget *RadioCalibrationDialog::buildMeasurePage(const QString &title, const QString &instruction)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    addPageHeading(layout, title, instruction, page);
    layout->addStretch();
    QLabel *value = makePlainLabel(QStringLiteral("---"), "valueLabel", page);
    value->setAlignment(Qt::AlignCenter);
    layout->addWidget(value);
    QLabel *status = makePlainLabel(tr("Waiting for input..."), "statusLabel", page);
    status->setAlignment(Qt::AlignCenter);
    status->setStyleSheet(QLatin1String(kGrey));
    layout->addWidget(status);
    QLabel *countdown = makePlainLabel(QString(), "countdownLabel", page);
    countdown->setAlignment(Qt::AlignCenter);
    layout->addWidget(countdown);
    auto *progress = new QProgressBar(page);
    // The bar counts held seconds, so it is full exactly when the countdown reaches zero.
    progress->setRange(0, RadioCalibrationMeasure::HoldSeconds);
    progress->setValue(0);
    progress->setTextVisible(false);
    layout->addWidget(progress);
    layout->addStretch();
    return page;
}

QWidget *RadioCalibrationDialog::buildCompletePage()
{
    // The values are not in the profile yet: the drive settings dialog saves them when applied.
    return buildTextPage(
        this, tr("Calibration Complete!"),
        tr("Well done! The VEQ Transmitter and VEQ Receiver are now calibrated with your radio, "
           "and the receiver's failsafe is set to the measured neutral and centre.\n\n"
           "The measured values go into the drive settings; they are saved to your profile when "
           "you apply the drive settings.\n\n"
           "Remove the calibration wires and restore the car's usual receiver wiring, then press "
           "'Finish' to close the wizard."),
        &m_summaryLabel);
}

// Passes the six values to the drive settings dialog and returns true, or returns false and leaves
// that dialog untouched. Both tests are needed: the result shows the user pressed Finish, and the
// step shows the wizard reached its summary.
bool RadioCalibrationDialog::handOverTo(EscConfigDialog &drive) const
{
    if (result() != QDialog::Accepted || m_step != CompleteStep)
        return false;
    drive.applyRadioCalibration(m_throttleMax, m_throttleNeutral, m_throttleReverse,
                                m_steeringLeft, m_steeringCenter, m_steeringRight);
    return true;
}

// A true result also proves that m_controller is not null, which lets callers use the link without
// a second test.
bool RadioCalibrationDialog::isReceiverOpen() const
{
    return m_controller && m_controller->receiverConsoleLink()->isConnected();
}

void RadioCalibrationDialog::writeCommand(const QByteArray &command)
{
    // A closed port swallows the write; no result is looked at.
    if (m_controller)
        m_controller->receiverConsoleLink()->write(command);
}

// Steps 2 to 4 measure throttle on Ch2 and steps 5 to 7 steering on Ch1. The answer only has
// meaning on a measuring step.
RadioCalibrationMeasure::Channel RadioCalibrationDialog::stepChannel() const
{
    return m_step >= 5 ? RadioCalibrationMeasure::Ch1 : RadioCalibrationMeasure::Ch2;
}

// Derives the buttons and the caption from the step, the measurement and the connection. It
// changes no wizard state, so it can be called after any change, and has to be, as nothing else
// keeps the buttons current.
void RadioCalibrationDialog::updateStepUi()
{
    if (!m_nextButton)
        return;
    const bool open = isReceiverOpen();
    const bool measuringStep = m_step >= FirstMeasureStep && m_step <= LastMeasureStep;
    // Back works from the wiring page to the last measurement, but not during a hold or in the
    // pause after a recording, when finish() is about to advance the step.
    m_backButton->setEnabled(m_step >= SetupStep && m_step <= LastMeasureStep
                             && !m_measure.isMeasuring() && !m_recorded);
    if (m_step == CompleteStep) {
        m_nextButton->setText(tr("Finish"));
        m_nextButton->setEnabled(true);
    } else if (measuringStep) {
        // m_recorded covers the pause between a recorded value and the next page, so the button
        // does not offer Start again in that time.
        if (m_measure.isMeasuring() || m_recorded) {
            m_nextButton->setText(tr("Calibrating..."));
            m_nextButton->setEnabled(false);
        } else {
            m_nextButton->setText(tr("Start"));
            m_nextButton->setEnabled(open);
        }
    } else {
        m_nextButton->setText(tr("Next"));
        m_nextButton->setEnabled(open);
    }

    QString caption;
    if (m_step == IntroStep)
        caption = tr("Introduction");
    else if (m_step == SetupStep)
        caption = tr("Step 1 of 8 - Setup");
    else if (m_step <= 4)
        caption = tr("Step %1 of 8 - Throttle Calibration").arg(m_step);
    else if (m_step <= LastMeasureStep)
        caption = tr("Step %1 of 8 - Steering Calibration").arg(m_step);
    else
        caption = tr("Complete!");
    m_stepCaption->setText(caption);
}

// Moves to a step and drops any running measurement, so a new page always starts idle. Values
// recorded on earlier steps are kept, and going back to a page and measuring again replaces its
// value.
void RadioCalibrationDialog::goToStep(int step)
{
    m_countdownTimer->stop();
    m_measure.stop();
    m_recorded = false;
    updateStepUi();
    m_step = step;
    m_pages->setCurrentIndex(step);
    updateStepUi();
}

// One button has three roles: it closes the wizard on the summary, starts a hold on a measuring
// page, and turns the page on the first two.
void RadioCalibrationDialog::onNextStep()
{
    if (m_step == CompleteStep) {
        accept();
        return;
    }
    if (m_step >= FirstMeasureStep && m_step <= LastMeasureStep) {
        // Measuring pages return without turning the page; finish() does that once a value has
        // been recorded.
        if (!m_measure.isMeasuring() && !m_recorded && isReceiverOpen())
            startMeasuring();
        return;
    }
    // Next is only offered with the receiver open; a direct call without it changes nothing.
    if (!isReceiverOpen())
        return;
    // The command goes out once, when leaving the wiring page. The flag also tells exitCalibration
    // that there is a mode to leave.
    if (m_step == SetupStep && !m_calibrationEntered) {
        writeCommand(QByteArrayLiteral("ENTER_CALIB\n"));
        m_calibrationEntered = true;
    }
    goToStep(m_step + 1);
}

void RadioCalibrationDialog::onPrevStep()
{
    // Calibration mode stays entered; going forward again writes no second ENTER_CALIB.
    if (m_step > IntroStep && m_step < CompleteStep && !m_measure.isMeasuring() && !m_recorded)
        goToStep(m_step - 1);
}

// Feeds each console line to the measurement and refreshes the live value on a measuring page.
void RadioCalibrationDialog::onReceiverData(const QString &line)
{
    // Parsing comes before the step test, so channel values are followed on the other pages too
    // and a measuring page can show one with the next line.
    parseLine(line);
    if (m_step < FirstMeasureStep || m_step > LastMeasureStep)
        return;
    const RadioCalibrationMeasure::Channel ch = stepChannel();
    // A channel the receiver never reported keeps its dash rather than a made-up 0.
    if (!m_measure.hasSeen(ch))
        return;
    if (auto *value = m_pages->currentWidget()->findChild<QLabel *>(QStringLiteral("valueLabel"))) {
        value->setText(QStringLiteral("%1 us (CRSF: %2)")
                           .arg(m_measure.latestMicros(ch))
                           .arg(m_measure.latestCrsf(ch)));
    }
}

void RadioCalibrationDialog::parseLine(const QString &line)
{
    m_measure.parseLine(line);
}

// Sets the status text on the current page. Pages without such a label, such as the introduction,
// are left alone.
void RadioCalibrationDialog::setPageStatus(const QString &text, const QString &style)
{
    if (auto *status = m_pages->currentWidget()->findChild<QLabel *>(QStringLiteral("statusLabel"))) {
        status->setText(text);
        status->setStyleSheet(style);
    }
}

// Sets the countdown text and the bar of the current page. A negative progress leaves the bar
// where it is, as recordValue does to keep it full beside the OK.
void RadioCalibrationDialog::setPageCountdown(const QString &text, int progress)
{
    QWidget *page = m_pages->currentWidget();
    if (auto *countdown = page->findChild<QLabel *>(QStringLiteral("countdownLabel")))
        countdown->setText(text);
    if (progress >= 0) {
        if (auto *bar = page->findChild<QProgressBar *>())
            bar->setValue(progress);
    }
}

// Starts a hold for the current step's channel. The measurement must be started before the page is
// updated, because the countdown shown and the disabled buttons are both read from it.
void RadioCalibrationDialog::startMeasuring()
{
    m_recorded = false;
    m_measure.start(stepChannel());
    setPageStatus(tr("Hold steady..."), QLatin1String(kAmber));
    setPageCountdown(QString::number(m_measure.countdown()), 0);
    updateStepUi();
    m_countdownTimer->start(CountdownIntervalMs);
}

void RadioCalibrationDialog::onRetry()
{
    if (m_step >= FirstMeasureStep && m_step <= LastMeasureStep && isReceiverOpen())
        startMeasuring();
}

// Advances the hold by one tick and shows the outcome. Only Recorded stores a value; Unsteady and
// Waiting keep the timer running, so the user can correct the input without pressing Start again.
void RadioCalibrationDialog::onCountdownTick()
{
    const int hold = RadioCalibrationMeasure::HoldSeconds;
    switch (m_measure.tick()) {
    case RadioCalibrationMeasure::TickResult::Idle:
        m_countdownTimer->stop();
        return;
    case RadioCalibrationMeasure::TickResult::Unsteady:
        setPageStatus(tr("Hold steady! Input moving too much..."), QLatin1String(kAmber));
        // The display goes back to the full hold time and an empty bar, since the held seconds no
        // longer count.
        setPageCountdown(QString::number(hold), 0);
        return;
    case RadioCalibrationMeasure::TickResult::Waiting:
        setPageStatus(tr("Waiting for receiver data... Check the wires and that your radio is on."),
                      QLatin1String(kAmber));
        return;
    case RadioCalibrationMeasure::TickResult::Steady:
        setPageStatus(tr("Good! Keep holding..."), QLatin1String(kGreen));
        // The bar shows the time already held: with a hold of 5 and a countdown of 3 it stands at
        // 2.
        setPageCountdown(QString::number(m_measure.countdown()), hold - m_measure.countdown());
        return;
    case RadioCalibrationMeasure::TickResult::Recorded:
        setPageStatus(tr("Good! Keep holding..."), QLatin1String(kGreen));
        setPageCountdown(QString::number(0), hold);
        recordValue();
        return;
    }
}

// Stores the measured value under the current step and schedules the move to the next page.
void RadioCalibrationDialog::recordValue()
{
    // Stopped first, so no further tick can arrive during the pause and overwrite the success
    // message.
    m_countdownTimer->stop();
    const int value = m_measure.recordedValue();
    // The case numbers are the page positions set up in buildUi. On any other step nothing is
    // stored and no advance is scheduled.
    switch (m_step) {
    case 2: m_throttleMax = value; break;
    case 3: m_throttleNeutral = value; break;
    case 4: m_throttleReverse = value; break;
    case 5: m_steeringLeft = value; break;
    case 6: m_steeringCenter = value; break;
    case 7: m_steeringRight = value; break;
    default: return;
    }
    setPageStatus(tr("Success! Value recorded: CRSF %1").arg(value), QLatin1String(kGreen));
    setPageCountdown(tr("OK"), -1);
    // Next and Back stay disabled until the step changes.
    m_recorded = true;
    updateStepUi();
    // The pause leaves the result readable. With the dialog as context object, Qt drops the call
    // if the dialog is destroyed first.
    QTimer::singleShot(m_recordPauseMs, this, &RadioCalibrationDialog::finish);
}

// Runs after the pause: turns the page and, when that reaches the summary, sends the failsafe,
// leaves calibration mode and fills in the results.
void RadioCalibrationDialog::finish()
{
    if (m_step >= CompleteStep)
        return;
    goToStep(m_step + 1);
    if (m_step != CompleteStep)
        return;
    // False if calibration was already left, for example by cancelling during the pause; no
    // command is written then. The failsafe goes out before EXIT_CALIB, while the mode is still
    // entered.
    if (m_calibrationEntered) {
        // CH1 gets the steering centre and CH2 the throttle neutral. With 990 and 1000 measured,
        // the line reads "SET_FAILSAFE CH1:990 CH2:1000".
        writeCommand(QStringLiteral("SET_FAILSAFE CH1:%1 CH2:%2\n")
                         .arg(m_steeringCenter)
                         .arg(m_throttleNeutral)
                         .toLatin1());
        exitCalibration();
    }
    m_summaryLabel->setText(
        QStringLiteral("Throttle: Max=%1 | Neutral=%2 | Reverse=%3\n"
                       "Steering: Left=%4 | Center=%5 | Right=%6")
            .arg(m_throttleMax)
            .arg(m_throttleNeutral)
            .arg(m_throttleReverse)
            .arg(m_steeringLeft)
            .arg(m_steeringCenter)
            .arg(m_steeringRight));
}

// Leaves calibration mode if it was entered. Clearing the flag makes repeated calls harmless, so
// finish, reject and closeEvent can each call it and EXIT_CALIB is still written once per entry.
void RadioCalibrationDialog::exitCalibration()
{
    if (!m_calibrationEntered)
        return;
    writeCommand(QByteArrayLiteral("EXIT_CALIB\n"));
    m_calibrationEntered = false;
}

// Cancelling stops the timer and the measurement before the base class hides the dialog, as a
// hidden dialog would otherwise go on ticking.
void RadioCalibrationDialog::reject()
{
    m_countdownTimer->stop();
    m_measure.stop();
    exitCalibration();
    QDialog::reject();
}

void RadioCalibrationDialog::closeEvent(QCloseEvent *event)
{
    exitCalibration();
    // For a visible dialog the base class calls reject(), which runs exitCalibration again; the
    // cleared flag turns that into a no-op.
    QDialog::closeEvent(event);
}

// Lists the serial ports again and keeps the chosen one if it is still present. The match is made
// on the port name stored as item data, not on the label.
void RadioCalibrationDialog::onReceiverRefreshPorts()
{
    const QString remembered = m_portCombo->currentData().toString();
    m_portCombo->clear();
    const QList<SerialPortInfo> ports =
        m_controller ? m_controller->availableSerialPorts() : QList<SerialPortInfo>();
    for (const SerialPortInfo &port : ports) {
        m_portCombo->addItem(port.label(), port.portName);
    }
    m_portCombo->setEnabled(true);
    const int again = m_portCombo->findData(remembered);
    if (!remembered.isEmpty() && again >= 0)
        m_portCombo->setCurrentIndex(again);
    if (ports.isEmpty()) {
        // The empty data marks this entry as no real port: updateConnectCard and
        // onReceiverConnectClicked both test for it.
        m_portCombo->addItem(tr("No serial ports detected"), QString());
        m_portCombo->setEnabled(false);
    }
    updateConnectCard();
}

// Toggles the receiver port: closes it when open, otherwise opens the selected one.
void RadioCalibrationDialog::onReceiverConnectClicked()
{
    if (!m_controller)
        return;
    if (isReceiverOpen()) {
        m_controller->receiverConsoleLink()->close();
        // Ownership ends with the close, so the destructor will not close a port that someone else
        // opens later.
        m_openedReceiverPort = false;
        updateConnectCard();
        return;
    }
    const QString port = m_portCombo->currentData().toString();
    if (port.isEmpty()) {
        m_connectStatus->setText(tr("Select a serial port first."));
        m_connectStatus->setStyleSheet(QLatin1String(kCardRed));
        return;
    }
    if (m_controller->receiverConsoleLink()->open(port, 115200)) {
        m_openedReceiverPort = true;
        // The receiver's settings are read again over the newly opened console.
        if (ReceiverConfigManager *receiver = m_controller->receiverConfigManager())
            receiver->resync();
        updateConnectCard();
    } else {
        // The card is refreshed before the error is set, because updateConnectCard writes its own
        // status text and would replace the message.
        updateConnectCard();
        m_connectStatus->setText(tr("Could not connect to %1.").arg(port));
        m_connectStatus->setStyleSheet(QLatin1String(kCardRed));
    }
}

// Redraws the card from the link's real state, so it is right after a click here and after a
// change made elsewhere.
void RadioCalibrationDialog::updateConnectCard()
{
    if (!m_connectButton)
        return;
    const bool connected = isReceiverOpen();
    if (connected) {
        m_connectButton->setText(tr("Disconnect"));
        // The old style flag is cleared before the other is set, so the button never carries both.
        cadrel::setStyleProperty(m_connectButton, "primary", false);
        cadrel::setStyleProperty(m_connectButton, "danger", true);
    } else {
        m_connectButton->setText(tr("Connect"));
        cadrel::setStyleProperty(m_connectButton, "danger", false);
        cadrel::setStyleProperty(m_connectButton, "primary", true);
    }
    // A count above zero is not enough, as the "No serial ports detected" entry counts too; its
    // empty data tells it apart.
    const bool havePorts = m_portCombo->count() > 0 && !m_portCombo->itemData(0).toString().isEmpty();
    // The port cannot be changed while connected, so the selection stays as it was when the port
    // was opened.
    m_portCombo->setEnabled(!connected && havePorts);
    if (connected) {
        m_connectStatus->setText(tr("Connected on %1").arg(m_controller->receiverConsoleLink()->portName()));
        m_connectStatus->setStyleSheet(QLatin1String(kCardGreen));
    } else {
        m_connectStatus->setText(havePorts
                                     ? tr("Plug the receiver into USB, pick its port, and press Connect.")
                                     : tr("Plug the receiver into USB, then press Refresh."));
        m_connectStatus->setStyleSheet(QLatin1String(kCardGrey));
    }
    // Next and Start depend on the connection, so the buttons have to follow each change of the
    // card.
    updateStepUi();
}

} // namespace rigvane
