/*
 * Assembles a scrolling two-column page of cards and keeps it in step with one controller. User
 * actions go to the controller first; the page then reads back the real state, largely through
 * updateDeviceStatus(), instead of assuming that the request worked. Live input and telemetry
 * arrive as signals and are passed on to the cards. The force-feedback and motion switches are set
 * under a signal blocker, so showing a state does not trigger the action behind it.
 */
#include "app/carpage.h"

#include "app/channelactivitycard.h"
#include "app/configurecard.h"
#include "app/debugconsolecard.h"
#include "app/devicescard.h"
#include "app/livecontrolcard.h"
#include "app/locationcard.h"
#include "app/snapshotrunner.h"
#include "app/telemetrycard.h"
#include "app/transmissioncard.h"
#include "car/pedalverificationdialog.h"
#include "core/inputdevice.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/steeringmonitor.h"
#include "core/telemetrystate.h"
#include "core/transmitterlink.h"
#include "core/wheelforcefeedback.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/profilemanager.h"

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/cachedscrollbar.h"
#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/emptyframe.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/components/txbutton.h"
#include "cadrelui/components/wraprow.h"
#include "cadrelui/messagebox.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Milliseconds. The refresh button's busy time and the delay of the toast that follows share this
// value, so change them together.
constexpr int RefreshBusyMs = 600;
constexpr int TransmitterBaud = 115200;

// Each pinned tile's sensor straight from the table, without a copy of every sensor: the tiles
// refresh with every telemetry frame.
TelemetryCard::SensorLookup sensorLookup(const RigvaneController &controller)
{
    // The lookup keeps this pointer, not a copy of the data, so it must not be used after the
    // controller's telemetry state is gone.
    const TelemetryState *telemetry = controller.telemetryState();
    return [telemetry](const QString &id) {
        TelemetryField field;
        telemetry->findTelemetrySensor(id, &field);
        return field;
    };
}

} // namespace

// One row of the device connect table: how its device is tested, connected and disconnected,
// and what the user is told when nothing is chosen.
struct CarPage::DeviceSlot
{
    // A DevicesCard row number; it finds the chooser whose current item is to be connected.
    int row;
    // Decides the direction: true leads to the disconnect call, false to the connect path.
    bool (*isConnected)(const RigvaneController &);
    void (RigvaneController::*disconnect)();
    bool (RigvaneController::*connectIndex)(int); // null: the transmitter, chosen by port name
    // Read as Latin-1 when shown, so keep it to plain characters.
    const char *message;
};

CarPage::CarPage(RigvaneController *controller, QWidget *parent)
    : QScrollArea(parent)
    , m_controller(controller)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The backdrop's curves pass behind the scroll bar at every step.
    setVerticalScrollBar(new cadrel::CachedScrollBar(Qt::Vertical, this));
    // The order matters: wire() needs the cards that buildPage() creates, and the fills below need
    // both. The deviceStatusUpdated() emitted by updateDeviceStatus() here reaches nobody outside,
    // since no one can connect to the page before its constructor returns.
    buildPage();
    wire();
    updateSerialPortCombos();
    updateInputDeviceCombos();
    updateDeviceStatus();
    rebuildTelemetryDashboard();
    // Built when first shown: what the link and the GPS told before is shown at once.
    const TelemetryState *telemetry = controller->telemetryState();
    // Must come after updateDeviceStatus(), which resets the link tiles while nothing is
    // transmitting and would wipe the values shown here.
    if (telemetry->hasLink())
        onLinkStatisticsUpdated(telemetry->linkStatistics());
    if (telemetry->lastGpsFix().valid)
        m_location->onGpsUpdated(telemetry->lastGpsFix());
    // The first car-link line once the event loop runs.
    QTimer::singleShot(0, this, &CarPage::updateCarLinkStatus);
}

void CarPage::buildPage()
{
    // Under the viewport from the start: moved there when built, every combo box on the page
    // would be restyled and make its popup at once.
    m_content = new QWidget(viewport());
    // The content follows the width of the view up to this limit, then stops growing.
    m_content->setMaximumWidth(1336);
    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(8, 0, 8, 28);
    page->setSpacing(16);

    auto *columns = new cadrel::WrapRow(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(16);
    auto *right = new QVBoxLayout;
    right->setSpacing(16);

    m_live = new LiveControlCard(m_content);
    left->addWidget(m_live);
    m_devices = new DevicesCard(m_content);
    left->addWidget(m_devices);
    m_configure = new ConfigureCard(m_content);
    left->addWidget(m_configure);
    m_channels = new ChannelActivityCard(m_content);
    left->addWidget(m_channels);
    // The stretch takes up spare height, so the cards of the shorter column stay at the top
    // instead of spreading out.
    left->addStretch();

    m_transmission = new TransmissionCard(m_content);
    right->addWidget(m_transmission);
    m_telemetry = new TelemetryCard(m_content);
    right->addWidget(m_telemetry);
    m_location = new LocationCard(m_content);
    right->addWidget(m_location);
    right->addStretch();

    columns->addLayout(left, 2, 560);
    columns->addLayout(right, 1, 300);
    page->addLayout(columns);

    m_console = new DebugConsoleCard(m_content);
    // Hidden until toggleDebugConsole() shows it, but created now, because link statistics are
    // written to it whether it is visible or not.
    m_console->hide();
    page->addWidget(m_console);
    page->addStretch();

    setWidget(m_content);
}

void CarPage::wire()
{
    RigvaneController *c = m_controller;

    // One click runs both slots in the order of these connections: serial ports first, then input
    // devices.
    connect(m_devices->refreshButton(), &QPushButton::clicked, this, &CarPage::onRefreshSerialPorts);
    connect(m_devices->refreshButton(), &QPushButton::clicked, this, &CarPage::onRefreshInputDevices);
    // Both requests go to one slot: it decides from the device's state, not from the request.
    const auto wireRow = [this](int row, void (CarPage::*slot)()) {
        cadrel::DeviceRow *deviceRow = m_devices->row(row);
        connect(deviceRow, &cadrel::DeviceRow::connectRequested, this, slot);
        connect(deviceRow, &cadrel::DeviceRow::disconnectRequested, this, slot);
    };
    wireRow(DevicesCard::Transmitter, &CarPage::onConnectTransmitter);
    wireRow(DevicesCard::WheelBase, &CarPage::onConnectWheelBase);
    wireRow(DevicesCard::Pedals, &CarPage::onConnectPedals);
    wireRow(DevicesCard::Shifter, &CarPage::onConnectShifter);

    connect(m_transmission->startStopButton(), &QPushButton::clicked, this, &CarPage::onStartStop);
    QPushButton *autoStart = m_transmission->autoStartButton();
    // Set before the connection below, so showing the stored choice is not taken for a click and
    // sent back to the controller.
    autoStart->setChecked(c->isAutoStartEnabled());
    connect(autoStart, &QPushButton::toggled, this, &CarPage::onAutoStartToggled);
    connect(c, &RigvaneController::autoStartEnabledChanged, this, &CarPage::syncAutoStartToggle);
    connect(m_transmission->wheelHealthButton(), &QPushButton::clicked, this,
            &CarPage::onWheelHealthAction);
    // The two signals are in sequence: the first returns once the dialog has closed, so the second
    // refreshes the rig cards with whatever was changed in it.
    connect(m_transmission->ffbSetupButton(), &QPushButton::clicked, this, [this] {
        emit dialogRequested(QStringLiteral("ffb"));
        emit rigCardsRefreshRequested();
    });
    connect(m_transmission->motionSetupButton(), &QPushButton::clicked, this,
            &CarPage::motionOutputSetupRequested);
    // Without a sender the switch is left unconnected. With one, it takes the sender's state
    // before it is connected.
    if (MotionTelemetrySender *sender = c->motionTelemetrySender()) {
        {
            const QSignalBlocker blocker(m_transmission->motionToggle());
            m_transmission->motionToggle()->setChecked(sender->isEnabled());
        }
        connect(m_transmission->motionToggle(), &cadrel::Toggle::toggled, this,
                &CarPage::onMotionRigToggled);
    }

    // A change of the running state has two listeners: this one for the device and start-button
    // state, and updateCarLinkStatus() further down for the car-link line.
    connect(c, &RigvaneController::runningChanged, this, &CarPage::updateDeviceStatus);
    // Both signals come from one braced list, which compiles only while they have the same
    // signature. If one gains a parameter, it needs a connect() of its own.
    for (auto signal : {&TransmitterLink::configModeChanged, &TransmitterLink::connectedChanged})
        connect(c->transmitterLink(), signal, this, &CarPage::updateDeviceStatus);
    connect(c->receiverConsoleLink(), &ReceiverConsoleLink::connectedChanged, this,
            &CarPage::updateDeviceStatus);
    for (InputDevice *device : {c->wheelBaseDevice(), c->pedalsDevice(), c->shifterDevice()})
        connect(device, &InputDevice::connectedChanged, this, &CarPage::updateDeviceStatus);
    connect(c, &RigvaneController::inputChanged, this, &CarPage::onInputChanged);
    connect(c->wheelForceFeedback(), &WheelForceFeedback::ffbLevelReceived, m_live, &LiveControlCard::showFfbLevel);
    connect(c->telemetryState(), &TelemetryState::telemetrySensorsUpdated, this,
            &CarPage::updateTelemetryDashboard);
    connect(c->telemetryState(), &TelemetryState::telemetryDashboardChanged, this,
            &CarPage::rebuildTelemetryDashboard);
    connect(c->telemetryState(), &TelemetryState::linkStatisticsUpdated, this, &CarPage::onLinkStatisticsUpdated);
    connect(c->telemetryState(), &TelemetryState::carLinkChanged, this, &CarPage::updateCarLinkStatus);
    connect(c, &RigvaneController::runningChanged, this, &CarPage::updateCarLinkStatus);
    connect(c->telemetryState(), &TelemetryState::gpsUpdated, m_location, &LocationCard::onGpsUpdated);

    cadrel::Toggle *ffb = m_transmission->ffbToggle();
    {
        const QSignalBlocker blocker(ffb);
        ffb->setChecked(c->wheelForceFeedback()->isWheelFfbEnabled());
    }
    connect(ffb, &cadrel::Toggle::toggled, this, &CarPage::onWheelFfbToggled);
    // Force feedback can also change without a click on this page. The blocker keeps that update
    // from calling onWheelFfbToggled(), which would ask the controller to switch again.
    connect(c->wheelForceFeedback(), &WheelForceFeedback::wheelFfbEnabledChanged, this, [ffb](bool enabled) {
        const QSignalBlocker blocker(ffb);
        ffb->setChecked(enabled);
    });
    if (ProfileManager *profiles = c->profileManager()) {
        // Slots run in the order they were connected: on a profile change the devices are
        // reconnected first, then the tiles are rebuilt from the telemetry dashboard.
        connect(profiles, &ProfileManager::activeProfileChanged, this,
                &CarPage::onActiveProfileChanged);
        connect(profiles, &ProfileManager::activeProfileChanged, this,
                &CarPage::rebuildTelemetryDashboard);
    }

    connect(m_live, &LiveControlCard::infoRequested, this, &CarPage::inputMonitorInfoRequested);
    connect(m_telemetry->settingsButton(), &QPushButton::clicked, this,
            [this] { emit telemetryWindowRequested(true); });
    connect(m_telemetry->allSensorsRow(), &cadrel::ListRow::clicked, this,
            [this] { emit telemetryWindowRequested(false); });
    connect(m_configure, &ConfigureCard::dialogRequested, this, &CarPage::dialogRequested);
    // The console belongs to this page, so its row is handled here; every other action number is
    // passed on unchanged.
    connect(m_configure, &ConfigureCard::actionRequested, this, [this](int action) {
        if (action == ConfigureCard::DebugConsole)
            toggleDebugConsole();
        else
            emit configureActionRequested(action);
    });
}

void CarPage::updateSerialPortCombos()
{
    if (m_controller->transmitterLink()->isConnected())
        return;
    m_devices->fillSerialCombo(m_controller->availableSerialPorts());
}

void CarPage::updateInputDeviceCombos()
{
    // The list is fetched once and shared by the three choosers, so they all offer the same
    // devices with the same numbering.
    const QList<InputDeviceInfo> devices = m_controller->availableInputDevices();
    if (!m_controller->wheelBaseDevice()->isConnected())
        m_devices->fillDeviceCombo(DevicesCard::WheelBase, devices);
    if (!m_controller->pedalsDevice()->isConnected())
        m_devices->fillDeviceCombo(DevicesCard::Pedals, devices);
    if (!m_controller->shifterDevice()->isConnected())
        m_devices->fillDeviceCombo(DevicesCard::Shifter, devices);
}

void CarPage::onRefreshSerialPorts()
{
    // Refilled before the busy check: a second click within the 600 ms still updates the list, but
    // does not queue a second toast.
    updateSerialPortCombos();
    cadrel::BusyButton *button = m_devices->refreshButton();
    if (button->isBusy())
        return;
    button->setBusyFor(tr("Scanning…"), RefreshBusyMs);
    QTimer::singleShot(RefreshBusyMs, this,
                       [this] { cadrel::showToast(this, tr("Device list updated")); });
}

void CarPage::onRefreshInputDevices()
{
    updateInputDeviceCombos();
}

// The shared path behind the four connect slots. It works as a toggle: a connected device is
// disconnected and nothing else happens; otherwise the choice in its row is checked and connected.
// After either, the status is recomputed, since the call itself may have failed.
void CarPage::runDeviceSlot(const DeviceSlot &slot)
{
    if (slot.isConnected(*m_controller)) {
        (m_controller->*slot.disconnect)();
        updateDeviceStatus();
        return;
    }
    // An empty chooser yields an invalid value. That becomes an empty port name or a failed number
    // conversion below, so both branches end in the warning instead of a connection attempt.
    const QVariant choice = m_devices->row(slot.row)->combo()->currentData(Qt::UserRole);
    if (!slot.connectIndex) {
        const QString port = choice.toString();
        if (port.isEmpty()) {
            cadrel::MessageBox::warning(window(), QStringLiteral("Error"), QLatin1String(slot.message));
            return;
        }
        // A failure reaches the user through the controller's error report.
        m_controller->transmitterLink()->open(port, TransmitterBaud);
    } else {
        bool ok = false;
        // Connecting by index needs a whole number of zero or more: "2" connects device 2, while
        // -1 or text without a number brings up the warning.
        const int index = choice.toInt(&ok);
        if (!ok || index < 0) {
            cadrel::MessageBox::warning(window(), QStringLiteral("Error"), QLatin1String(slot.message));
            return;
        }
        (m_controller->*slot.connectIndex)(index);
    }
    updateDeviceStatus();
}

void CarPage::onConnectTransmitter()
{
    // The members are filled by position, in the order DeviceSlot declares them. The lambda must
    // stay without captures to convert to a plain function pointer. The nullptr selects the
    // port-name path.
    runDeviceSlot({DevicesCard::Transmitter,
                   [](const RigvaneController &c) { return c.transmitterLink()->isConnected(); },
                   &RigvaneController::disconnectTransmitter, nullptr,
                   "Please select a VEQ Transmitter"});
}

void CarPage::onConnectWheelBase()
{
    // Here connectIndex is set, so the chooser's data is read as a device index, as for the pedals
    // and the shifter.
    runDeviceSlot({DevicesCard::WheelBase,
                   [](const RigvaneController &c) { return c.wheelBaseDevice()->isConnected(); },
                   &RigvaneController::disconnectWheelBase, &RigvaneController::connectWheelBase,
                   "Please select a wheel base"});
}

void CarPage::onConnectPedals()
{
    runDeviceSlot({DevicesCard::Pedals,
                   [](const RigvaneController &c) { return c.pedalsDevice()->isConnected(); },
                   &RigvaneController::disconnectPedals, &RigvaneController::connectPedals,
                   "Please select pedals"});
}

void CarPage::onConnectShifter()
{
    runDeviceSlot({DevicesCard::Shifter,
                   [](const RigvaneController &c) { return c.shifterDevice()->isConnected(); },
                   &RigvaneController::disconnectShifter, &RigvaneController::connectShifter,
                   "Please select a shifter"});
}

void CarPage::onStartStop()
{
    // Stopping needs no confirmation and skips the pedal check.
    if (m_controller->isRunning()) {
        m_controller->stopTransmission();
        updateDeviceStatus();
        cadrel::showToast(this, tr("Transmission stopped"));
        return;
    }
    // Every start passes the pedal check, not only the first one.
    PedalVerificationDialog check(m_controller, window());
    // The dialog blocks until it is closed, and states may change meanwhile, so the page is
    // refreshed even when the user cancels.
    if (check.exec() != QDialog::Accepted) {
        updateDeviceStatus();
        return;
    }
    // The controller makes its own checks (configuration mode, devices, released pedals) and
    // reports a refusal through its error signal.
    m_controller->startTransmission();
    updateDeviceStatus();
    // Asked again because the start may have been refused; the toast appears only if transmission
    // really runs.
    if (m_controller->isRunning())
        cadrel::showToast(this, tr("Transmission started"));
}

void CarPage::onAutoStartToggled(bool enabled)
{
    m_controller->setAutoStartEnabled(enabled);
}

void CarPage::syncAutoStartToggle(bool enabled)
{
    QPushButton *button = m_transmission->autoStartButton();
    // setChecked() emits toggled(), which leads to onAutoStartToggled() and back to the
    // controller. The comparison ends that circle: once button and controller agree, nothing more
    // is sent.
    if (button->isChecked() != enabled)
        button->setChecked(enabled);
}

void CarPage::onWheelHealthAction()
{
    SteeringMonitor *monitor = m_controller->steeringMonitor();
    // Only a wheel that delivers no input is reconnected. Any other health value, or no monitor at
    // all, falls through to the drive settings.
    if (monitor && monitor->health() == SteeringHealth::NoInput) {
        if (m_controller->reconnectWheelBase())
            cadrel::showToast(this, tr("Wheel base reconnected — start again when ready"));
        else
            cadrel::showToast(this, tr("Couldn't find the wheel base. Check its USB cable and power."));
        return;
    }
    // Any other fault is a calibration matter: the drive settings hold the steering range.
    emit dialogRequested(QStringLiteral("drive"));
}

void CarPage::onMotionRigToggled(bool on)
{
    MotionTelemetrySender *sender = m_controller->motionTelemetrySender();
    if (!sender)
        return;
    // The request may not take effect, so the switch is set from what the sender reports
    // afterwards: asked for on but still disabled, it goes back to off. The blocker keeps that
    // correction from entering this slot again.
    sender->setEnabled(on);
    const QSignalBlocker blocker(m_transmission->motionToggle());
    m_transmission->motionToggle()->setChecked(sender->isEnabled());
}

void CarPage::onWheelFfbToggled(bool on)
{
    if (!on) {
        // Switching off has no failure path. Switching on can fail, and the toast then tells a
        // wheel that would not start from a wheel base without force feedback.
        m_controller->wheelForceFeedback()->disableWheelFfb();
    } else if (!m_controller->wheelForceFeedback()->enableWheelFfb()) {
        cadrel::showToast(this, m_controller->wheelBaseHasForceFeedback()
                                    ? tr("Couldn't start force feedback. Open Set up to check the wheel.")
                                    : tr("Connect a wheel base with force feedback first."));
    }
    // The switch shows the controller's real state, whatever was asked.
    const QSignalBlocker blocker(m_transmission->ffbToggle());
    m_transmission->ffbToggle()->setChecked(m_controller->wheelForceFeedback()->isWheelFfbEnabled());
}

void CarPage::onActiveProfileChanged()
{
    // A run that photographs the program leaves the user's devices alone.
    if (!SnapshotRunner::requested())
        m_controller->reconnectSavedDevices();
    updateDeviceStatus();
}

// Recomputes everything from the controller instead of tracking single changes, so it can be
// called at any time and repeatedly. Callers use it after each request, successful or not. The
// states are read once at the top, so the rows, summary lines, counter and start button agree with
// each other.
void CarPage::updateDeviceStatus()
{
    RigvaneController *c = m_controller;
    const bool running = c->isRunning();
    const bool configuring = c->transmitterLink()->isConfigMode();
    const bool transmitter = c->transmitterLink()->isConnected();
    const bool wheelBase = c->wheelBaseDevice()->isConnected();
    const bool pedalsDevice = c->pedalsDevice()->isConnected();
    const bool shifter = c->shifterDevice()->isConnected();
    const bool combined = c->wheelBaseDevice()->axisMapping().combinedPedals;
    // Pedals count as present in two ways: as a device of their own, or as axes mapped through the
    // wheel base. The pedals row needs to tell them apart; the counter does not.
    const bool pedals = pedalsDevice || combined;

    cadrel::DeviceRow *txRow = m_devices->row(DevicesCard::Transmitter);
    const QString port = c->transmitterLink()->portName();
    if (transmitter && !port.isEmpty()) {
        // If the open port is not in the list, findData() returns -1 and the current choice stays,
        // since setting index -1 would clear the chooser.
        const int at = txRow->combo()->findData(port, Qt::UserRole);
        if (at >= 0)
            txRow->combo()->setCurrentIndex(at);
    }
    txRow->setLocked(false);
    txRow->setState(transmitter ? cadrel::DeviceRow::Connected : cadrel::DeviceRow::NotConnected);

    const struct {
        int row;
        bool connected;
        QString name;
    } devices[] = {
        {DevicesCard::WheelBase, wheelBase, c->wheelBaseDevice()->deviceName()},
        {DevicesCard::Pedals, pedalsDevice, c->pedalsDevice()->deviceName()},
        {DevicesCard::Shifter, shifter, c->shifterDevice()->deviceName()},
    };
    // Makes each chooser show the device really in use, which may have been connected from a saved
    // profile rather than picked here.
    for (const auto &d : devices) {
        cadrel::DeviceRow *row = m_devices->row(d.row);
        QComboBox *combo = row->combo();
        if (d.connected && !d.name.isEmpty() && combo->count() > 0) {
            for (int i = 0; i < combo->count(); ++i) {
                // A prefix match, because an entry may carry more text after the device name. The
                // first match wins; with none, the choice is left alone.
                if (combo->itemText(i).startsWith(d.name, Qt::CaseSensitive)) {
                    combo->setCurrentIndex(i);
                    break;
                }
            }
        }
        row->setState(d.connected ? cadrel::DeviceRow::Connected : cadrel::DeviceRow::NotConnected);
    }
    // Must follow the loop, which has just marked this row as plainly not connected; the more
    // precise text replaces that.
    if (!pedalsDevice && combined) {
        cadrel::DeviceRow *row = m_devices->row(DevicesCard::Pedals);
        row->setState(cadrel::DeviceRow::NotConnected, tr("In wheel base"));
        row->pill()->setTone(1);
    }
    // Also replaces the state from the loop: a missing shifter reads as optional, not as something
    // the user has to fix.
    if (!shifter)
        m_devices->row(DevicesCard::Shifter)->setState(cadrel::DeviceRow::NotConnected, tr("Optional"));

    const QString connectedText = tr("Connected");
    const QString notConnectedText = tr("Not connected");
    m_transmission->setLine(TransmissionCard::TransmitterLine, transmitter,
                            transmitter ? connectedText : notConnectedText);
    m_transmission->setLine(TransmissionCard::WheelBaseLine, wheelBase,
                            wheelBase ? connectedText : notConnectedText);
    // Three cases: pedals through the wheel base, pedals of their own, none. When both sources are
    // present, the separate device wins and the line says connected.
    m_transmission->setLine(TransmissionCard::PedalsLine, pedals,
                            pedals && !pedalsDevice ? tr("In wheel base")
                            : pedals                ? connectedText
                                                    : notConnectedText);

    // The shifter is left out because it is optional. Example: a wheel base with combined pedals
    // and no transmitter gives 0 + 1 + 1, so the label says 2 of 3.
    const int count = int(transmitter) + int(wheelBase) + int(pedals);
    m_devices->subtitleLabel()->setText(count == 3
                                            ? tr("All required devices connected")
                                            : tr("%1 of 3 required devices connected").arg(count));

    cadrel::TxButton *button = m_transmission->startStopButton();
    const bool ready = c->isReadyToStart();
    // The order of the cases matters. A running transmission comes first, so its button stays
    // usable for stopping even if a device has dropped out. Configuration mode is told apart only
    // when everything else is ready; otherwise the hint about missing devices is the more useful
    // one.
    if (running) {
        button->setState(cadrel::TxButton::Transmitting);
        m_transmission->hintLabel()->setText(tr("Sending 16 channels to the receiver"));
    } else if (ready && !configuring) {
        button->setState(cadrel::TxButton::Ready);
        m_transmission->hintLabel()->setText(tr("Everything is connected"));
    } else if (ready) {
        button->setState(cadrel::TxButton::Locked);
        m_transmission->hintLabel()->setText(tr("Stop configuring the transmitter first"));
    } else {
        button->setState(cadrel::TxButton::Locked);
        m_transmission->hintLabel()->setText(tr("Connect the three devices above to start"));
    }
    // An empty string removes a tooltip left from an earlier configuration mode.
    button->setToolTip(configuring && !running ? tr("Stop configuring first") : QString());

    // Link values from the last run would look current, so they are cleared whenever nothing is
    // transmitting.
    if (!running)
        m_telemetry->resetLinkTiles();

    // The transmitter is not asked here: it supplies no steering, pedal or gear input.
    m_live->setHint(wheelBase || pedalsDevice || shifter ? tr("Reading connected devices")
                                                         : tr("Connect devices to see live input"));
    m_channels->setRunning(running);

    m_configure->setTransmitterConnected(transmitter);

    // Emitted last, so listeners that read the page's cards find them already updated.
    emit deviceStatusUpdated();
}

void CarPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // onInputChanged() skips its work while the page is hidden, so the cards may be out of date by
    // now. This fills them without waiting for the next tick.
    updateLiveInput();
}

bool CarPage::event(QEvent *event)
{
    // The page's own paint is its frame, and it has none (nor a corner, with one scroll bar).
    if (cadrel::isEmptyFramePaint(this, event) && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return true;
    return QScrollArea::event(event);
}

void CarPage::onInputChanged()
{
    // Every 16 ms: a hidden page, or one in a minimised window, draws nothing, so it reads
    // nothing either, and neither does a card scrolled out of sight; the next tick after it
    // comes back brings it up to date.
    if (!isVisible() || window()->isMinimized())
        return;
    // The two cards are tested separately, as one may be scrolled away while the other is in view.
    // The channels also need a running transmission.
    if (inSight(m_live))
        m_live->showInputs(*m_controller);
    if (m_controller->isRunning() && inSight(m_channels))
        m_channels->showChannels(*m_controller);
}

bool CarPage::inSight(const QWidget *card) const
{
    // The card's corner is mapped into viewport coordinates, where scrolling down makes y
    // negative. A card 300 high at y = -300 ends at -1 and is out of sight; at y = -299 its last
    // row still shows, so it is refreshed.
    return viewport()->rect().intersects(QRect(card->mapTo(viewport(), QPoint(0, 0)), card->size()));
}

// Unlike onInputChanged(), this asks neither about visibility nor scroll position, so cards
// further down are filled too.
void CarPage::updateLiveInput()
{
    m_live->showInputs(*m_controller);
    if (m_controller->isRunning())
        m_channels->showChannels(*m_controller);
}

// Runs on changes of the car link and of the running state, because the line shown depends on
// both.
void CarPage::updateCarLinkStatus()
{
    const TelemetryState *telemetry = m_controller->telemetryState();
    const bool linked = telemetry && telemetry->isCarLinked();
    m_telemetry->showCarLink(linked, m_controller->isRunning());
    // When the link is gone, the tiles are refreshed from here, as no further telemetry may come
    // to do it.
    if (!linked)
        updateTelemetryDashboard();
}

void CarPage::onLinkStatisticsUpdated(const LinkStatistics &stats)
{
    // A reading of 0 is shown as missing: -70 and 0 give "RSSI: -70/-- dBm".
    const auto orDashes = [](int rssi) {
        return rssi == 0 ? QStringLiteral("--") : QString::number(rssi);
    };
    // The casts to int make arg() print a number even if a field is of a character-sized type.
    m_console->setLinkTexts(
        QStringLiteral("RSSI: %1/%2 dBm").arg(orDashes(stats.uplinkRssi1), orDashes(stats.uplinkRssi2)),
        QStringLiteral("LQ: %1%").arg(stats.linkQuality),
        QStringLiteral("SNR: %1 dB").arg(int(stats.snr)),
        QStringLiteral("RF Mode: %1").arg(int(stats.rfMode)));
    // The tiles also get the car-link state, since statistics can arrive while the car itself is
    // not linked.
    const TelemetryState *telemetry = m_controller->telemetryState();
    m_telemetry->showLinkStatistics(stats, telemetry && telemetry->isCarLinked());
}

void CarPage::rebuildTelemetryDashboard()
{
    // Passes the pinned sensors to the card anew, for when the selection or the profile changes.
    // New values alone take the lighter path in updateTelemetryDashboard().
    m_telemetry->rebuildDashboard(m_controller->telemetryState()->telemetryDashboard(),
                                  sensorLookup(*m_controller));
}

void CarPage::updateTelemetryDashboard()
{
    // Keeps the tiles and updates their contents. The current time in milliseconds goes along with
    // the lookup.
    m_telemetry->refreshDashboard(sensorLookup(*m_controller), QDateTime::currentMSecsSinceEpoch());
}

void CarPage::toggleDebugConsole()
{
    // isHidden() reports the console's own flag. isVisible() would also be false while the page
    // itself is not shown, and an open console could then not be closed.
    m_console->setVisible(m_console->isHidden());
}

} // namespace rigvane
