/*
 * Edits one device's axis mapping at a time in m_workingMapping, which is loaded when a device
 * kind is selected and sent whole to that device by applyMapping(). The hidden combo box holds the
 * selected kind, and the visible tabs drive it. Detection runs from onDetectAxis() through polled
 * samples to the shared time-out; endDetection() then writes the winning axis or reports that
 * nothing moved. m_detectAxisIndex is -1 when no detection is under way, and late calls are turned
 * away by checking it. Refreshes from code block widget signals so that they are not taken for
 * user edits.
 */
#include "car/axismappingpage.h"

#include "cadrelui/components/elidedcombobox.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/messagebox.h"
#include "car/axismappingrow.h"
#include "car/axispill.h"
#include "car/retargettimeout.h"
#include "car/shiftergearpanel.h"
#include "car/wheelpresets.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char *const kCustom = "Custom";

} // namespace

AxisMappingPage::AxisMappingPage(RigvaneController *controller, AxisSettings *working,
                                 QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_working(working)
    // The time-out is the one shared with gear detection, not the run's own.
    , m_detectRun(new PollDetector(PollIntervalMs, 0, this))
    , m_detectTimeout(new QTimer(this))
{
    m_detectTimeout->setSingleShot(true);
    m_detectRun->setPollStep([this] { return sampleDetection(); });
    // Movement is gathered for the whole time; the end decides which axis travelled furthest.
    m_detectRun->setTimeoutVerdict(
        [this] { return m_detection.winner() >= 0 ? PollDetector::Done : PollDetector::Failed; });
    connect(m_detectRun, &PollDetector::done, this, [this] { endDetection(true); });
    connect(m_detectRun, &PollDetector::failed, this, [this] { endDetection(false); });

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    m_deviceCombo = new cadrel::ElidedComboBox(this);
    // The item order matters: indices 0, 1 and 2 must equal both the DeviceKind values and the tab
    // positions, since a tab index becomes the combo index and is then passed on as the kind.
    m_deviceCombo->addItem(tr("Wheel Base"), int(WheelBase));
    m_deviceCombo->addItem(tr("Pedals"), int(Pedals));
    m_deviceCombo->addItem(tr("Shifter"), int(Shifter));
    m_deviceCombo->hide();
    int startKind = WheelBase;
    {
        const QSignalBlocker blocker(m_deviceCombo);
        InputDevice *pedals = device(Pedals);
        InputDevice *wheel = device(WheelBase);
        // Connected pedals take precedence over a connected wheel base. With neither, the wheel
        // kind stays selected and the mapping keeps its defaults. The mapping is fetched this
        // early because the builders below fill their widgets from it.
        if (pedals && pedals->isConnected()) {
            startKind = Pedals;
            m_workingMapping = pedals->axisMapping();
        } else if (wheel && wheel->isConnected()) {
            m_workingMapping = wheel->axisMapping();
        }
        m_deviceCombo->setCurrentIndex(startKind);
    }
    layout->addWidget(m_deviceCombo);

    layout->addWidget(buildPresetRow());

    m_deviceTabs = new QTabWidget(this);
    m_deviceTabs->addTab(buildWheelTab(), tr("Wheel Base"));
    m_deviceTabs->addTab(buildPedalsTab(), tr("Pedals"));
    m_shifterPanel = new ShifterGearPanel(controller, working, m_deviceTabs);
    m_deviceTabs->addTab(m_shifterPanel, tr("Shifter"));
    layout->addWidget(m_deviceTabs);

    // Axis and gear detection share one time-out: starting either re-targets it, and neither
    // ends the other.
    m_shifterPanel->shareDetectTimeout(m_detectTimeout);
    // A tab change reaches onMappingDeviceChanged() by way of the combo box, so mappingDevice()
    // already returns the new kind when the slot runs.
    connect(m_deviceTabs, &QTabWidget::currentChanged, m_deviceCombo, &QComboBox::setCurrentIndex);
    connect(m_deviceCombo, &QComboBox::currentIndexChanged, this,
            &AxisMappingPage::onMappingDeviceChanged);

    {
        // The tabs were filled with the wheel tab current; the chosen kind is shown without
        // loading twice.
        const QSignalBlocker blocker(m_deviceTabs);
        m_deviceTabs->setCurrentIndex(startKind);
    }
    onMappingDeviceChanged(startKind);
}

QWidget *AxisMappingPage::buildPresetRow()
{
    auto *rowWidget = new QWidget(this);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Preset:"), rowWidget));

    m_presetCombo = new QComboBox(rowWidget);
    const QStringList names = wheelPresetNames();
    // Each item shows a translated name but carries the untranslated one as data. Lookups go by
    // the data, so a stored preset name is found in any interface language.
    for (const QString &name : names)
        m_presetCombo->addItem(tr(name.toLatin1().constData()), name);
    // For the translation tools, which cannot see the names above.
    static const char *const translatedNames[] = {
        QT_TR_NOOP("MOZA / Fanatec"), QT_TR_NOOP("Logitech"), QT_TR_NOOP("Logitech (PS3/PS4)"),
        QT_TR_NOOP("Thrustmaster"), QT_TR_NOOP("Generic")};
    Q_UNUSED(translatedNames);
    m_presetCombo->addItem(tr("Custom"), QString::fromLatin1(kCustom));
    selectPreset(m_workingMapping.presetName);
    connect(m_presetCombo, &QComboBox::currentIndexChanged, this,
            &AxisMappingPage::onPresetComboChanged);
    row->addWidget(m_presetCombo);
    row->addStretch();

    auto *reset = new QPushButton(tr("Reset to preset"), rowWidget);
    reset->setProperty("small", true);
    reset->setToolTip(tr("Reset axis mapping to auto-detected preset for this device"));
    connect(reset, &QPushButton::clicked, this, &AxisMappingPage::onResetAxisMapping);
    row->addWidget(reset);
    return rowWidget;
}

QWidget *AxisMappingPage::buildWheelTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setSpacing(6);
    m_rows[0] = new AxisMappingRow(tr("Steering"), tab);
    layout->addWidget(m_rows[0]);
    layout->addWidget(
        cadrel::makeLabel(tr("Press Detect, then move the control you want to assign."), "muted", tab));
    layout->addStretch();
    return tab;
}

QWidget *AxisMappingPage::buildPedalsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setSpacing(6);
    m_combinedBox = new QCheckBox(tr("Throttle and brake share a single axis"), tab);
    m_combinedBox->setToolTip(
        tr("Enable this if your pedals report both throttle and brake on a single axis that rests "
           "at center (e.g. Logitech G29 in PS3/PS4 mode). Gas increases the axis, brake "
           "decreases it."));
    // Set before the connection is made, so filling in the stored value does not mark the mapping
    // as custom or send it.
    m_combinedBox->setChecked(m_workingMapping.combinedPedals);
    connect(m_combinedBox, &QCheckBox::toggled, this, &AxisMappingPage::onCombinedPedalsChanged);
    layout->addWidget(m_combinedBox);
    m_rows[1] = new AxisMappingRow(tr("Throttle"), tab);
    m_rows[2] = new AxisMappingRow(tr("Brake"), tab);
    m_rows[3] = new AxisMappingRow(tr("Clutch"), tab);
    for (int i = 1; i < 4; ++i)
        layout->addWidget(m_rows[std::size_t(i)]);
    layout->addStretch();

    // All four rows are filled and connected here, including the steering row of the wheel tab, so
    // buildWheelTab() must have run before.
    for (int i = 0; i < 4; ++i) {
        AxisMappingRow *r = m_rows[std::size_t(i)];
        r->setRawAxis(m_workingMapping.map[std::size_t(i)]);
        r->setInverted(m_workingMapping.inverted[std::size_t(i)]);
        connect(r, &AxisMappingRow::invertToggled, this,
                [this, i](bool checked) { onAxisInversionChanged(i, checked); });
        connect(r, &AxisMappingRow::detectRequested, this, [this, i] { onDetectAxis(i); });
    }
    return tab;
}

int AxisMappingPage::mappingDevice() const
{
    return m_deviceCombo->currentData().toInt();
}

AxisMappingRow *AxisMappingPage::row(int logicalIndex) const
{
    return logicalIndex >= 0 && logicalIndex < 4 ? m_rows[std::size_t(logicalIndex)] : nullptr;
}

InputDevice *AxisMappingPage::device(int kind) const
{
    if (!m_controller)
        return nullptr;
    switch (kind) {
    case WheelBase:
        return m_controller->wheelBaseDevice();
    case Pedals:
        return m_controller->pedalsDevice();
    case Shifter:
        return m_controller->shifterDevice();
    default:
        return nullptr;
    }
}

bool AxisMappingPage::isSelectedConnected() const
{
    InputDevice *d = selectedDevice();
    return d && d->isConnected();
}

// The target is the device selected at the time of the call, so m_workingMapping must belong to
// that device. onMappingDeviceChanged() keeps the two in step.
void AxisMappingPage::applyMapping()
{
    if (!m_controller)
        return;
    switch (mappingDevice()) {
    case WheelBase:
        m_controller->setWheelBaseAxisMapping(m_workingMapping);
        break;
    case Pedals:
        m_controller->setPedalsAxisMapping(m_workingMapping);
        break;
    case Shifter:
        m_controller->setShifterAxisMapping(m_workingMapping);
        break;
    default:
        break;
    }
}

void AxisMappingPage::selectPreset(const QString &presetName)
{
    const QString wanted = presetName.isEmpty() ? QString::fromLatin1(kCustom) : presetName;
    int index = m_presetCombo->findData(wanted);
    // A name missing from the list is shown as the last item. That has to remain Custom, so new
    // presets must be added before it.
    if (index < 0)
        index = m_presetCombo->count() - 1;
    // Without the blocker, the index change would run onPresetComboChanged(), which replaces the
    // mapping with the preset and sends it.
    const QSignalBlocker blocker(m_presetCombo);
    m_presetCombo->setCurrentIndex(index);
}

// Has to come before applyMapping(), so that the new name is sent along with the edit that made
// the mapping differ from its preset.
void AxisMappingPage::markCustom()
{
    m_workingMapping.presetName = QString::fromLatin1(kCustom);
    selectPreset(m_workingMapping.presetName);
}

AxisDetection::Readings AxisMappingPage::readings(InputDevice *d) const
{
    AxisDetection::Readings r{};
    for (int i = 0; i < AxisDetection::AxisCount; ++i)
        r[std::size_t(i)] = d ? d->rawAxis(i) : 0.0f;
    return r;
}

void AxisMappingPage::onMappingDeviceChanged(int kind)
{
    // A detection belongs to the device it started on; its result must not land on another.
    cancelAxisDetection();
    // Without a connected device the page falls back to a default mapping, which is only shown and
    // not sent to the controller.
    InputDevice *d = device(kind);
    if (d && d->isConnected())
        m_workingMapping = d->axisMapping();
    else
        m_workingMapping = AxisMapping();
    if (kind == Shifter)
        m_shifterPanel->reloadShifterMapping();
    refreshMappingView();
}

void AxisMappingPage::refreshMappingView()
{
    {
        const QSignalBlocker blocker(m_presetCombo);
        const bool connected = isSelectedConnected();
        m_presetCombo->setEnabled(connected);
        if (connected)
            selectPreset(m_workingMapping.presetName);
    }
    {
        const QSignalBlocker blocker(m_combinedBox);
        m_combinedBox->setChecked(m_workingMapping.combinedPedals);
    }
    for (int i = 0; i < 4; ++i) {
        AxisMappingRow *r = m_rows[std::size_t(i)];
        // A row that is listening keeps its "Listening…" text until its detection ends.
        if (!r->isListening())
            r->setRawAxis(m_workingMapping.map[std::size_t(i)]);
        r->setInverted(m_workingMapping.inverted[std::size_t(i)]);
    }
}

void AxisMappingPage::onDetectAxis(int logicalIndex)
{
    if (logicalIndex < 0 || logicalIndex > 3)
        return;
    InputDevice *d = selectedDevice();
    if (!d) {
        cadrel::MessageBox::warning(this, tr("No Device"),
                             tr("No input device is connected. Connect a device first."),
                             QMessageBox::Ok);
        return;
    }
    // One axis detection at a time: the one it replaces ends without a result. A gear
    // detection under way goes on polling; only the shared time-out becomes this one's.
    cancelAxisDetection();

    // The baseline is taken at this moment, so movement counts from where the control stands now.
    // A pedal resting at -1 and pressed to 0 has moved by 1, well above the 0.3 that winner()
    // demands.
    m_detection.start(readings(d));
    m_detectAxisIndex = logicalIndex;
    m_detectDevice = d;
    m_detectWasConnected = d->isConnected();
    m_rows[std::size_t(logicalIndex)]->startListening();
    m_detectRun->start();
    retargetTimeout(m_detectTimeout, this, [this, logicalIndex] { onDetectAxisTimeout(logicalIndex); },
                    DetectTimeoutMs);
}

void AxisMappingPage::pollAxisDetection()
{
    m_detectRun->poll();
}

// Each return is Pending, so sampling never ends the run by itself; that is left to the time-out
// or a cancel. If the device is destroyed, the QPointer turns null and sampling stops, but the
// peaks gathered before that still decide the result.
PollDetector::Step AxisMappingPage::sampleDetection()
{
    if (m_detectAxisIndex < 0 || !m_detectDevice)
        return PollDetector::Pending;
    // A device lost while listening reads all zeros, which would look like every resting
    // pedal moving at once: from then on its readings are not taken.
    if (m_detectWasConnected && !m_detectDevice->isConnected())
        return PollDetector::Pending;
    m_detection.sample(readings(m_detectDevice));
    return PollDetector::Pending;
}

// A time-out whose detection has ended or been replaced finds a different index and is dropped: 1
// arriving while row 2 listens does nothing. Otherwise the verdict set in the constructor decides
// between done and failed.
void AxisMappingPage::onDetectAxisTimeout(int logicalIndex)
{
    if (logicalIndex < 0 || logicalIndex != m_detectAxisIndex)
        return;
    m_detectRun->timeOut();
}

void AxisMappingPage::endDetection(bool detected)
{
    const int logicalIndex = m_detectAxisIndex;
    if (logicalIndex < 0)
        return;
    // Cleared before the rest, so a time-out or cancel that arrives while the lines below run, for
    // instance while the message box is open, finds no detection to act on.
    m_detectAxisIndex = -1;
    m_detectDevice.clear();
    AxisMappingRow *r = m_rows[std::size_t(logicalIndex)];

    if (detected) {
        const int winner = m_detection.winner();
        // If steering (index 0) was listening and raw axis 2 moved furthest, map[0] becomes 2. The
        // verdict is Done only for a winner of 0 or more, so -1 is not written here.
        m_workingMapping.map[std::size_t(logicalIndex)] = winner;
        markCustom();
        if (!m_combinedBox->isChecked())
            m_workingMapping.combinedPedals = false;
        r->showDetected(winner);
        applyMapping();
        return;
    }
    // The mapping is written only on success, so it still holds the axis to go back to. The row is
    // restored before the message, so it does not stay in its listening look behind the box.
    r->restore(m_workingMapping.map[std::size_t(logicalIndex)]);
    cadrel::MessageBox::information(
        this, tr("No Movement Detected"),
        tr("No significant axis movement was detected. Try again and move the input further."),
        QMessageBox::Ok);
}

void AxisMappingPage::cancelAxisDetection()
{
    if (m_detectAxisIndex < 0)
        return;
    const int index = m_detectAxisIndex;
    // The index is cleared before the run is cancelled, so endDetection() would return at once if
    // it were reached from there. The shared time-out is left running because a gear detection may
    // own it; if it was meant for this axis, its index no longer matches.
    m_detectAxisIndex = -1;
    m_detectDevice.clear();
    m_detectRun->cancel();
    m_rows[std::size_t(index)]->restore(m_workingMapping.map[std::size_t(index)]);
}

void AxisMappingPage::onAxisInversionChanged(int logicalIndex, bool checked)
{
    if (logicalIndex < 0 || logicalIndex > 3)
        return;
    // Inversion is stored per control, not per raw axis, so it stays in place when a later
    // detection assigns another raw axis to the same control.
    m_workingMapping.inverted[std::size_t(logicalIndex)] = checked;
    markCustom();
    if (!m_combinedBox->isChecked())
        m_workingMapping.combinedPedals = false;
    applyMapping();
}

void AxisMappingPage::onCombinedPedalsChanged(bool checked)
{
    m_workingMapping.combinedPedals = checked;
    markCustom();
    // The centre is kept for a shared axis, so it goes back to 0 when sharing ends. Ticking the
    // box leaves the value as it is.
    if (!checked)
        m_workingMapping.combinedPedalsCenter = 0.0f;
    applyMapping();
}

void AxisMappingPage::onPresetComboChanged(int index)
{
    const QString name = m_presetCombo->itemData(index).toString();
    // A preset replaces the whole mapping, inversion and combined pedals included, and is sent at
    // once. A name without a preset leaves the axes alone and changes only the stored name.
    if (const std::optional<AxisMapping> preset = wheelPreset(name)) {
        m_workingMapping = *preset;
        applyMapping();
    } else {
        m_workingMapping.presetName = QString::fromLatin1(kCustom);
    }
    refreshMappingView();
}

void AxisMappingPage::onResetAxisMapping()
{
    InputDevice *d = selectedDevice();
    // The preset is chosen by the device's product name, so without a connected device the mapping
    // is left untouched.
    if (!d || !d->isConnected())
        return;
    m_workingMapping = InputDevice::presetForProductName(d->productName());
    applyMapping();
    refreshMappingView();
}

void AxisMappingPage::updateMeters()
{
    InputDevice *d = selectedDevice();
    const bool live = d && d->isConnected();
    for (int i = 0; i < 4; ++i) {
        const int axis = m_workingMapping.map[std::size_t(i)];
        // Raw readings of -1..1 become 0..1 for the bar: -1 gives 0, -0.5 gives 0.25 and 1 gives
        // 1. An unassigned control (-1) or a missing device shows an empty bar. Inversion is not
        // applied here, so an inverted pedal at rest can show a full bar.
        const qreal value = live && axis >= 0 ? (qreal(d->rawAxis(axis)) + 1.0) / 2.0 : 0.0;
        m_rows[std::size_t(i)]->meter()->setValue(value);
    }
}

} // namespace rigvane
