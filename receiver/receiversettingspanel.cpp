/*
 * Shows and edits the receiver's configuration in four cards: connection, mode, features and
 * advanced. User input goes to the config manager or the console link; the manager, the controller
 * and the telemetry state answer with signals, and refresh() then redraws the controls from their
 * current state. Message boxes and the opening of a port run nested event loops, so the code after
 * them first checks that the panel still exists. Calibration is a two-step exchange driven by the
 * manager's mounting signal, with a flag that remembers whether this panel began it. Console lines
 * are passed on to the dev tools.
 */
#include "receiver/receiversettingspanel.h"

#include "cadrelui/store/settingssync.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/components/spinner.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/theme/colorremap.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/serialportinfo.h"
#include "core/telemetrystate.h"
#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverdevtools.h"
#include "receiver/receiverpanelwidgets.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const QString advancedKey = QStringLiteral("ui/receiverAdvanced");
const QString devKey = QStringLiteral("ui/receiverDev");
const QString captionStyle = QStringLiteral("color: #0F1720; font-weight: 500;");

// Gives a card its one layout, with the same margins and spacing throughout the panel. The layout
// is installed on the card, which then owns it, so this is called once per card.
QVBoxLayout *cardLayout(QFrame *card)
{
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    return layout;
}

cadrel::Spinner *makeSpinner(QWidget *parent)
{
    auto *spinner = new cadrel::Spinner(parent, 14, cadrel::Tokens::muted);
    // Busy is news the user waits for, even with the kit's motion off.
    spinner->setForceAnimation(true);
    return spinner;
}

QPushButton *makeLink(const QString &text, QWidget *parent)
{
    auto *link = new QPushButton(text, parent);
    link->setProperty("link", true);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

// Fixes the text format, because a QLabel left to itself guesses and would render text that looks
// like markup as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A caption, a stretch and the control.
void addValueRow(QVBoxLayout *layout, QWidget *parent, const QString &caption, QWidget *control)
{
    auto *row = new QHBoxLayout;
    row->addWidget(plainLabel(caption, parent));
    row->addStretch(1);
    row->addWidget(control);
    layout->addLayout(row);
}

// Touches the style just when the flag really changes, since refresh() calls this on every signal
// it gets. A button that never had the property reads as false, so asking for false on a new one
// does nothing.
void setPrimary(QPushButton *button, bool primary)
{
    if (button->property("primary").toBool() != primary)
        cadrel::setStyleProperty(button, "primary", primary);
}

} // namespace

ReceiverSettingsPanel::ReceiverSettingsPanel(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_manager(controller->receiverConfigManager())
{
    // The cards come before the connections and the first refresh(), because refresh() writes to
    // widgets of all four without checking them, the dev tools included.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(12);
    page->addWidget(buildConnectionCard());
    page->addWidget(buildModeCard());
    page->addWidget(buildFeaturesCard());
    page->addWidget(buildAdvancedCard());
    page->addStretch(1);

    ReceiverConfigManager *manager = m_manager.data();
    connect(manager, &ReceiverConfigManager::settingsChanged, this, &ReceiverSettingsPanel::refresh);
    connect(manager, &ReceiverConfigManager::capsChanged, this, &ReceiverSettingsPanel::refresh);
    connect(manager, &ReceiverConfigManager::stateChanged, this, &ReceiverSettingsPanel::refresh);
    connect(manager, &ReceiverConfigManager::consoleLine, this, &ReceiverSettingsPanel::appendConsoleLine);
    connect(manager, &ReceiverConfigManager::gyroCalChanged, this, &ReceiverSettingsPanel::refresh);
    connect(manager, &ReceiverConfigManager::mountingChanged, this, &ReceiverSettingsPanel::onMountingChanged);
    connect(m_controller, &RigvaneController::runningChanged, this, &ReceiverSettingsPanel::refresh);
    connect(m_controller->telemetryState(), &TelemetryState::carLinkChanged, this, &ReceiverSettingsPanel::refresh);
    // Signals report changes alone, so the state that already holds when the panel opens has to be
    // fetched once by hand.
    refreshPorts();
    refresh();
}

// Lays out the USB and the wireless route one above the other. Both hint labels start empty;
// refresh() fills them with the manager's status texts and decides whether "Search again" is
// shown.
QWidget *ReceiverSettingsPanel::buildConnectionCard()
{
    QFrame *card = makeDialogCard(this);
    QVBoxLayout *layout = cardLayout(card);
    layout->addWidget(makeHeadingLabel(tr("Connection"), card));

    layout->addWidget(makeSubheadingLabel(tr("1 · USB cable (J14)"), card));
    auto *portRow = new QHBoxLayout;
    portRow->setSpacing(8);
    m_portCombo = new QComboBox(card);
    m_portCombo->setObjectName(QStringLiteral("portCombo"));
    m_portCombo->setMinimumWidth(220);
    portRow->addWidget(m_portCombo, 1);
    QPushButton *refreshButton = makeSmallButton(tr("Refresh"), card);
    refreshButton->setObjectName(QStringLiteral("refreshPortsButton"));
    portRow->addWidget(refreshButton);
    m_connectButton = new QPushButton(tr("Connect"), card);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setCursor(Qt::PointingHandCursor);
    m_connectButton->setMinimumWidth(110);
    portRow->addWidget(m_connectButton);
    layout->addLayout(portRow);
    m_usbHint = makeHintLabel(QString(), card);
    m_usbHint->setObjectName(QStringLiteral("usbStatusHint"));
    layout->addWidget(m_usbHint);

    layout->addWidget(makeSubheadingLabel(tr("2 · ELRS (wireless)"), card));
    auto *elrsRow = new QHBoxLayout;
    elrsRow->setSpacing(8);
    m_elrsHint = makeHintLabel(QString(), card);
    m_elrsHint->setObjectName(QStringLiteral("elrsStatusHint"));
    elrsRow->addWidget(m_elrsHint, 1, Qt::AlignTop);
    m_searchAgain = makeSmallButton(tr("Search again"), card);
    m_searchAgain->setObjectName(QStringLiteral("searchAgainButton"));
    m_searchAgain->setToolTip(tr("Look for the receiver over ELRS now"));
    elrsRow->addWidget(m_searchAgain, 0, Qt::AlignTop);
    layout->addLayout(elrsRow);
    layout->addWidget(makeHintLabel(tr("Found by itself while you drive with the car on."), card));

    connect(refreshButton, &QPushButton::clicked, this, &ReceiverSettingsPanel::refreshPorts);
    connect(m_connectButton, &QPushButton::clicked, this, &ReceiverSettingsPanel::toggleConnection);
    connect(m_searchAgain, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->searchElrs();
    });
    return card;
}

// The two buttons ask for a mode but do not mark themselves as chosen. The highlight moves in
// refresh(), once the manager names the new mode, so it shows what the receiver is in and not what
// was clicked.
QWidget *ReceiverSettingsPanel::buildModeCard()
{
    QFrame *card = makeDialogCard(this);
    QVBoxLayout *layout = cardLayout(card);
    auto *heading = new QHBoxLayout;
    heading->addWidget(makeHeadingLabel(tr("Receiver mode"), card));
    heading->addStretch(1);
    m_modeSpinner = makeSpinner(card);
    m_modeSpinner->setObjectName(QStringLiteral("modeSpinner"));
    heading->addWidget(m_modeSpinner);
    m_carButton = makeSmallButton(tr("Car"), card);
    m_carButton->setObjectName(QStringLiteral("carModeButton"));
    heading->addWidget(m_carButton);
    m_heliButton = makeSmallButton(tr("Helicopter"), card);
    m_heliButton->setObjectName(QStringLiteral("heliModeButton"));
    heading->addWidget(m_heliButton);
    layout->addLayout(heading);
    m_modeNote = makeHintLabel(QString(), card);
    m_modeNote->setObjectName(QStringLiteral("modeNote"));
    layout->addWidget(m_modeNote);

    connect(m_carButton, &QPushButton::clicked, this,
            [this] { requestReceiverMode(QStringLiteral("car")); });
    connect(m_heliButton, &QPushButton::clicked, this,
            [this] { requestReceiverMode(QStringLiteral("heli")); });
    return card;
}

// Creates the switches and combos without values; refresh() sets them from the stored settings and
// enables those the receiver can use. Each control is bound to its own field through a member
// pointer, so a new setting needs a binding here and a matching pair of lines in refresh().
QWidget *ReceiverSettingsPanel::buildFeaturesCard()
{
    QFrame *card = makeDialogCard(this);
    QVBoxLayout *layout = cardLayout(card);
    layout->addWidget(makeHeadingLabel(tr("Features"), card));
    m_featuresHint = makeHintLabel(QString(), card);
    m_featuresHint->setObjectName(QStringLiteral("featuresHint"));
    layout->addWidget(m_featuresHint);

    // Filled in by makeToggleRow(), which creates the info button because it is given an address
    // for it. The rows that leave that argument out get no such button.
    QPushButton *osdInfo = nullptr;
    layout->addWidget(makeToggleRow(card, tr("Enable OSD"), tr("Live HUD on your FPV video"),
                                    &m_osdToggle, &osdInfo));
    m_osdToggle->setObjectName(QStringLiteral("osdToggle"));
    osdInfo->setObjectName(QStringLiteral("osdInfoButton"));
    connect(osdInfo, &QPushButton::clicked, this, &ReceiverSettingsPanel::showOsdInfo);
    connectToggle(m_osdToggle, &ReceiverSettings::osdEnabled);

    layout->addWidget(makeSubheadingLabel(tr("HUD speed (without GPS)"), card));
    layout->addWidget(makeHintLabel(tr("Top speed, acceleration and braking of this car."), card));
    // The range gives 10 to 150 km/h in steps of 5.
    m_hudTop = makeHudSpeedCombo(card, layout, tr("Top speed"), {10, 5, 29}, tr("km/h"), m_manager,
                                 &ReceiverSettings::hudTopKmh);
    m_hudTop->setObjectName(QStringLiteral("hudTopCombo"));
    // From 5 to 100 in steps of 5.
    m_hudAccel = makeHudSpeedCombo(card, layout, tr("Acceleration"), {5, 5, 20}, tr("km/h/s"),
                                   m_manager, &ReceiverSettings::hudAccelKmhS);
    m_hudAccel->setObjectName(QStringLiteral("hudAccelCombo"));
    // From 10 to 200 in steps of 10.
    m_hudBrake = makeHudSpeedCombo(card, layout, tr("Braking"), {10, 10, 20}, tr("km/h/s"),
                                   m_manager, &ReceiverSettings::hudBrakeKmhS);
    m_hudBrake->setObjectName(QStringLiteral("hudBrakeCombo"));

    layout->addWidget(makeToggleRow(card, tr("GPS"), tr("Location and real speed"), &m_gpsToggle));
    m_gpsToggle->setObjectName(QStringLiteral("gpsToggle"));
    connectToggle(m_gpsToggle, &ReceiverSettings::gpsEnabled);

    auto *calibration = new QHBoxLayout;
    calibration->setSpacing(10);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    QLabel *caption = plainLabel(tr("FFB & motion calibration"), card);
    caption->setStyleSheet(cadrel::remapColors(captionStyle));
    text->addWidget(caption);
    m_calibrationHint = makeHintLabel(QString(), card);
    m_calibrationHint->setObjectName(QStringLiteral("calibrationHint"));
    text->addWidget(m_calibrationHint);
    calibration->addLayout(text, 1);
    m_calibrationSpinner = makeSpinner(card);
    m_calibrationSpinner->setObjectName(QStringLiteral("calibrationSpinner"));
    calibration->addWidget(m_calibrationSpinner, 0, Qt::AlignVCenter);
    m_calibrateButton = makeSmallButton(tr("Calibrate"), card);
    m_calibrateButton->setObjectName(QStringLiteral("calibrateButton"));
    calibration->addWidget(m_calibrateButton, 0, Qt::AlignVCenter);
    layout->addLayout(calibration);
    connect(m_calibrateButton, &QPushButton::clicked, this, &ReceiverSettingsPanel::startCalibration);
    return card;
}

// Everything below the heading sits in one body widget, so a single setVisible() folds it. The dev
// tools lie inside that body with a visibility of their own: folding the card hides them too, and
// unfolding it brings them back if they were open before.
QWidget *ReceiverSettingsPanel::buildAdvancedCard()
{
    QFrame *card = makeDialogCard(this);
    QVBoxLayout *layout = cardLayout(card);
    auto *heading = new QHBoxLayout;
    heading->addWidget(makeHeadingLabel(tr("Advanced"), card));
    heading->addStretch(1);
    m_advancedLink = makeLink(tr("Show"), card);
    m_advancedLink->setObjectName(QStringLiteral("advancedLink"));
    heading->addWidget(m_advancedLink);
    layout->addLayout(heading);

    m_advancedBody = new QWidget(card);
    m_advancedBody->setObjectName(QStringLiteral("advancedBody"));
    auto *body = new QVBoxLayout(m_advancedBody);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(8);

    body->addWidget(makeSubheadingLabel(tr("GPS"), m_advancedBody));
    m_gpsRate = new QComboBox(m_advancedBody);
    m_gpsRate->setObjectName(QStringLiteral("gpsRateCombo"));
    // Zero is the stored value for leaving the rate to the module. As the first item it is also
    // what selectComboData() falls back to when the stored rate is not in the list, for example 3.
    m_gpsRate->addItem(tr("Module default"), 0);
    for (int hz : {1, 2, 4, 5, 10})
        m_gpsRate->addItem(tr("%1 Hz").arg(hz), hz);
    addValueRow(body, m_advancedBody, tr("Update rate"), m_gpsRate);
    connectRateCombo(m_gpsRate, &ReceiverSettings::gpsRateHz);
    m_gpsStatus = plainLabel(QString(), m_advancedBody);
    m_gpsStatus->setObjectName(QStringLiteral("gpsStatusLabel"));
    m_gpsStatus->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #0F1720;")));
    addValueRow(body, m_advancedBody, tr("Status"), m_gpsStatus);

    body->addWidget(makeSubheadingLabel(tr("Telemetry"), m_advancedBody));
    body->addWidget(makeToggleRow(m_advancedBody, tr("GPS frame"),
                                  tr("Position and speed (Location map)"), &m_gpsFrameToggle));
    m_gpsFrameToggle->setObjectName(QStringLiteral("gpsFrameToggle"));
    connectToggle(m_gpsFrameToggle, &ReceiverSettings::gpsTelem);
    // There is no default entry here, so a stored rate outside the list is shown as the first
    // item, 5 Hz.
    m_motionRate = new QComboBox(m_advancedBody);
    m_motionRate->setObjectName(QStringLiteral("motionRateCombo"));
    for (int hz : {5, 10, 20, 25})
        m_motionRate->addItem(tr("%1 Hz").arg(hz), hz);
    addValueRow(body, m_advancedBody, tr("G-force rate"), m_motionRate);
    connectRateCombo(m_motionRate, &ReceiverSettings::motionRateHz);

    auto *devRow = new QHBoxLayout;
    devRow->addStretch(1);
    QPushButton *devLink = makeLink(tr("Dev"), m_advancedBody);
    devLink->setObjectName(QStringLiteral("devLink"));
    devLink->setStyleSheet(QStringLiteral("font-size: 8pt;"));
    devRow->addWidget(devLink);
    body->addLayout(devRow);
    m_devTools = new ReceiverDevTools(m_manager.data(), m_advancedBody);
    body->addWidget(m_devTools);
    layout->addWidget(m_advancedBody);

    // Both folds are closed until the user has opened them once. The keys are the ones
    // toggleAdvanced() and toggleDev() store under, so the panel reopens the way it was left.
    const bool advanced = QSettings().value(advancedKey, false).toBool();
    m_advancedBody->setVisible(advanced);
    m_advancedLink->setText(advanced ? tr("Hide") : tr("Show"));
    m_devTools->setVisible(QSettings().value(devKey, false).toBool());

    connect(m_advancedLink, &QPushButton::clicked, this, &ReceiverSettingsPanel::toggleAdvanced);
    connect(devLink, &QPushButton::clicked, this, &ReceiverSettingsPanel::toggleDev);
    return card;
}

void ReceiverSettingsPanel::connectToggle(cadrel::Toggle *toggle, bool ReceiverSettings::*field)
{
    // Only the user's flip writes: refresh() sets the switches without a click.
    connect(toggle, &cadrel::Toggle::clicked, this, [this, field](bool checked) {
        // Works on a fresh copy of the settings and changes one field before handing the whole set
        // back. A copy taken when the switch was connected would undo whatever was changed in
        // between.
        if (!m_manager)
            return;
        ReceiverSettings s = m_manager->settings();
        s.*field = checked;
        m_manager->setReceiverSettings(s);
    });
}

void ReceiverSettingsPanel::connectRateCombo(QComboBox *combo, int ReceiverSettings::*field)
{
    // activated comes from a user's pick alone. With currentIndexChanged, the selection made in
    // refresh() would write settings, which would signal a change and lead back into refresh().
    // The item data is stored and not the index: picking "5 Hz" in the GPS list writes 5, though
    // it is item 4.
    connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
        if (!m_manager)
            return;
        ReceiverSettings s = m_manager->settings();
        s.*field = combo->itemData(index).toInt();
        m_manager->setReceiverSettings(s);
    });
}

// Redraws the controls from what the manager, the controller and the telemetry state say now,
// keeping nothing from the previous run. That is why many signals can share it and why their order
// does not matter. Texts written directly by toggleConnection() or requestReceiverMode() last
// until the next run replaces them.
void ReceiverSettingsPanel::refresh()
{
    if (!m_manager)
        return;
    ReceiverConfigManager *manager = m_manager.data();
    const bool usb = manager->isUsbConnected();
    const ReceiverSettings s = manager->settings();
    const bool isV4 = manager->receiverCaps().isV4OrNewer();
    const bool older = manager->usesOlderReceiver();
    const bool running = m_controller->isRunning();
    const bool linked = m_controller->telemetryState()->isCarLinked();
    const bool synced = manager->isSynced();
    const bool overElrs = manager->isOverElrs();
    // Until the receiver was read, the profile's receiver generation alone decides.
    auto can = [manager, synced](const char *key) {
        return !synced || manager->supports(QLatin1String(key));
    };

    m_usbHint->setText(manager->usbStatusText());
    m_elrsHint->setText(manager->elrsStatusText());
    // Offered when a search could succeed but none is under way: transmission runs, the car is
    // linked, neither ELRS nor USB reaches the receiver yet, and the automatic search has given
    // up.
    m_searchAgain->setVisible(running && linked && !overElrs && !usb && manager->elrsSearchGaveUp());

    m_connectButton->setText(usb ? tr("Disconnect") : tr("Connect"));
    // Connect is the highlighted action while there is no cable link; Disconnect is drawn as an
    // ordinary button.
    setPrimary(m_connectButton, !usb);
    // The list is locked while connected, so the port shown stays the one that Disconnect closes.
    m_portCombo->setEnabled(!usb);

    const QString mode = manager->receiverModeName();
    const bool canMode = manager->canSetReceiverMode();
    setPrimary(m_carButton, mode == QLatin1String("car"));
    setPrimary(m_heliButton, mode == QLatin1String("heli"));
    m_carButton->setEnabled(canMode);
    m_heliButton->setEnabled(canMode);
    // A mode change in progress or just ended has the first say. Otherwise the note explains why
    // the mode cannot be switched, and with nothing to explain the label is hidden so that it
    // takes no room.
    QString note;
    if (manager->modeState() != ReceiverConfigManager::TaskState::Idle)
        note = manager->modeText();
    else if (!canMode)
        note = manager->receiverModeNote();
    m_modeNote->setText(note);
    m_modeNote->setVisible(!note.isEmpty());
    // Spins only while the reading goes on; "does not report its mode" is an end.
    m_modeSpinner->setVisible(manager->modeState() == ReceiverConfigManager::TaskState::Running
                              || (mode.isEmpty() && !canMode && ((running && linked) || usb)
                                  && manager->isReadingMode()));

    m_featuresHint->setText(older
                                ? tr("Older VEQ receiver: OSD and HUD speed only. The rest needs a VEQ Receiver V4.")
                                : tr("VEQ Receiver V4 only. Start transmission or connect the receiver."));
    m_featuresHint->setVisible(!isV4);

    m_osdToggle->setChecked(s.osdEnabled);
    // OSD and HUD speed work on both receiver generations, the settings further down on V4 alone.
    // Before the first sync can() is true for each key, so a V4 profile shows the switch enabled;
    // once the receiver was read and does not list "OSD", it turns grey.
    m_osdToggle->setEnabled((isV4 || older) && can("OSD"));
    selectComboData(m_hudTop, s.hudTopKmh);
    selectComboData(m_hudAccel, s.hudAccelKmhS);
    selectComboData(m_hudBrake, s.hudBrakeKmhS);
    const bool hud = (isV4 || older) && can("HUD_SPEED");
    m_hudTop->setEnabled(hud);
    m_hudAccel->setEnabled(hud);
    m_hudBrake->setEnabled(hud);
    m_gpsToggle->setChecked(s.gpsEnabled);
    m_gpsToggle->setEnabled(isV4 && can("GPS_ON"));
    // With GPS switched off the stored setting decides the text, whatever status the manager still
    // holds. With it on, an empty status is shown as a dash so that the row does not look broken.
    const QString gps = s.gpsEnabled ? manager->gpsStatusText() : tr("Off");
    m_gpsStatus->setText(gps.isEmpty() ? QStringLiteral("—") : gps);
    selectComboData(m_gpsRate, s.gpsRateHz);
    // The rate needs the GPS itself switched on, besides a receiver that supports setting it.
    m_gpsRate->setEnabled(isV4 && s.gpsEnabled && can("GPS_RATE"));
    m_gpsFrameToggle->setChecked(s.gpsTelem);
    m_gpsFrameToggle->setEnabled(isV4 && can("GPS"));
    selectComboData(m_motionRate, s.motionRateHz);
    m_motionRate->setEnabled(isV4 && can("MOTION_RATE"));

    using Mounting = ReceiverConfigManager::MountingState;
    const Mounting mounting = manager->mountingState();
    // ready means calibration can start now; looking means the receiver may still turn up over
    // ELRS. Looking requires not being ready, so the two never hold together. Example:
    // transmitting to a linked V4 car before ELRS has found the receiver gives ready false and
    // looking true, hence a grey button beside a turning spinner.
    const bool ready = isV4 && manager->canDetectMounting();
    const bool looking = !ready && running && linked && !overElrs;
    // The button is free just when a run could start and none is going on. In the other branch the
    // spinner tells waiting from a dead end: it turns during a run or a search and stays hidden
    // when the user has to act first.
    if (ready && mounting != Mounting::Running) {
        m_calibrateButton->setEnabled(true);
        m_calibrationSpinner->setVisible(false);
    } else {
        m_calibrateButton->setEnabled(false);
        m_calibrationSpinner->setVisible(mounting == Mounting::Running || looking);
    }
    // The first match wins. Text from a calibration run outranks the rest, so its outcome stays
    // readable even after the link drops. Being connected over ELRS without being ready comes
    // after the search case, which excludes it, and leaves the advice to start transmission for
    // when nothing is connected that way.
    QString hint;
    if (mounting != Mounting::Idle)
        hint = manager->mountingText();
    else if (ready)
        hint = tr("Once per car: flat, then front lifted.");
    else if (looking)
        hint = tr("Looking for the receiver…");
    else if (overElrs)
        hint = tr("Needs receiver firmware 4.4.3 or newer.");
    else
        hint = tr("Start transmission with the car on.");
    m_calibrationHint->setText(hint);

    m_devTools->refresh();
}

// Rebuilds the list and tries to keep the selection. An open link names the port to keep; without
// one it is whatever was selected. The name has to be read before clear() empties the combo. If
// that port has vanished, the first entry stays selected.
void ReceiverSettingsPanel::refreshPorts()
{
    const ReceiverConsoleLink *link = m_controller->receiverConsoleLink();
    const QString keep = link->isConnected() ? link->portName() : m_portCombo->currentData().toString();
    m_portCombo->clear();
    for (const SerialPortInfo &port : m_controller->availableSerialPorts()) {
        // The two-argument arg() fills both places in one pass, so a percent sign in a port name
        // is not taken for a placeholder.
        const QString text = port.description.isEmpty()
            ? port.portName
            : QStringLiteral("%1 — %2").arg(port.portName, port.description);
        m_portCombo->addItem(text, port.portName);
    }
    // The placeholder carries an empty port name, which toggleConnection() takes as nothing to
    // open.
    if (m_portCombo->count() == 0)
        m_portCombo->addItem(tr("No serial ports found"), QString());
    // On the first call the combo is still empty, so there is nothing to keep and no lookup is
    // made.
    const int index = keep.isEmpty() ? -1 : m_portCombo->findData(keep);
    if (index >= 0)
        m_portCombo->setCurrentIndex(index);
}

// One button serves both ways, and the link's real state decides which, not the button's caption.
// Closing needs nothing further here.
void ReceiverSettingsPanel::toggleConnection()
{
    if (m_controller->receiverConsoleLink()->isConnected()) {
        m_controller->receiverConsoleLink()->close();
        return;
    }
    const QString port = m_portCombo->currentData().toString();
    if (port.isEmpty())
        return;
    // The guard turns null when the panel is destroyed, whereas this would keep pointing at freed
    // memory. No member may be used after open() until it has been checked.
    const QPointer<ReceiverSettingsPanel> self(this);
    // A busy port is retried in a nested event loop, in which the panel may go.
    const bool opened = m_controller->receiverConsoleLink()->open(port, 115200);
    if (!self)
        return;
    // A newly opened port may lead to a different receiver than the one last read, so the manager
    // is told to sync again.
    if (opened) {
        if (m_manager)
            m_manager->resync();
    } else {
        // Written straight into the hint, because a failed open leaves the link as it was; the
        // next refresh() puts the manager's status text back.
        m_usbHint->setText(tr("Could not open %1. Is another program using it?").arg(port));
    }
}

// Asks before switching, as the receiver restarts and the link drops. A click on the mode already
// reported is ignored without a question. The target is the manager's own mode name, "car" or
// "heli"; the translated word is for the question alone.
void ReceiverSettingsPanel::requestReceiverMode(const QString &target)
{
    if (!m_manager || m_manager->receiverModeName() == target)
        return;
    const QString name = target == QLatin1String("heli") ? tr("helicopter") : tr("car");
    const QPointer<ReceiverSettingsPanel> self(this);
    const auto answer = cadrel::MessageBox::question(
        this, tr("Receiver mode"),
        tr("Switch the receiver to %1 mode? It restarts, and the car's link drops for a moment.").arg(name),
        QMessageBox::Yes | QMessageBox::No);
    // The box ran its own event loop, in which the panel or the manager may have gone. The panel
    // is tested first, because m_manager is one of its members.
    if (!self || !m_manager || answer != QMessageBox::Yes)
        return;
    // False means the request was not accepted. The note then stands until the next refresh(); an
    // accepted request is reported through the manager's mode state instead.
    if (!m_manager->setReceiverMode(target)) {
        m_modeNote->setText(tr("The receiver is busy, try again in a moment."));
        m_modeNote->setVisible(true);
    }
}

void ReceiverSettingsPanel::showOsdInfo()
{
    cadrel::MessageBox box(QMessageBox::Information, tr("Enable OSD"),
                    tr("<b>On-screen display (VTX HUD)</b><br><br>The receiver draws the live car HUD "
                       "on your FPV video: speed, throttle, G-forces, signal and link.<br><br>Connect "
                       "the camera's OSD input to the receiver's J14 port.<br><br><b>Older VEQ receiver "
                       "(firmware 1.9.0 or later):</b> connect the camera's OSD input to the signal pin "
                       "of the <b>CH12</b> header, and ground to ground (1.8.x used CH11). CH12 then no "
                       "longer drives a servo, and the LED strip and the CH12 telemetry input must be "
                       "off. This receiver has no GPS or IMU, so the HUD shows the estimated speed and "
                       "no G-forces. The switch reaches it over ELRS while you transmit with the car on, "
                       "or over its USB cable.<br><br><b>Required:</b> the VEQ HUD on your "
                       "goggles/VRX.<br><br>Speed comes from the GPS while it has a fix; otherwise it "
                       "is estimated from the throttle, tuned per car under <b>HUD speed</b>."),
                    QMessageBox::Ok, this);
    // The text is marked up for bold and line breaks, so the format is fixed and not left to
    // detection.
    box.setTextFormat(Qt::RichText);
    box.exec();
}

// Begins the two-step calibration. OK starts step 0 with the car flat; the manager's NeedNoseUp
// state then leads through onMountingChanged() to askNoseUp(), which starts step 1 with the front
// lifted. Cancelling here starts nothing.
void ReceiverSettingsPanel::startCalibration()
{
    const QPointer<ReceiverSettingsPanel> self(this);
    const auto answer = cadrel::MessageBox::information(
        this, tr("FFB & motion calibration (1 of 2)"),
        tr("Put the car on a flat surface and keep it still, then press OK."),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (!self || !m_manager || answer != QMessageBox::Ok)
        return;
    // The flag is set just when the measurement was accepted. It is what later lets
    // onMountingChanged() open the second box.
    m_calibrationFlowActive = m_manager->detectMounting(0);
    if (!m_calibrationFlowActive)
        appendConsoleLine(tr("! Connect the receiver first"));
}

// The card is redrawn for each mounting change, also those that this panel's button did not cause.
// The flow below goes on just for a calibration begun here, so that other changes do not bring up
// the second box.
void ReceiverSettingsPanel::onMountingChanged()
{
    refresh();
    if (!m_calibrationFlowActive || !m_manager)
        return;
    switch (m_manager->mountingState()) {
    // Still measuring: the flow stays active and waits for the next change.
    case ReceiverConfigManager::MountingState::Running:
        return;
    case ReceiverConfigManager::MountingState::NeedNoseUp:
        askNoseUp();
        return;
    // Any other state ends the flow, whether it went well or not; the hint text set by refresh()
    // tells the user which.
    default:
        m_calibrationFlowActive = false;
        return;
    }
}

// Second half of the calibration, entered when the manager wants the front lifted. While the box
// waits, onMountingChanged() can run again and clear the active flag, so the answer counts only if
// the flow is still on afterwards.
void ReceiverSettingsPanel::askNoseUp()
{
    // Signals keep arriving while the box is open; one box is enough.
    if (m_askingNoseUp)
        return;
    m_askingNoseUp = true;
    const QPointer<ReceiverSettingsPanel> self(this);
    const auto answer = cadrel::MessageBox::information(
        this, tr("FFB & motion calibration (2 of 2)"),
        tr("Lift the FRONT of the car about 30° and hold it there, then press OK."),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (!self)
        return;
    // Cleared after the check on self, as the flag is a member and would be gone with the panel.
    // It must be cleared before the returns below, or no later calibration could ask again.
    m_askingNoseUp = false;
    // The flow may have ended while the box was open.
    if (!m_calibrationFlowActive)
        return;
    // The conditions are tested from left to right, so step 1 starts just after OK and with the
    // manager still there. Cancel or a refused start leaves the flag false, and later mounting
    // changes then merely redraw the card.
    m_calibrationFlowActive = answer == QMessageBox::Ok && m_manager && m_manager->detectMounting(1);
}

void ReceiverSettingsPanel::toggleAdvanced()
{
    // isHidden() tells the body's own state. isVisible() would also be false when a parent is
    // hidden, even if the body is unfolded.
    const bool show = m_advancedBody->isHidden();
    m_advancedBody->setVisible(show);
    m_advancedLink->setText(show ? tr("Hide") : tr("Show"));
    rigvane::storeSetting(advancedKey, show);
}

// Switches the tools' own visibility, independent of the fold around them. The link keeps its
// caption, unlike the one in toggleAdvanced().
void ReceiverSettingsPanel::toggleDev()
{
    const bool show = m_devTools->isHidden();
    m_devTools->setVisible(show);
    rigvane::storeSetting(devKey, show);
}

void ReceiverSettingsPanel::sendConsoleCommand(const QString &command)
{
    m_devTools->sendConsoleCommand(command);
}

// Besides the manager's console lines, this takes the panel's own notices, such as the one from
// startCalibration(), so both appear in the same place.
void ReceiverSettingsPanel::appendConsoleLine(const QString &line)
{
    m_devTools->appendConsoleLine(line);
}

void ReceiverSettingsPanel::onConsoleReturn()
{
    m_devTools->onConsoleReturn();
}

// Like the console calls above, handed to the dev tools, which hold the controls for it; the panel
// keeps no state for this.
void ReceiverSettingsPanel::setMountingByHand()
{
    m_devTools->setMountingByHand();
}

} // namespace rigvane
