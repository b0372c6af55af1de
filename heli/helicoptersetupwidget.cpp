/*
 * Builds the helicopter page and keeps it in step with the controller. Sections are built first,
 * then the controller's signals are connected, then refresh fills the pickers and shows the
 * current state. Clicks ask the controller to act and then read its state back, so the page shows
 * what happened, not what was asked for. Configuration dialogs go through runHeliDialog, which
 * starts from the controller's configuration and hands it back on acceptance. m_config is the
 * page's own copy, used for the live stick display and renewed after edits made here.
 */
#include "heli/helicoptersetupwidget.h"

#include "car/buttonconfigdialog.h"
#include "core/crsfprotocol.h"
#include "core/helicoptermixer.h"
#include "core/inputdevice.h"
#include "core/inputdeviceinfo.h"
#include "core/rigvanecontroller.h"
#include "core/serialportinfo.h"
#include "core/transmitterlink.h"
#include "heli/helicontrolgaugewidget.h"
#include "heli/helicopterconfigdialog.h"
#include "heli/helicoptercurvesdialog.h"
#include "heli/helicopterelrsdialog.h"
#include "heli/helicopterflysettingsdialog.h"
#include "heli/helifirmwarecard.h"
#include "heli/helilivecontrolcard.h"
#include "profiles/profilemanager.h"
#include "receiver/attitudeindicatorwidget.h"
#include "receiver/transmissionview.h"

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/card.h"
#include "cadrelui/components/channelcell.h"
#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/elidedcombobox.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/fixedtextsize.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/txbutton.h"
#include "cadrelui/components/wraprow.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/messagebox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

// Holds untranslated source strings, because the table is a compile-time constant and a
// translation can only be looked up at run time through tr.
struct RoleText
{
    const char *title;
    const char *subtitle;
    const char *placeholder;
};

// Indexed by role number, so the rows must stay in the order joystick, throttle, pedals.
constexpr RoleText roleTexts[HelicopterSetupWidget::RoleCount] = {
    {QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Joystick"),
     QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Cyclic · roll & pitch"),
     QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Choose joystick")},
    {QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Throttle"),
     QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Collective"),
     QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Choose throttle")},
    {QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Pedals"),
     QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Rudder · tail"),
     QT_TRANSLATE_NOOP("rigvane::HelicopterSetupWidget", "Choose pedals")},
};

QPushButton *makePointingButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void warn(QWidget *parent, const QString &title, const QString &text)
{
    cadrel::MessageBox::warning(parent, title, text, QMessageBox::Ok);
}

} // namespace

// The sections have to exist before refresh, since updateTransmissionUi touches widgets from
// several of them: the port picker, the arm button, the channel cells and the firmware card. The
// port picker is connected while still empty and later filled with its signals blocked, so it does
// not call that slot too early.
HelicopterSetupWidget::HelicopterSetupWidget(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_config(controller->profileManager()->helicopterConfig())
{
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(16);
    outer->setContentsMargins(0, 0, 0, 28);

    auto *row = new cadrel::WrapRow(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(16);
    m_liveCard = new HeliLiveControlCard(controller, this);
    left->addWidget(m_liveCard);
    left->addWidget(buildDeviceSetupSection());
    left->addWidget(buildConfigureSection());
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(buildTransmitterSection());
    m_firmwareCard = new HeliFirmwareCard(this);
    // The firmware requests are passed on as this page's own signals; nothing is flashed here.
    connect(m_firmwareCard, &HeliFirmwareCard::updateReceiverFirmwareRequested, this,
            &HelicopterSetupWidget::updateReceiverFirmwareRequested);
    connect(m_firmwareCard, &HeliFirmwareCard::updateTransmitterFirmwareRequested, this,
            &HelicopterSetupWidget::updateTransmitterFirmwareRequested);
    connect(m_firmwareCard, &HeliFirmwareCard::updateTransmitterSocFirmwareRequested, this,
            &HelicopterSetupWidget::updateTransmitterSocFirmwareRequested);
    right->addWidget(m_firmwareCard);
    right->addStretch();
    row->addLayout(left, 2, 560);
    row->addLayout(right, 1, 300);
    outer->addLayout(row);
    outer->addWidget(buildChannelActivitySection());
    outer->addWidget(buildSaveProfileSection());
    outer->addStretch();

    connect(m_controller, &RigvaneController::inputChanged, this,
            &HelicopterSetupWidget::onLiveUpdate);
    connect(m_controller, &RigvaneController::runningChanged, this,
            &HelicopterSetupWidget::updateTransmissionUi);
    // The order matters: refilling the ports resets the selection, and updateTransmissionUi reads
    // the selection to decide how the connect button looks.
    connect(m_controller->transmitterLink(), &TransmitterLink::connectedChanged, this, [this] {
        fillTransmitterPorts();
        updateTransmissionUi();
    });
    // Of the three input devices only the joystick decides whether transmission is shown as ready,
    // so the others are not connected to this slot.
    connect(m_controller->heliJoystickDevice(), &InputDevice::connectedChanged, this,
            &HelicopterSetupWidget::updateTransmissionUi);
    connect(m_controller, &RigvaneController::heliArmedChanged, this,
            &HelicopterSetupWidget::updateTransmissionUi);

    refresh();
}

HelicopterSetupWidget::~HelicopterSetupWidget() = default;

QWidget *HelicopterSetupWidget::buildChannelActivitySection()
{
    auto *card = new cadrel::Card(this, cadrel::Card::Normal);
    auto *header = new QHBoxLayout;
    header->addWidget(cadrel::makeLabel(tr("Channel activity"), "h2", card));
    header->addStretch();
    m_channelHint = cadrel::makeLabel(tr("Start transmission to see output"), "muted", card);
    header->addWidget(m_channelHint);
    card->bodyLayout()->addLayout(header);

    auto *holder = new QWidget(card);
    auto *grid = new cadrel::ResponsiveGrid(68, 8, holder);
    grid->setContentsMargins(0, 0, 0, 0);
    // Cells are labelled from 1 but stored from 0, so m_channelCells[0] is CH1. onLiveUpdate
    // depends on that order when it reads channel values by index.
    for (int channel = 1; channel <= HelicopterMixer::ChannelCount; ++channel) {
        auto *cell = new cadrel::ChannelCell(channel, holder);
        grid->addWidget(cell);
        m_channelCells.append(cell);
    }
    card->bodyLayout()->addWidget(holder);
    return card;
}

QWidget *HelicopterSetupWidget::buildDeviceSetupSection()
{
    auto *card = new cadrel::Card(this, cadrel::Card::Normal);
    QVBoxLayout *body = card->bodyLayout();
    body->setSpacing(10);
    m_refreshButton = new cadrel::BusyButton(tr("Refresh"), card);
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    m_refreshButton->setObjectName(QStringLiteral("heliRefreshBtn"));
    connect(m_refreshButton, &QPushButton::clicked, this,
            &HelicopterSetupWidget::onRefreshClicked);
    body->addLayout(cadrel::makeCardHeader(tr("Controls"),
                                           tr("One device can fill more than one role"),
                                           m_refreshButton));

    for (int role = 0; role < RoleCount; ++role) {
        const RoleText &t = roleTexts[role];
        auto *deviceRow = new cadrel::DeviceRow(QString(), tr(t.title), tr(t.subtitle), card);
        QComboBox *picker = deviceRow->combo();
        // Row 0 is the placeholder with data -1, which must not count as a device. The count check
        // is needed as well: an empty picker returns an invalid value that converts to 0 and would
        // pass as a device index.
        deviceRow->setCanConnect(
            [picker] { return picker->count() > 0 && picker->currentData().toInt() >= 0; });
        // Picking another entry can change the answer of the test above, so the row's button is
        // evaluated again.
        connect(picker, qOverload<int>(&QComboBox::currentIndexChanged), deviceRow,
                &cadrel::DeviceRow::updateButton);
        // Connect and disconnect share one handler, which decides by the device's actual state and
        // not by which request came in.
        connect(deviceRow, &cadrel::DeviceRow::connectRequested, this,
                [this, role] { toggleRoleDevice(role); });
        connect(deviceRow, &cadrel::DeviceRow::disconnectRequested, this,
                [this, role] { toggleRoleDevice(role); });
        // fillDevicePicker and updateDeviceRows find the row through this array, so it must be
        // filled before the first refresh.
        m_roleRows[std::size_t(role)] = deviceRow;
        body->addWidget(deviceRow);
    }
    return card;
}

QWidget *HelicopterSetupWidget::buildConfigureSection()
{
    // One menu row: its untranslated title and tooltip, and the member function a click runs.
    struct RowSpec
    {
        const char *title;
        const char *tooltip;
        void (HelicopterSetupWidget::*open)();
    };
    // The table order is the order on the card. To add an entry, give it a row here and a
    // parameterless open method; the loop below does the rest.
    static const RowSpec rows[] = {
        {QT_TR_NOOP("Channel mapping & calibration"),
         QT_TR_NOOP("Assign axes and calibrate roll, pitch, collective and rudder"),
         &HelicopterSetupWidget::openChannelMapping},
        {QT_TR_NOOP("Button mapping"), QT_TR_NOOP("Map joystick / throttle / pedal buttons to CH5+"),
         &HelicopterSetupWidget::openButtonMapping},
        {QT_TR_NOOP("Fly settings"),
         QT_TR_NOOP("Collective range, flight throttle safety and dual rates"),
         &HelicopterSetupWidget::openFlySettings},
        {QT_TR_NOOP("Curves"), QT_TR_NOOP("Pitch and throttle curves"),
         &HelicopterSetupWidget::openCurves},
        {QT_TR_NOOP("Arming & safety"), QT_TR_NOOP("ExpressLRS arm channel"),
         &HelicopterSetupWidget::openArming},
        {QT_TR_NOOP("Telemetry"), QT_TR_NOOP("Link status, sensors and RF settings"),
         &HelicopterSetupWidget::openTelemetry},
        {QT_TR_NOOP("Attitude indicator"),
         QT_TR_NOOP("Full-screen artificial horizon from attitude telemetry"),
         &HelicopterSetupWidget::openAttitudeIndicator},
    };

    auto *card = new cadrel::Card(this, cadrel::Card::Normal);
    QVBoxLayout *body = card->bodyLayout();
    body->setSpacing(6);
    body->addLayout(cadrel::makeCardHeader(tr("Configure")));
    body->addSpacing(4);
    for (const RowSpec &spec : rows) {
        auto *listRow = new cadrel::ListRow(tr(spec.title), card);
        listRow->setToolTip(tr(spec.tooltip));
        const auto open = spec.open;
        // The member pointer is captured by value, so each row keeps its own target after the loop
        // has moved on.
        connect(listRow, &cadrel::ListRow::clicked, this, [this, open] { (this->*open)(); });
        body->addWidget(listRow);
    }
    return card;
}

QWidget *HelicopterSetupWidget::buildTransmitterSection()
{
    auto *card = new cadrel::Card(this, cadrel::Card::Raised);
    QVBoxLayout *body = card->bodyLayout();
    body->setSpacing(12);
    body->addLayout(cadrel::makeCardHeader(tr("VEQ Transmitter"), tr("Same hardware as RC Car")));

    // Held under its own type first, because setSizedByContentsLength is not a QComboBox function.
    auto *portPicker = new cadrel::ElidedComboBox(card);
    portPicker->setSizedByContentsLength(true);
    m_portPicker = portPicker;
    m_portPicker->setObjectName(QStringLiteral("heliTransmitterCombo"));
    m_portPicker->setCursor(Qt::PointingHandCursor);
    // Long port descriptions would otherwise set the width of the card; the picker asks for room
    // for about 14 characters.
    m_portPicker->setMinimumContentsLength(14);
    // A chosen port makes the connect button the primary one, which is worked out in
    // updateTransmissionUi.
    connect(m_portPicker, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &HelicopterSetupWidget::updateTransmissionUi);
    body->addWidget(m_portPicker);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    m_statusPill = new cadrel::Pill(card, cadrel::Pill::Status);
    m_statusPill->setHeight(26);
    statusRow->addWidget(m_statusPill);
    statusRow->addStretch();
    m_connectButton = makePointingButton(tr("Connect"), card);
    m_connectButton->setMinimumWidth(104);
    connect(m_connectButton, &QPushButton::clicked, this,
            &HelicopterSetupWidget::onConnectClicked);
    statusRow->addWidget(m_connectButton);
    body->addLayout(statusRow);

    body->addWidget(cadrel::makeHairline(card));

    m_startStop = new cadrel::TxButton(card);
    connect(m_startStop, &QPushButton::clicked, this, &HelicopterSetupWidget::onStartStopClicked);
    body->addWidget(m_startStop);

    m_armButton = makePointingButton(tr("Arming: safe"), card);
    m_armButton->setCheckable(true);
    // Uses clicked rather than toggled, so only the user's action sends an arming request, not a
    // state set from code.
    connect(m_armButton, &QPushButton::clicked, this, &HelicopterSetupWidget::onArmClicked);
    body->addWidget(m_armButton);

    m_statusLabel = cadrel::makeLabel(QString(), "muted", card);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    body->addWidget(m_statusLabel);
    return card;
}

QWidget *HelicopterSetupWidget::buildSaveProfileSection()
{
    auto *card = new cadrel::Card(this, cadrel::Card::Normal);
    QVBoxLayout *body = card->bodyLayout();
    body->setContentsMargins(22, 16, 16, 16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *caption = new QLabel(tr("Save profile"), card);
    caption->setFont(cadrel::font(15, 600));
    row->addWidget(caption);
    // The field starts with a usable name; onSaveClicked falls back to the same one if it is
    // cleared.
    m_profileName = new QLineEdit(tr("RC Helicopter"), card);
    m_profileName->setProperty("inset", true);
    m_profileName->setPlaceholderText(tr("Profile name"));
    row->addWidget(m_profileName, 1);
    m_saveButton = makePointingButton(tr("Save profile"), card);
    m_saveButton->setProperty("primary", true);
    connect(m_saveButton, &QPushButton::clicked, this, &HelicopterSetupWidget::onSaveClicked);
    row->addWidget(m_saveButton);
    body->addLayout(row);
    return card;
}

// Reads the configuration and rescans devices and ports. Device rows are updated after the pickers
// are filled, and the transmission state last, because it depends on the port selection that
// filling resets.
void HelicopterSetupWidget::refresh()
{
    m_config = m_controller->profileManager()->helicopterConfig();
    for (int role = 0; role < RoleCount; ++role) {
        // A connected role is left alone: rebuilding its list would drop the selection back to the
        // placeholder while the device is still in use.
        if (!isRoleConnected(role))
            fillDevicePicker(m_roleRows[std::size_t(role)]->combo(), tr(roleTexts[role].placeholder));
    }
    updateDeviceRows();
    fillTransmitterPorts();
    updateTransmissionUi();
}

// Rebuilds the list and returns it to the placeholder. The signals are blocked so that the row's
// button is evaluated once for the finished list, not for half-filled stages.
void HelicopterSetupWidget::fillDevicePicker(QComboBox *picker, const QString &placeholder)
{
    {
        const QSignalBlocker blocker(picker);
        picker->clear();
        // The -1 marks "nothing chosen"; both the row's connect test and toggleRoleDevice check
        // for a negative value.
        picker->addItem(placeholder, -1);
        const QList<InputDeviceInfo> devices = m_controller->availableInputDevices();
        for (const InputDeviceInfo &device : devices) {
            // The text must begin with the device name, because updateDeviceRows finds a connected
            // device by that prefix. The data is the index later passed to the connect call.
            picker->addItem(tr("%1 (%2 axes)").arg(device.instanceName).arg(device.axes),
                            device.index);
        }
    }
    // The button follows the picker even though its signal was held back.
    for (cadrel::DeviceRow *row : m_roleRows) {
        if (row && row->combo() == picker)
            row->updateButton();
    }
}

// Shows the real connection state of the three roles. For a connected one it also selects the list
// entry whose text starts with the device name, so "Stick" matches "Stick (4 axes)"; with no match
// the selection stays as it was.
void HelicopterSetupWidget::updateDeviceRows()
{
    for (int role = 0; role < RoleCount; ++role) {
        cadrel::DeviceRow *row = m_roleRows[std::size_t(role)];
        const bool connected = isRoleConnected(role);
        const QString name = roleDeviceName(role);
        if (connected) {
            QComboBox *picker = row->combo();
            for (int i = 0; i < picker->count(); ++i) {
                if (picker->itemText(i).startsWith(name)) {
                    picker->setCurrentIndex(i);
                    break;
                }
            }
        }
        row->setState(connected ? cadrel::DeviceRow::Connected : cadrel::DeviceRow::NotConnected);
        // The name comes from the device: a tooltip shows it as text, never as markup.
        row->pill()->setToolTip(connected ? name.toHtmlEscaped() : QString());
    }
}

// Leaves the placeholder selected, with an empty port name as its data. Since the signal is
// blocked, the callers run updateTransmissionUi afterwards to bring the connect button up to date.
void HelicopterSetupWidget::fillTransmitterPorts()
{
    const QSignalBlocker blocker(m_portPicker);
    m_portPicker->clear();
    m_portPicker->addItem(tr("Choose VEQ Transmitter"), QString());
    const QList<SerialPortInfo> ports = m_controller->availableSerialPorts();
    for (const SerialPortInfo &port : ports) {
        // The description is for reading only: "COM3 (USB Serial)" may be shown, while the bare
        // name COM3 is stored as data and used to open the port. Both values are passed in one arg
        // call, so a percent sign in the port name is not taken for a marker.
        const QString text = port.description.isEmpty()
            ? port.portName
            : tr("%1 (%2)").arg(port.portName, port.description);
        m_portPicker->addItem(text, port.portName);
    }
}

void HelicopterSetupWidget::toggleRoleDevice(int role)
{
    // The role is used as an array index below, so anything outside the table is dropped first.
    if (role < 0 || role >= RoleCount)
        return;
    if (isRoleConnected(role)) {
        if (role == JoystickRole)
            m_controller->disconnectHeliJoystick();
        else if (role == ThrottleRole)
            m_controller->disconnectHeliThrottle();
        else
            m_controller->disconnectHeliPedals();
    } else {
        const int index = m_roleRows[std::size_t(role)]->combo()->currentData().toInt();
        // The placeholder is still selected, so there is nothing to connect.
        if (index < 0)
            return;
        if (role == JoystickRole)
            m_controller->connectHeliJoystick(index);
        else if (role == ThrottleRole)
            m_controller->connectHeliThrottle(index);
        else
            m_controller->connectHeliPedals(index);
        // Connecting stores the device's identity in the profile's configuration.
        m_config = m_controller->profileManager()->helicopterConfig();
    }
    // Reads the state back from the devices, so an attempt that did not connect leaves the row as
    // not connected.
    updateDeviceRows();
}

// Any number other than the first two roles means the pedals; callers pass values from 0 to
// RoleCount - 1. roleDeviceName follows the same rule, and the two must stay in step.
bool HelicopterSetupWidget::isRoleConnected(int role) const
{
    if (role == JoystickRole)
        return m_controller->heliJoystickDevice()->isConnected();
    if (role == ThrottleRole)
        return m_controller->heliThrottleDevice()->isConnected();
    return m_controller->heliPedalsDevice()->isConnected();
}

QString HelicopterSetupWidget::roleDeviceName(int role) const
{
    if (role == JoystickRole)
        return m_controller->heliJoystickDevice()->deviceName();
    if (role == ThrottleRole)
        return m_controller->heliThrottleDevice()->deviceName();
    return m_controller->heliPedalsDevice()->deviceName();
}

// Derives the whole transmission display from the controller's present state and keeps nothing of
// its own. It can therefore be called after any click or signal, in any order and repeatedly, with
// the same result.
void HelicopterSetupWidget::updateTransmissionUi()
{
    const bool tx = m_controller->transmitterLink()->isConnected();
    const bool joystick = m_controller->heliJoystickDevice()->isConnected();
    const bool running = m_controller->isRunning();
    const bool armed = m_controller->isHeliArmed();

    m_connectButton->setText(tx ? tr("Disconnect") : tr("Connect"));
    // Connect stands out only when pressing it would do something: no link is open and a real port
    // is selected.
    const bool primary = !tx && !m_portPicker->currentData().toString().isEmpty();
    // Written only when the value differs, as this method runs on many signals and most of them
    // leave it unchanged.
    if (m_connectButton->property("primary").toBool() != primary)
        cadrel::setStyleProperty(m_connectButton, "primary", primary);

    m_statusPill->setTone(tx ? 3 : 0);
    m_statusPill->setText(tx ? tr("Connected") : tr("Not connected"));
    // The port name is escaped so that a tooltip shows it as plain text.
    m_statusPill->setToolTip(tx ? m_controller->transmitterLink()->portName().toHtmlEscaped() : QString());

    // The port cannot be changed under an open link; the user has to disconnect first.
    m_portPicker->setEnabled(!tx);

    // Running is tested first, so the button still offers to stop if the joystick drops out during
    // transmission. Otherwise both transmitter and joystick are needed for Ready.
    m_startStop->setState(running ? cadrel::TxButton::Transmitting
                              : (tx && joystick) ? cadrel::TxButton::Ready
                                                 : cadrel::TxButton::Locked);

    // Asks the profile's configuration rather than m_config, so a change made elsewhere counts
    // too. The button can be seen before transmission starts but pressed only while it runs.
    m_armButton->setVisible(m_controller->profileManager()->helicopterConfig().arm.enabled);
    m_armButton->setEnabled(running);
    m_armButton->setText(armed ? tr("Armed — motor live") : tr("Arming: safe"));
    if (m_armButton->property("danger").toBool() != armed)
        cadrel::setStyleProperty(m_armButton, "danger", armed);
    {
        // A click flips a checkable button by itself. Setting it from the controller's state
        // undoes that flip if the arming request was not taken up.
        const QSignalBlocker blocker(m_armButton);
        m_armButton->setChecked(armed);
    }

    // The first case that fits wins, so the text names one next step at a time: with both
    // transmitter and joystick missing, it asks for the transmitter.
    m_statusLabel->setText(running ? tr("Sending CH1–CH4 to the receiver")
                           : !tx   ? tr("Connect the VEQ Transmitter to start")
                           : joystick ? tr("Everything is connected")
                                      : tr("Connect a joystick to start"));

    updateChannelActivity(running);

    m_firmwareCard->setTransmitterConnected(tx);
}

// This and the accessors below hand out widgets of the firmware and live control cards. The cards
// keep them, so callers must not delete them.
QLabel *HelicopterSetupWidget::firmwareSubtitle() const
{
    return m_firmwareCard->subtitle();
}

QList<QWidget *> HelicopterSetupWidget::firmwareRows() const
{
    return m_firmwareCard->rows();
}

QList<QWidget *> HelicopterSetupWidget::transmitterFirmwareRows() const
{
    return m_firmwareCard->transmitterRows();
}

HeliControlGaugeWidget *HelicopterSetupWidget::gauge() const
{
    return m_liveCard->gauge();
}

cadrel::Meter *HelicopterSetupWidget::meter(int axis) const
{
    return m_liveCard->meter(axis);
}

QLabel *HelicopterSetupWidget::valueLabel(int axis) const
{
    return m_liveCard->valueLabel(axis);
}

cadrel::Segmented *HelicopterSetupWidget::rateChips() const
{
    return m_liveCard->rateChips();
}

// While running it changes the hint alone, as onLiveUpdate brings the values. When stopped, the
// cells get -1 instead of a pulse width so that the last output does not stay on show.
void HelicopterSetupWidget::updateChannelActivity(bool running)
{
    m_channelHint->setText(running ? tr("Live output in µs") : tr("Start transmission to see output"));
    if (!running) {
        for (cadrel::ChannelCell *cell : std::as_const(m_channelCells))
            cell->setPulseWidth(-1);
    }
}

// Runs on every input change, so a hidden page returns at once. Nothing is lost by that: the next
// change after it is shown draws the current values.
void HelicopterSetupWidget::onLiveUpdate()
{
    if (!isVisible())
        return;
    // Uses the page's copy, which is why m_config is renewed after a dialog, a connect, a save or
    // a refresh.
    m_liveCard->showSticks(m_config);

    // Stopped cells are left as updateChannelActivity cleared them. The loop index is the
    // zero-based channel, so cell 0 receives channel 0, labelled CH1.
    if (m_controller->isRunning()) {
        for (int channel = 0; channel < m_channelCells.size(); ++channel)
            m_channelCells[channel]->setPulseWidth(
                crsfToMicroseconds(m_controller->channelValue(channel)));
    }
}

void HelicopterSetupWidget::onRefreshClicked()
{
    // The refresh itself is done before the handler returns. The busy state and the message share
    // the same 600 ms, so the message appears as the button comes back.
    m_refreshButton->setBusyFor(tr("Scanning…"), 600);
    refresh();
    // Giving this as the context cancels the call if the page is destroyed before the time is up.
    QTimer::singleShot(600, this, [this] { cadrel::showToast(this, tr("Device list updated")); });
}

void HelicopterSetupWidget::onConnectClicked()
{
    if (m_controller->transmitterLink()->isConnected()) {
        m_controller->disconnectTransmitter();
    } else {
        const QString port = m_portPicker->currentData().toString();
        // An empty name is the data of the placeholder row, so no port was chosen.
        if (port.isEmpty()) {
            warn(this, tr("VEQ Transmitter"), tr("Please select a VEQ Transmitter."));
            return;
        }
        m_controller->transmitterLink()->open(port, 115200);
    }
    // Also runs after a failed open: the display is taken from the link, so the page then still
    // reads as not connected.
    updateTransmissionUi();
}

void HelicopterSetupWidget::onStartStopClicked()
{
    if (m_controller->isRunning())
        m_controller->stopTransmission();
    else
        m_controller->startTransmission();
    // If transmission did not start, isRunning stays false and the button keeps its former state.
    updateTransmissionUi();
}

// By the time clicked arrives the button has already flipped, so isChecked is the wanted state.
// The controller decides, and the update that follows shows its answer.
void HelicopterSetupWidget::onArmClicked()
{
    m_controller->setHeliArmed(m_armButton->isChecked());
    updateTransmissionUi();
}

void HelicopterSetupWidget::onSaveClicked()
{
    // A name made only of spaces is trimmed to nothing and replaced by the default, so the profile
    // manager is not handed a blank one.
    QString name = m_profileName->text().trimmed();
    if (name.isEmpty())
        name = tr("RC Helicopter");
    ProfileManager *profiles = m_controller->profileManager();
    const QString id = profiles->ensureProfileForVehicle(QStringLiteral("rc_helicopter"), name);
    // A name another profile has is refused and reported by the profile manager; the
    // configuration is saved all the same.
    profiles->renameProfile(id, name);
    // The controller's configuration, not the page's copy: the attitude indicator and the
    // phone app change it behind this page, and saving the copy would undo their edits.
    m_config = m_controller->profileManager()->helicopterConfig();
    // The configuration is handed over before the save, so that the save includes it.
    profiles->setHelicopterConfig(m_config);
    profiles->saveActiveProfile();
    cadrel::showToast(this, tr("Saved “%1”").arg(name));
}

// A template because the dialogs share setConfig and config by name but not through a common base.
// The dialog is modal, and on Cancel its edits are dropped and m_config is untouched. Returns true
// only after the controller has taken the new configuration, so callers can refresh what depends
// on it.
template <typename Dialog>
bool HelicopterSetupWidget::runHeliDialog(Dialog &dialog)
{
    // Starts from the profile's configuration, which can be newer than the page's copy; starting
    // from m_config could write old values back on OK.
    dialog.setConfig(m_controller->profileManager()->helicopterConfig());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_config = dialog.config();
    m_controller->setHelicopterConfig(m_config);
    return true;
}

// Needs the joystick even if the user only wants to set up the throttle or pedals.
void HelicopterSetupWidget::openChannelMapping()
{
    if (!m_controller->heliJoystickDevice()->isConnected()) {
        warn(this, tr("Joystick Required"),
             tr("Please connect a joystick before mapping and calibrating inputs."));
        return;
    }
    HelicopterConfigDialog dialog(m_controller, this);
    runHeliDialog(dialog);
}

void HelicopterSetupWidget::openButtonMapping()
{
    // Any one of the three devices is enough, since buttons can be mapped from each of them.
    if (!m_controller->heliJoystickDevice()->isConnected()
        && !m_controller->heliThrottleDevice()->isConnected()
        && !m_controller->heliPedalsDevice()->isConnected()) {
        warn(this, tr("Device Required"),
             tr("Please connect a joystick, throttle or pedals before configuring buttons."));
        return;
    }
    ButtonConfigDialog dialog(m_controller, this);
    // Devices and titles are matched by position, so the two lists must keep the same order.
    dialog.setDevices({m_controller->heliJoystickDevice(), m_controller->heliThrottleDevice(),
                       m_controller->heliPedalsDevice()},
                      {tr("Joystick"), tr("Throttle"), tr("Pedals")});
    dialog.setMappings(m_controller->buttonMappings());
    // The mappings are kept apart from the helicopter configuration, so this dialog does not go
    // through runHeliDialog and Cancel leaves them as they were.
    if (dialog.exec() == QDialog::Accepted)
        m_controller->setButtonMappings(dialog.mappings());
}

void HelicopterSetupWidget::openFlySettings()
{
    HelicopterFlySettingsDialog dialog(this);
    // The dialog can change the rates and the current mode, which the chips on the live card show.
    if (runHeliDialog(dialog))
        m_liveCard->updateRateChips();
}

void HelicopterSetupWidget::openCurves()
{
    HelicopterCurvesDialog dialog(this);
    runHeliDialog(dialog);
}

void HelicopterSetupWidget::openArming()
{
    HelicopterElrsDialog dialog(this);
    // Enabling or disabling the arm channel decides whether the arm button is visible, so it is
    // worked out again at once.
    if (runHeliDialog(dialog))
        updateTransmissionUi();
}

void HelicopterSetupWidget::openTelemetry()
{
    // Lives on the stack because exec returns only when the view is closed; no result is read
    // back.
    TransmissionView view(m_controller, this);
    view.exec();
}

void HelicopterSetupWidget::openAttitudeIndicator()
{
    // Has no parent, so it opens as a window of its own and this method returns while it is still
    // showing. With nothing else owning it, WA_DeleteOnClose is what frees it.
    auto *indicator = new AttitudeIndicatorWidget(m_controller, nullptr);
    indicator->setAttribute(Qt::WA_DeleteOnClose);
    indicator->showFullScreen();
    // Gives the new window the keyboard focus, so key presses go there and not to this page.
    indicator->setFocus();
}

} // namespace rigvane
