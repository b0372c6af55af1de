/*
 * Builds a modal seven-page dialog once and then keeps it current by polling. A timer reads the
 * controller and rewrites the status notes, button texts, input bars and the Next button, so the
 * connect handlers change only the connection and leave the display to the next tick. canAdvance()
 * decides both whether Next is enabled and whether onNext() moves, and page changes go through
 * showPage(). The user's picks travel as combo item data: a port name for the transmitter, a list
 * position for the input devices. The widgets must exist before the lists are filled or the timer
 * runs.
 */
#include "car/onboardingwizard.h"

#include "cadrelui/components/elidedcombobox.h"
// The chrome header needs the overlay type complete for its inline accessor.
#include "cadrelui/dimoverlay.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "cadrelui/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

const char kGreenNote[] = "color: #0D8A57; font-size: 9pt;";
const char kGreyNote[] = "color: #5B6675; font-size: 9pt;";
const char kCaption[] = "color: #5B6675; font-size: 9pt; letter-spacing: 0.5px;";

// These values are used as indexes into m_pages, so their order must match the addWidget() calls
// in buildUi(): Controls is 3 because its page is added fourth. A new page needs an entry here, a
// call there, a case in canAdvance() and a higher PageCount.
enum Page { Welcome, Power, Transmitter, Controls, Mapping, Inputs, Done };

// Body texts are our own rich text; nothing from outside ever goes into them.
QLabel *makeBody(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #5B6675; font-size: 10pt;"));
    return label;
}

// Notes may carry port and device names: always plain text.
QLabel *makeNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QLatin1String(kGreyNote));
    return label;
}

// Text and colour change together, so a green note stands for a live connection. The label keeps
// the plain text format that makeNote() gave it, which matters because port and device names are
// shown here.
void setNote(QLabel *label, const QString &text, bool connected)
{
    label->setText(text);
    label->setStyleSheet(QLatin1String(connected ? kGreenNote : kGreyNote));
}

// Turns a reading into the integer scale of the bars. With low -1, a reading of -0.25 gives -250
// and 1.3 is cut to 1000; with low 0, -0.25 gives 0. `low` must not exceed 1, as std::clamp needs
// ordered bounds.
int barValue(float reading, float low)
{
    // Truncated toward zero, as the bars show whole thousandths.
    return int(std::clamp(reading, low, 1.0f) * 1000.0f);
}

} // namespace

OnboardingWizard::OnboardingWizard(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setWindowTitle(tr("Rigvane setup guide"));
    setModal(true);
    resize(720, 620);
    // Comes first because the fills and updates below, and later onTick(), use the widgets made
    // here.
    buildUi();

    // Owned by the dialog, so it stops and goes away with it. Its first timeout can arrive only
    // once an event loop runs.
    m_tickTimer = new QTimer(this);
    m_tickTimer->setInterval(TickIntervalMs);
    connect(m_tickTimer, &QTimer::timeout, this, &OnboardingWizard::onTick);
    m_tickTimer->start();

    // The tick never rescans ports or devices. The lists are filled here and afterwards only by
    // the refresh buttons, so hardware plugged in later needs a refresh to appear.
    fillPorts();
    onRefreshDevices();
    updateNextButton();
    updateStepLabel();
    cadrel::applyDialogChrome(this, QString());
}

// Qt's parent ownership deletes the widgets and the timer. The controller is not owned, and
// nothing is disconnected here.
OnboardingWizard::~OnboardingWizard() = default;

void OnboardingWizard::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *guide = new QLabel(tr("Setup guide"), this);
    guide->setStyleSheet(QStringLiteral("color: #5B6675; font-size: 9pt; letter-spacing: 1px;"));
    header->addWidget(guide);
    header->addStretch();
    m_stepLabel = new QLabel(this);
    m_stepLabel->setObjectName(QStringLiteral("stepLabel"));
    m_stepLabel->setStyleSheet(QStringLiteral("color: #8A94A3; font-size: 9pt;"));
    header->addWidget(m_stepLabel);
    layout->addLayout(header);

    // Must exist before the page builders run, since makePage() uses it as the parent of each
    // page.
    m_pages = new QStackedWidget(this);
    // The order of these calls sets the page indexes that the Page enum names.
    m_pages->addWidget(buildWelcomePage());
    m_pages->addWidget(buildPowerPage());
    m_pages->addWidget(buildTransmitterPage());
    m_pages->addWidget(buildConnectControlsPage());
    m_pages->addWidget(buildMapControlsPage());
    m_pages->addWidget(buildCheckInputsPage());
    m_pages->addWidget(buildDonePage());
    // Stretch 1 gives the spare height to the pages and keeps the button row at the bottom.
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_backButton = new QPushButton(tr("Back"), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    cadrel::setStyleProperty(m_backButton, "ghost", true);
    connect(m_backButton, &QPushButton::clicked, this, &OnboardingWizard::onBack);
    buttons->addWidget(m_backButton);
    buttons->addStretch();
    m_skipButton = new QPushButton(tr("Skip setup"), this);
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    cadrel::setStyleProperty(m_skipButton, "ghost", true);
    connect(m_skipButton, &QPushButton::clicked, this, &OnboardingWizard::onSkip);
    buttons->addWidget(m_skipButton);
    m_nextButton = new QPushButton(tr("Next"), this);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    cadrel::setStyleProperty(m_nextButton, "primary", true);
    connect(m_nextButton, &QPushButton::clicked, this, &OnboardingWizard::onNext);
    buttons->addWidget(m_nextButton);
    layout->addLayout(buttons);
}

// Creates a page that already holds its heading and hands its layout back through `layout`, so the
// caller's widgets land below the heading. `layout` is written without a check and must not be
// null. The page gets its index only when buildUi() adds it to the stack.
QWidget *OnboardingWizard::makePage(int spacing, const QString &heading, QVBoxLayout **layout)
{
    auto *page = new QWidget(m_pages);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(8, 12, 8, 12);
    box->setSpacing(spacing);
    auto *title = new QLabel(heading, page);
    title->setObjectName(QStringLiteral("headingLabel"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: 600; color: #0F1720;"));
    box->addWidget(title);
    *layout = box;
    return page;
}

QWidget *OnboardingWizard::buildWelcomePage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = makePage(16, tr("Before we start"), &layout);
    layout->addWidget(makeBody(
        tr("You're about to control a real RC vehicle. This guide walks through the seven steps "
           "to get transmitting — it takes a couple of minutes."),
        page));
    auto *card = new QFrame(page);
    // QLabel derives from QFrame, so the first rule would also draw the card's border and white
    // fill around each label inside. The second rule takes them off again.
    card->setStyleSheet(QStringLiteral(
        "QFrame { background: #FFFFFF; border: 1px solid #F7F9FB; border-radius: 10px; }"
        "QLabel { background: transparent; border: none; }"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 16);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(makeBody(
        tr("<b>Two ways to drive</b><br>• <b>PC Mode</b> — any wheel (MOZA, Fanatec, Logitech, "
           "Thrustmaster, generic) through this computer. This wizard sets up PC Mode.<br>"
           "• <b>Handle Mode</b> — a Logitech wheel plugged straight into the transmitter, no "
           "PC. Use the mobile app for that path."),
        card));
    layout->addWidget(card);
    layout->addStretch();
    return page;
}

QWidget *OnboardingWizard::buildPowerPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = makePage(14, tr("Power on your transmitter"), &layout);
    layout->addWidget(makeBody(
        tr("Plug the <b>included power supply</b> into the USB-C port on the transmitter labeled "
           "<b>POWER</b>. The transmitter won't run on PC power alone."),
        page));
    layout->addWidget(makeBody(
        tr("Then connect this computer to the port labeled <b>PC</b> with a USB-C cable."), page));
    layout->addSpacing(10);
    m_powerCheck = new QCheckBox(tr("I've powered my transmitter and connected it to this PC."),
                                 page);
    m_powerCheck->setObjectName(QStringLiteral("powerCheck"));
    // Reacts to the tick box at once instead of waiting for the next timer tick. The signal's bool
    // is dropped; canAdvance() reads the box itself.
    connect(m_powerCheck, &QCheckBox::toggled, this, &OnboardingWizard::updateNextButton);
    layout->addWidget(m_powerCheck);
    layout->addStretch();
    return page;
}

QWidget *OnboardingWizard::buildTransmitterPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = makePage(14, tr("Connect to your transmitter"), &layout);
    layout->addWidget(makeBody(
        tr("Pick the USB port your transmitter is on. You're in <b>PC Mode</b> because you're "
           "using the desktop app — if you want to run without a PC, use Handle Mode in the "
           "mobile app instead."),
        page));
    auto *row = new QHBoxLayout;
    m_portCombo = new cadrel::ElidedComboBox(page);
    m_portCombo->setObjectName(QStringLiteral("transmitterPortCombo"));
    m_portCombo->setMinimumWidth(260);
    row->addWidget(m_portCombo, 1);
    auto *refresh = new QPushButton(tr("Refresh"), page);
    refresh->setObjectName(QStringLiteral("transmitterRefreshButton"));
    connect(refresh, &QPushButton::clicked, this, &OnboardingWizard::onRefreshPorts);
    row->addWidget(refresh);
    // One button serves both directions. onTick() switches its text, and the click handler asks
    // the link for the state rather than trusting that text.
    m_portButton = new QPushButton(tr("Connect"), page);
    m_portButton->setObjectName(QStringLiteral("transmitterConnectButton"));
    cadrel::setStyleProperty(m_portButton, "primary", true);
    connect(m_portButton, &QPushButton::clicked, this,
            &OnboardingWizard::onConnectTransmitterClicked);
    row->addWidget(m_portButton);
    layout->addLayout(row);
    m_portStatus = makeNote(tr("Not connected."), page);
    m_portStatus->setObjectName(QStringLiteral("transmitterStatus"));
    layout->addWidget(m_portStatus);
    layout->addStretch();
    return page;
}

// Builds one captioned card with a combo, a button and a status note, and returns pointers to the
// three. The card's parent chain owns them, so the returned struct can be copied freely. `slot` is
// the handler for this row's button, which lets wheel, pedals and shifter share the same code.
OnboardingWizard::DeviceRow OnboardingWizard::makeDeviceRow(QWidget *page, QVBoxLayout *layout,
                                                            const QString &caption,
                                                            void (OnboardingWizard::*slot)())
{
    auto *card = new QFrame(page);
    // As on the welcome card, the QLabel rule cancels the frame style that labels would otherwise
    // take over from the QFrame rule.
    card->setStyleSheet(QStringLiteral(
        "QFrame { background: #FFFFFF; border: 1px solid #F7F9FB; border-radius: 8px; }"
        "QLabel { background: transparent; border: none; }"));
    auto *box = new QVBoxLayout(card);
    box->setContentsMargins(14, 10, 14, 10);
    box->setSpacing(6);
    auto *title = new QLabel(caption, card);
    title->setStyleSheet(QLatin1String(kCaption));
    box->addWidget(title);
    DeviceRow row;
    auto *line = new QHBoxLayout;
    row.combo = new cadrel::ElidedComboBox(card);
    row.combo->setMinimumWidth(220);
    line->addWidget(row.combo, 1);
    row.button = new QPushButton(tr("Connect"), card);
    connect(row.button, &QPushButton::clicked, this, slot);
    line->addWidget(row.button);
    box->addLayout(line);
    row.status = makeNote(tr("Not connected."), card);
    box->addWidget(row.status);
    layout->addWidget(card);
    return row;
}

QWidget *OnboardingWizard::buildConnectControlsPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = makePage(12, tr("Connect your wheel and pedals"), &layout);
    layout->addWidget(makeBody(tr("Plug your wheel and pedals into this computer. Pedals are "
                                  "<b>required</b>. Shifter is optional."),
                               page));
    // The returned rows must be stored in these members, because onTick(), onRefreshDevices() and
    // the connect slots reach the widgets through them.
    m_wheel = makeDeviceRow(page, layout, tr("WHEEL"), &OnboardingWizard::onConnectWheelClicked);
    m_pedals = makeDeviceRow(page, layout, tr("PEDALS"), &OnboardingWizard::onConnectPedalsClicked);
    m_shifter = makeDeviceRow(page, layout, tr("SHIFTER (optional)"),
                              &OnboardingWizard::onConnectShifterClicked);
    m_wheel.combo->setObjectName(QStringLiteral("wheelCombo"));
    m_pedals.combo->setObjectName(QStringLiteral("pedalsCombo"));
    m_shifter.combo->setObjectName(QStringLiteral("shifterCombo"));
    auto *refresh = new QPushButton(tr("Refresh device list"), page);
    refresh->setObjectName(QStringLiteral("refreshDevicesButton"));
    cadrel::setStyleProperty(refresh, "ghost", true);
    connect(refresh, &QPushButton::clicked, this, &OnboardingWizard::onRefreshDevices);
    layout->addWidget(refresh, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

QWidget *OnboardingWizard::buildMapControlsPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = makePage(14, tr("Map your controls"), &layout);
    layout->addWidget(makeBody(
        tr("We've picked a preset that matches your wheel. Defaults work for most setups — you "
           "can fine-tune later from the Axis Config button."),
        page));
    // Starts empty; onTick() writes the preset name.
    m_presetLabel = makeNote(QString(), page);
    m_presetLabel->setObjectName(QStringLiteral("presetLabel"));
    layout->addWidget(m_presetLabel);
    auto *row = new QHBoxLayout;
    auto *customize = new QPushButton(tr("Customize…"), page);
    customize->setObjectName(QStringLiteral("customizeButton"));
    // The click is forwarded straight to the signal. The wizard stays open and opens no axis
    // dialog itself.
    connect(customize, &QPushButton::clicked, this, &OnboardingWizard::requestOpenAxisConfig);
    row->addWidget(customize);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

// The upper end is fixed at 1000 to match the scale of barValue(). `minimum` has to be 1000 times
// the `low` that onTick() passes for the same bar, because QProgressBar ignores values outside its
// range.
QProgressBar *OnboardingWizard::makeBarRow(QWidget *page, QVBoxLayout *layout,
                                           const QString &name, int minimum)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(name, page);
    label->setFixedWidth(90);
    label->setStyleSheet(QLatin1String(kCaption));
    row->addWidget(label);
    auto *bar = new QProgressBar(page);
    bar->setRange(minimum, 1000);
    // For the steering bar, which runs from -1000 to 1000, zero is the middle, so a centred wheel
    // shows as half filled.
    bar->setValue(0);
    bar->setFixedHeight(10);
    bar->setTextVisible(false);
    row->addWidget(bar, 1);
    layout->addLayout(row);
    return bar;
}

QWidget *OnboardingWizard::buildCheckInputsPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = makePage(12, tr("Check your inputs"), &layout);
    layout->addWidget(makeBody(tr("Move each control. The bars should respond. This catches a "
                                  "misconfigured throttle or swapped pedals before the car moves."),
                               page));
    m_steeringBar = makeBarRow(page, layout, tr("Steering"), -1000);
    m_throttleBar = makeBarRow(page, layout, tr("Throttle"), 0);
    m_brakeBar = makeBarRow(page, layout, tr("Brake"), 0);
    m_clutchBar = makeBarRow(page, layout, tr("Clutch"), 0);
    layout->addSpacing(6);
    layout->addWidget(makeNote(tr("A pedal verification check runs automatically every time you "
                                  "hit Start Transmission, so you don't need to confirm anything "
                                  "here."),
                               page));
    layout->addStretch();
    return page;
}

QWidget *OnboardingWizard::buildDonePage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = makePage(14, tr("You're set"), &layout);
    layout->addWidget(makeBody(tr("You're ready. Hit Start Transmission whenever you want to "
                                  "drive — the pedal safety check runs on every start so you "
                                  "can relax about it."),
                               page));
    layout->addWidget(
        makeNote(tr("You can reopen this guide any time from the Setup guide link."), page));
    layout->addStretch();
    return page;
}

// Zero-based, with -1 while there is no stack. Callers compare against Welcome and Done, so -1
// counts as neither and leaves Back disabled.
int OnboardingWizard::currentPage() const
{
    return m_pages ? m_pages->currentIndex() : -1;
}

// Reads the live state on each call and remembers nothing, so a device that drops out closes the
// gate again. With the controller gone the answer is false on every page.
bool OnboardingWizard::canAdvance() const
{
    if (!m_controller || !m_pages)
        return false;
    switch (m_pages->currentIndex()) {
    case Welcome:
    case Mapping:
    case Inputs:
    case Done:
        return true;
    case Power:
        return m_powerCheck && m_powerCheck->isChecked();
    // The link and device objects are used without a null check, here and in onTick(), so the
    // controller must supply them even while nothing is connected.
    case Transmitter:
        return m_controller->transmitterLink()->isConnected();
    // Wheel base and pedals are both needed. The shifter is left out because it is optional.
    case Controls:
        return m_controller->wheelBaseDevice()->isConnected() && m_controller->pedalsDevice()->isConnected();
    default:
        return false;
    }
}

// Called on page changes, on the power tick box and on every timer tick, so it must stay cheap and
// free of side effects beyond the buttons.
void OnboardingWizard::updateNextButton()
{
    // The other two buttons are created before this one, so when it exists they do too. The guard
    // covers calls made while the window is still being built.
    if (!m_nextButton)
        return;
    const int page = currentPage();
    m_backButton->setEnabled(page > Welcome);
    m_nextButton->setText(page == Done ? tr("Start Transmission") : tr("Next"));
    m_nextButton->setEnabled(canAdvance());
    m_skipButton->setVisible(page != Done);
}

// The index starts at 0 and the shown step at 1, so the Transmitter page, index 2, reads "Step 3
// of 7".
void OnboardingWizard::updateStepLabel()
{
    m_stepLabel->setText(tr("Step %1 of %2").arg(currentPage() + 1).arg(PageCount));
}

// Does no range check of its own: onNext() calls it only below Done and onBack() only above
// Welcome. The index must be set first, because both updates read it back through currentPage().
void OnboardingWizard::showPage(int index)
{
    m_pages->setCurrentIndex(index);
    updateNextButton();
    updateStepLabel();
}

void OnboardingWizard::onNext()
{
    if (currentPage() == Done) {
        // The opener's start path runs the pedal check; the wizard closes after asking.
        emit requestStartTransmission();
        // Follows the signal, so slots connected directly have already run when the dialog closes
        // with Accepted.
        accept();
        return;
    }
    // Checked again although the button is normally disabled, because the state may have changed
    // since the last tick and the slot can also be called directly.
    if (canAdvance())
        showPage(currentPage() + 1);
}

void OnboardingWizard::onBack()
{
    if (currentPage() > Welcome)
        showPage(currentPage() - 1);
}

// Ends with Rejected where the finished guide ends with Accepted, so the opener can tell the two
// apart.
void OnboardingWizard::onSkip()
{
    reject();
}

// `name` is used only while connected. The button text names what the next click does in
// connectDevice(), which is to disconnect a connected device and connect otherwise.
void OnboardingWizard::showDeviceState(const DeviceRow &row, bool connected, const QString &name)
{
    setNote(row.status, connected ? tr("Connected — %1").arg(name) : tr("Not connected."),
            connected);
    row.button->setText(connected ? tr("Disconnect") : tr("Connect"));
}

// Refreshes all pages, hidden ones included, so a page is already current when it is shown. If the
// controller has been destroyed, the widgets keep the last values written.
void OnboardingWizard::onTick()
{
    if (!m_controller)
        return;
    // Read once so that the note's text, its colour and the button agree within a tick.
    const bool serial = m_controller->transmitterLink()->isConnected();
    setNote(m_portStatus,
            serial ? tr("Connected on %1.").arg(m_controller->transmitterLink()->portName()) : tr("Not connected."),
            serial);
    m_portButton->setText(serial ? tr("Disconnect") : tr("Connect"));

    showDeviceState(m_wheel, m_controller->wheelBaseDevice()->isConnected(),
                    m_controller->wheelBaseDevice()->deviceName());
    showDeviceState(m_pedals, m_controller->pedalsDevice()->isConnected(),
                    m_controller->pedalsDevice()->deviceName());
    showDeviceState(m_shifter, m_controller->shifterDevice()->isConnected(),
                    m_controller->shifterDevice()->deviceName());

    // Stays empty both without a connected wheel base and when its mapping carries no preset name;
    // either way the label says "defaults".
    QString preset;
    if (m_controller->wheelBaseDevice()->isConnected())
        preset = m_controller->wheelBaseDevice()->axisMapping().presetName;
    m_presetLabel->setText(
        tr("Current preset: %1").arg(preset.isEmpty() ? tr("defaults") : preset));

    // Steering is signed and uses -1 as its lower limit. The other three start at 0, matching the
    // minimums given to makeBarRow().
    m_steeringBar->setValue(barValue(m_controller->steering(), -1.0f));
    m_throttleBar->setValue(barValue(m_controller->throttle(), 0.0f));
    m_brakeBar->setValue(barValue(m_controller->brake(), 0.0f));
    m_clutchBar->setValue(barValue(m_controller->clutch(), 0.0f));

    // Reopens or closes the gate after a connection change, which is how Next becomes available
    // without a signal from the devices.
    updateNextButton();
}

// Toggles the link: an open one is closed and the combo ignored, otherwise the selected port is
// opened. Success shows nothing here, since the next tick updates the note and the button; only a
// failed open brings up a message.
void OnboardingWizard::onConnectTransmitterClicked()
{
    if (!m_controller || !m_portCombo)
        return;
    if (m_controller->transmitterLink()->isConnected()) {
        m_controller->disconnectTransmitter();
        return;
    }
    const QString port = m_portCombo->currentData().toString();
    // The "no USB ports" entry carries an empty name and an empty combo has no data, so both end
    // here.
    if (port.isEmpty())
        return;
    if (!m_controller->transmitterLink()->open(port, 115200)) {
        cadrel::MessageBox::warning(
            this, tr("Couldn't connect"),
            tr("Couldn't open %1. Check that the transmitter is plugged in and on.").arg(port));
    }
}

void OnboardingWizard::onRefreshPorts()
{
    fillPorts();
}

// Rebuilds the port list while trying to keep the user's choice. The choice is remembered by port
// name, not by the shown text, so a changed description does not lose it.
void OnboardingWizard::fillPorts()
{
    if (!m_portCombo || !m_controller)
        return;
    const QString remembered = m_portCombo->currentData().toString();
    // The remembered name has to be read before this, because clearing drops the item data.
    m_portCombo->clear();
    const QList<SerialPortInfo> ports = m_controller->availableSerialPorts();
    for (const SerialPortInfo &port : ports) {
        const QString text = port.description.isEmpty()
            ? port.portName
            : QStringLiteral("%1 — %2").arg(port.portName, port.description);
        m_portCombo->addItem(text, port.portName);
    }
    // Undoes the disabling left by an earlier scan that found no ports.
    m_portCombo->setEnabled(true);
    // If COM5 was picked and is still listed, it is selected again wherever it now stands. If it
    // is gone, findData() returns -1 and the combo stays on its first entry, which Qt selects when
    // an empty list is filled.
    const int again = remembered.isEmpty() ? -1 : m_portCombo->findData(remembered);
    if (again >= 0)
        m_portCombo->setCurrentIndex(again);
    if (ports.isEmpty()) {
        m_portCombo->addItem(tr("(no USB ports found)"), QString());
        m_portCombo->setEnabled(false);
    }
}

void OnboardingWizard::onRefreshDevices()
{
    if (!m_controller)
        return;
    fillDevices(m_wheel.combo, m_controller->wheelBaseDevice());
    fillDevices(m_pedals.combo, m_controller->pedalsDevice());
    fillDevices(m_shifter.combo, m_controller->shifterDevice());
}

// Lists the input devices in one row and restores a selection by product name. Names are used
// because positions shift between scans: with B picked from A, B and a new list of C, A, B, the
// old position 1 would now mean A, while the name finds B at 2.
void OnboardingWizard::fillDevices(QComboBox *combo, InputDevice *device)
{
    if (!combo)
        return;
    // A row without a connected device keeps the user's pick when it is still attached.
    const QString picked = combo->currentData().toInt() >= 0 ? combo->currentText() : QString();
    // The pick above must be taken before this. On the first fill the combo is empty: its data
    // converts to 0, but its text is empty too, so nothing is restored.
    combo->clear();
    const QList<InputDeviceInfo> devices = m_controller->availableInputDevices();
    // Each entry carries its position in this scan, which connectDevice() later passes to the
    // controller.
    for (int i = 0; i < devices.size(); ++i)
        combo->addItem(devices.at(i).productName, i);
    if (devices.isEmpty()) {
        // The value -1 marks this entry as no device. It keeps its text from being taken as a pick
        // on the next fill and makes connectDevice() return.
        combo->addItem(tr("(no input devices found)"), -1);
        combo->setEnabled(false);
        return;
    }
    combo->setEnabled(true);
    // A connected device takes precedence over what the combo showed, so the row names the device
    // in use.
    const QString wanted = device && device->isConnected() ? device->productName() : picked;
    // Among devices with the same product name the first one is selected. An empty name skips the
    // search.
    const int index = wanted.isEmpty() ? -1 : combo->findText(wanted, Qt::MatchExactly);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Shared toggle for the three device rows. The member pointers choose which controller functions
// are called, so all three must belong to the same device. The parameter `connect` hides
// QObject::connect inside this function.
void OnboardingWizard::connectDevice(const DeviceRow &row,
                                     InputDevice *(RigvaneController::*device)() const,
                                     void (RigvaneController::*disconnect)(),
                                     bool (RigvaneController::*connect)(int),
                                     const QString &failureText)
{
    if (!m_controller || !row.combo)
        return;
    // Plain pointer for the member-pointer calls below; the check above has already ruled out
    // null.
    RigvaneController *controller = m_controller;
    if ((controller->*device)()->isConnected()) {
        (controller->*disconnect)();
        return;
    }
    // `ok` separates a real position 0 from missing data, since toInt() returns 0 for both.
    bool ok = false;
    const int index = row.combo->currentData().toInt(&ok);
    // The placeholder of an empty list connects nothing.
    if (!ok || index < 0)
        return;
    // Only failure is reported. A successful connection shows up in the row at the next tick.
    if (!(controller->*connect)(index))
        cadrel::MessageBox::warning(this, tr("Couldn't connect"), failureText);
}

void OnboardingWizard::onConnectWheelClicked()
{
    connectDevice(m_wheel, &RigvaneController::wheelBaseDevice,
                  &RigvaneController::disconnectWheelBase, &RigvaneController::connectWheelBase,
                  tr("Couldn't open the selected wheel. Try refreshing or picking a different "
                     "device."));
}

void OnboardingWizard::onConnectPedalsClicked()
{
    connectDevice(m_pedals, &RigvaneController::pedalsDevice,
                  &RigvaneController::disconnectPedals, &RigvaneController::connectPedals,
                  tr("Couldn't open the selected pedals."));
}

// Works like the other two rows, but its outcome does not affect Next.
void OnboardingWizard::onConnectShifterClicked()
{
    connectDevice(m_shifter, &RigvaneController::shifterDevice,
                  &RigvaneController::disconnectShifter, &RigvaneController::connectShifter,
                  tr("Couldn't open the selected shifter."));
}

} // namespace rigvane
