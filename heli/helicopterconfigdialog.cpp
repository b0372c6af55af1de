/*
 * Edits a helicopter's axis mapping and calibration while showing the live inputs. The two tabs
 * fill different members of the same m_functions entries, and the widgets' handlers write each
 * edit straight into m_config, which setConfig() loads with signals blocked. A timer drives the
 * rest: each tick polls the devices, advances a running axis detection and refreshes the bars and
 * device labels through functionValue(). Detection ends by choosing an item in a picker, so a
 * detected axis takes the same path into m_config as one picked by hand.
 */
#include "heli/helicopterconfigdialog.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/components/fittedtabwidget.h"
#include "cadrelui/theme/fonts.h"
#include "car/contentscrollarea.h"
#include "core/helicoptermixer.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "heli/helidialoglabels.h"
#include "heli/helidialogstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

using helistyle::hintLabel;
using helistyle::valueLabel;

using Config = HelicopterConfig;

// onPollTick() scales to this range with a literal 500, half of it, so the two must change
// together.
constexpr int BarRange = 1000;
// Indexed by Point, so the order must match the button texts, the values in setConfig() and the
// fields in capturePoint().
const char *const PointNames[] = {"min", "center", "max"};

// The device's role as the live labels name it; a device's own name follows it.
QString roleName(int fn)
{
    switch (fn) {
    case Config::Roll:
    case Config::Pitch:
        return QStringLiteral("Joystick");
    case Config::Collective:
        return QStringLiteral("Throttle");
    default:
        return QStringLiteral("Pedals");
    }
}

// Adds the function's number to a base name, so the same kind of widget gets a distinct object
// name in each block.
QString numbered(const char *base, int fn)
{
    return QLatin1String(base) + QString::number(fn);
}

QProgressBar *liveBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, BarRange);
    bar->setValue(BarRange / 2);
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    bar->setStyleSheet(helistyle::ProgressBar);
    return bar;
}

QString twoDecimals(float value)
{
    // Adding zero turns a negative zero into a plain one, so a centred stick never reads "-0.00".
    return QString::number(double(value + 0.0f), 'f', 2);
}

// Needs a non-null device; startDetection() and advanceDetection() test it before calling.
HeliAxisDetection::Readings rawReadings(const InputDevice *device)
{
    HeliAxisDetection::Readings readings{};
    for (int i = 0; i < HeliAxisDetection::AxisCount; ++i)
        readings[std::size_t(i)] = device->rawAxis(i);
    return readings;
}

} // namespace

HelicopterConfigDialog::HelicopterConfigDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("helicopterConfigDialog"));
    setWindowTitle(tr("Channel Mapping & Calibration"));
    setMinimumSize(560, 560);

    auto *layout = new QVBoxLayout(this);
    // As tall as the tab shown, so the shorter Mapping tab leaves no band under it.
    auto *tabs = new cadrel::FittedTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(buildMappingTab(), tr("Mapping"));
    tabs->addTab(buildCalibrationTab(), tr("Calibration"));
    layout->addWidget(tabs, 1);
    // The taller tab, once chosen, grows the open dialog to show it where the screen has room.
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs] { cadrel::growDialogToContent(this, tabs); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Both tabs must be built by now: this uses the right pedal row and axis label made in the
    // rudder block, and the timer started below writes to the bars of both tabs without a null
    // check.
    showSplitState();

    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));
    m_pollTimer->setInterval(PollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &HelicopterConfigDialog::onPollTick);
    m_pollTimer->start();

    cadrel::applyDialogChrome(this, QString());
}

// The text counts from one but the item data from zero, so "Axis 3" carries 2. Code must read the
// axis from the data, not from the text. The grid the picker is added to later takes it over as
// parent from the dialog.
QComboBox *HelicopterConfigDialog::makeAxisPicker(const char *name)
{
    auto *picker = new QComboBox(this);
    picker->setObjectName(QLatin1String(name));
    for (int i = 0; i < HeliAxisDetection::AxisCount; ++i)
        picker->addItem(tr("Axis %1").arg(i + 1), i);
    return picker;
}

QWidget *HelicopterConfigDialog::buildMappingTab()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(10);
    layout->addWidget(hintLabel(
        tr("To map an axis: press Detect, then move ONLY that control through its full range "
           "(e.g. push the main stick fully forward and back for Pitch). It auto-selects the axis "
           "that moved the most. You can also pick the axis manually — the bar shows the live "
           "value of the selected axis."),
        content));
    layout->addWidget(buildMappingBlock(Config::Roll, tr("Roll (Joystick X)")));
    layout->addWidget(buildMappingBlock(Config::Pitch, tr("Pitch (Joystick Y)")));
    layout->addWidget(buildMappingBlock(Config::Collective, tr("Throttle")));
    layout->addWidget(buildMappingBlock(Config::Rudder, tr("Rudder (Pedals)")));
    layout->addStretch();
    return new ContentScrollArea(content);
}

// Fills the mapping half of the function's entry. fn indexes m_functions unchecked, so it must be
// a valid function number.
QGroupBox *HelicopterConfigDialog::buildMappingBlock(int fn, const QString &title)
{
    Function &f = m_functions[std::size_t(fn)];
    auto *group = new QGroupBox(title, this);
    auto *grid = new QGridLayout(group);
    grid->setSpacing(8);
    grid->setColumnStretch(1, 1);

    f.deviceLabel = new QLabel(group);
    f.deviceLabel->setObjectName(numbered("deviceLabel", fn));
    f.deviceLabel->setStyleSheet(helistyle::Hint);
    f.deviceLabel->setTextFormat(Qt::PlainText);
    f.deviceLabel->setText(QStringLiteral("%1: %2").arg(roleName(fn), tr("not connected")));
    grid->addWidget(f.deviceLabel, 0, 0, 1, 3);

    auto *axisLabel = new QLabel(tr("Axis"), group);
    grid->addWidget(axisLabel, 1, 0);
    // The bytes behind qPrintable() live until the end of this statement, long enough for
    // makeAxisPicker() to turn them into the object name.
    f.picker = makeAxisPicker(qPrintable(numbered("axisPicker", fn)));
    grid->addWidget(f.picker, 1, 1);
    auto *detect = new QPushButton(tr("Detect"), group);
    detect->setObjectName(numbered("detect", fn));
    grid->addWidget(detect, 1, 2);
    f.mappingBar = liveBar(numbered("mappingBar", fn), group);
    grid->addWidget(f.mappingBar, 2, 0, 1, 3);

    connect(detect, &QPushButton::clicked, this, [this, fn] { onDetectAxis(fn); });
    // Connected after the picker is filled: adding the first item to an empty combo box already
    // changes its index, and with the handler in place that would overwrite the stored axis with
    // 0.
    connect(f.picker, &QComboBox::currentIndexChanged, this, [this, fn] {
        axisField(fn) = m_functions[std::size_t(fn)].picker->currentData().toInt();
    });

    // The split pedal widgets exist once, in the rudder block. showSplitState() and setConfig()
    // use them without a null check, so this block must be built before either runs.
    if (fn == Config::Rudder) {
        m_pedalsAxisLabel = axisLabel;
        m_pedalsAxisLabel->setObjectName(QStringLiteral("pedalsAxisLabel"));
        m_splitPedals = new QCheckBox(tr("I have two separate pedals (one for each direction)"), group);
        m_splitPedals->setObjectName(QStringLiteral("splitPedals"));
        grid->addWidget(m_splitPedals, 3, 0, 1, 3);

        m_rightPedalRow = new QWidget(group);
        m_rightPedalRow->setObjectName(QStringLiteral("rightPedalRow"));
        auto *row = new QGridLayout(m_rightPedalRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->setColumnStretch(1, 1);
        row->addWidget(new QLabel(tr("Right pedal"), m_rightPedalRow), 0, 0);
        m_rightPedalPicker = makeAxisPicker("rightPedalPicker");
        row->addWidget(m_rightPedalPicker, 0, 1);
        auto *detectRight = new QPushButton(tr("Detect"), m_rightPedalRow);
        detectRight->setObjectName(QStringLiteral("detectRight"));
        row->addWidget(detectRight, 0, 2);
        grid->addWidget(m_rightPedalRow, 4, 0, 1, 3);

        // A negative second axis means none is set, and functionValue() then ignores the split.
        // Switching the split on therefore takes the axis the right picker already shows, because
        // the user may never touch that picker and its handler would not run. An axis set earlier
        // is kept when the split is switched off and on again.
        connect(m_splitPedals, &QCheckBox::toggled, this, [this](bool on) {
            m_config.pedalsDifferential = on;
            if (on && m_config.pedalsAxis2 < 0)
                m_config.pedalsAxis2 = m_rightPedalPicker->currentData().toInt();
            showSplitState();
        });
        connect(m_rightPedalPicker, &QComboBox::currentIndexChanged, this,
                [this] { m_config.pedalsAxis2 = m_rightPedalPicker->currentData().toInt(); });
        // Uses the pedals device and the rudder's device label like the block's other Detect
        // button; just the picker that receives the result differs.
        connect(detectRight, &QPushButton::clicked, this, [this] {
            startDetection(m_rightPedalPicker, deviceFor(Config::Rudder),
                           m_functions[Config::Rudder].deviceLabel);
        });
    }
    return group;
}

QWidget *HelicopterConfigDialog::buildCalibrationTab()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(10);
    layout->addWidget(hintLabel(tr("Move each control to its limits and set the min/center/max. "
                                   "Use reverse, deadzone and sensitivity to fine-tune the response."),
                                content));
    layout->addWidget(buildCalibrationBlock(Config::Roll, tr("Roll (Joystick X)"), true));
    layout->addWidget(buildCalibrationBlock(Config::Pitch, tr("Pitch (Joystick Y)"), true));
    layout->addWidget(buildCalibrationBlock(Config::Collective, tr("Throttle"), false));
    layout->addWidget(buildCalibrationBlock(Config::Rudder, tr("Rudder (Pedals)"), true));
    layout->addStretch();
    return new ContentScrollArea(content);
}

// Fills the calibration half of the function's entry. Without a centre the label pointer for
// Center is never set here, which is why setConfig() and capturePoint() test the pointer before
// writing to it.
QGroupBox *HelicopterConfigDialog::buildCalibrationBlock(int fn, const QString &title, bool withCenter)
{
    Function &f = m_functions[std::size_t(fn)];
    auto *group = new QGroupBox(title, this);
    auto *grid = new QGridLayout(group);
    grid->setSpacing(8);

    grid->addWidget(new QLabel(tr("Input"), group), 0, 0);
    f.calibrationBar = liveBar(numbered("calibrationBar", fn), group);
    grid->addWidget(f.calibrationBar, 0, 1, 1, 4);

    const QString buttonTexts[] = {tr("Set Min"), tr("Set Center"), tr("Set Max")};
    // Counts separately from p so that a skipped centre leaves no gap: with it the button and
    // label pairs start at columns 0, 2 and 4, without it at 0 and 2.
    int column = 0;
    for (int p = Min; p <= Max; ++p) {
        if (p == Center && !withCenter)
            continue;
        auto *button = new QPushButton(buttonTexts[p], group);
        button->setObjectName(QStringLiteral("set%1%2").arg(QLatin1String(PointNames[p])).arg(fn));
        QLabel *label = valueLabel(QStringLiteral("--"),
                                   QStringLiteral("%1Label%2").arg(QLatin1String(PointNames[p])).arg(fn),
                                   group);
        f.pointLabels[std::size_t(p)] = label;
        grid->addWidget(button, 1, column);
        grid->addWidget(label, 1, column + 1);
        column += 2;
        // fn and p are captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, fn, p] { capturePoint(fn, Point(p)); });
    }

    f.reverse = new QCheckBox(tr("Reverse direction"), group);
    f.reverse->setObjectName(numbered("reverse", fn));
    grid->addWidget(f.reverse, 2, 0, 1, 2);

    grid->addWidget(new QLabel(tr("Deadzone"), group), 3, 0);
    f.deadzone = new QSlider(Qt::Horizontal, group);
    f.deadzone->setObjectName(numbered("deadzone", fn));
    f.deadzone->setRange(0, 50);
    grid->addWidget(f.deadzone, 3, 1, 1, 3);
    f.deadzoneLabel = valueLabel(QStringLiteral("0%"), numbered("deadzoneLabel", fn), group);
    grid->addWidget(f.deadzoneLabel, 3, 4);

    grid->addWidget(new QLabel(tr("Sensitivity"), group), 4, 0);
    f.sensitivity = new QSlider(Qt::Horizontal, group);
    f.sensitivity->setObjectName(numbered("sensitivity", fn));
    // Raising the minimum moves the slider from 0 to 100. That happens before its handler is
    // connected, so building the tab does not write to the config.
    f.sensitivity->setRange(100, 400);
    grid->addWidget(f.sensitivity, 4, 1, 1, 3);
    f.sensitivityLabel = valueLabel(QStringLiteral("1.0x"), numbered("sensitivityLabel", fn), group);
    grid->addWidget(f.sensitivityLabel, 4, 4);

    connect(f.reverse, &QCheckBox::toggled, this,
            [this, fn](bool on) { m_config.calibration[std::size_t(fn)].inverted = on; });
    connect(f.deadzone, &QSlider::valueChanged, this, [this, fn](int v) {
        m_config.calibration[std::size_t(fn)].deadzone = float(v) / 100.0f;
        m_functions[std::size_t(fn)].deadzoneLabel->setText(QStringLiteral("%1%").arg(v));
    });
    // The exponent is stored even when the curve stays off. At 105 the config gets 1.05 with curve
    // 0, which setConfig() later shows as 100; at 106 it gets 1.06 with curve 1, which comes back
    // as 106.
    connect(f.sensitivity, &QSlider::valueChanged, this, [this, fn](int v) {
        AxisConfig &axis = m_config.calibration[std::size_t(fn)];
        axis.curveExponent = float(v) / 100.0f;
        // A few hundredths above linear are not worth a power curve.
        axis.curve = v > 105 ? 1 : 0;
        showSensitivity(fn, v);
    });
    return group;
}

// Copies the config in and brings the widgets into line with it. Signals are blocked around each
// change because the handlers would write the widgets' rounded or limited values back: a deadzone
// of 0.125 shows as 13 and would be stored as 0.13. As the handlers do not run, the texts they
// normally update are set here by hand.
void HelicopterConfigDialog::setConfig(const HelicopterConfig &config)
{
    m_config = config;
    for (int fn = 0; fn < FunctionCount; ++fn) {
        Function &f = m_functions[std::size_t(fn)];
        const AxisConfig &axis = m_config.calibration[std::size_t(fn)];
        {
            const QSignalBlocker blocker(f.picker);
            const int item = f.picker->findData(axisField(fn));
            // An axis without an item in the picker leaves the selection as it was, and m_config
            // keeps the number it was given.
            if (item >= 0)
                f.picker->setCurrentIndex(item);
        }
        {
            const QSignalBlocker blocker(f.reverse);
            f.reverse->setChecked(axis.inverted);
        }
        {
            const QSignalBlocker blocker(f.deadzone);
            const int deadzone = int(std::lround(axis.deadzone * 100.0f));
            f.deadzone->setValue(deadzone);
            f.deadzoneLabel->setText(QStringLiteral("%1%").arg(deadzone));
        }
        {
            const QSignalBlocker blocker(f.sensitivity);
            // With the curve off the slider shows 100 whatever the exponent says. The text is then
            // taken from the slider rather than the config, so it matches a value the slider has
            // limited to 100..400.
            f.sensitivity->setValue(axis.curve != 0 ? int(std::lround(axis.curveExponent * 100.0f)) : 100);
            showSensitivity(fn, f.sensitivity->value());
        }
        // Without calibration the stored points are not shown, so a newly built dialog keeps its
        // "--" texts.
        if (axis.useCalibration) {
            const float values[] = {axis.inputMin, axis.inputCenter, axis.inputMax};
            for (int p = Min; p <= Max; ++p) {
                if (QLabel *label = f.pointLabels[std::size_t(p)])
                    label->setText(twoDecimals(values[p]));
            }
        }
    }
    {
        const QSignalBlocker blocker(m_splitPedals);
        m_splitPedals->setChecked(m_config.pedalsDifferential);
    }
    // A negative axis has no item to select. The picker then keeps its choice, which the split
    // check box stores when it is switched on.
    if (m_config.pedalsAxis2 >= 0) {
        const QSignalBlocker blocker(m_rightPedalPicker);
        const int item = m_rightPedalPicker->findData(m_config.pedalsAxis2);
        if (item >= 0)
            m_rightPedalPicker->setCurrentIndex(item);
    }
    showSplitState();
}

// The order matters: devices are polled first so that detection and bars work on this tick's
// readings, and detection runs before the labels so that one ending now gets its device text back
// in the same tick.
void HelicopterConfigDialog::onPollTick()
{
    if (m_controller) {
        // Lists devices rather than functions, as roll and pitch read the same joystick.
        for (InputDevice *device : {m_controller->heliJoystickDevice(), m_controller->heliThrottleDevice(),
                                    m_controller->heliPedalsDevice()}) {
            if (device && device->isConnected())
                device->poll();
        }
    }

    if (m_detectTarget)
        advanceDetection();

    for (int fn = 0; fn < FunctionCount; ++fn) {
        Function &f = m_functions[std::size_t(fn)];
        // Maps -1..1 onto the bar: -1 gives 0, 0 gives 500 and 1 gives 1000.
        const int bar = int((functionValue(fn) + 1.0f) * 500.0f);
        f.mappingBar->setValue(bar);
        f.calibrationBar->setValue(bar);
        // Leaves the "Detecting…" text in place on the row being detected. With no detection
        // running the pointer is null and matches no label, so every row is refreshed.
        if (f.deviceLabel == m_detectLabel)
            continue;
        const InputDevice *device = deviceFor(fn);
        const QString name = device && device->isConnected() ? device->deviceName() : tr("not connected");
        f.deviceLabel->setText(QStringLiteral("%1: %2").arg(roleName(fn), name));
    }
}

void HelicopterConfigDialog::onDetectAxis(int fn)
{
    if (fn < 0 || fn >= FunctionCount)
        return;
    startDetection(m_functions[std::size_t(fn)].picker, deviceFor(fn),
                   m_functions[std::size_t(fn)].deviceLabel);
}

// Remembers where the result goes and takes the first readings as the baseline; the ticks do the
// rest. The checks come before any member changes, so a refused request leaves a running detection
// as it was.
void HelicopterConfigDialog::startDetection(QComboBox *target, InputDevice *device, QLabel *label)
{
    if (!target || !device || !device->isConnected())
        return;
    // A detection already running is simply replaced; its label gets the device text back on
    // the next tick.
    m_detectTarget = target;
    m_detectDevice = device;
    m_detectLabel = label;
    m_detection.start(rawReadings(device));
}

void HelicopterConfigDialog::advanceDetection()
{
    // Detection looks at the raw readings: an axis that has not moved yet reads -1 and then
    // jumps, which only adds to the range of the axis the user really sweeps.
    if (m_detectDevice && m_detectDevice->isConnected())
        m_detection.sample(rawReadings(m_detectDevice));
    m_detectLabel->setText(tr("Detecting… sweep this control through its full range"));
    // Ticks are counted even while the device is disconnected, so a detection always runs out
    // instead of waiting for it. The winner then comes from the readings gathered before.
    if (!m_detection.countDown())
        return;

    // The target is kept in a local because the members are cleared before the picker changes, so
    // its handler already finds detection finished.
    QComboBox *target = m_detectTarget;
    const int winner = m_detection.winner();
    m_detectTarget = nullptr;
    m_detectDevice = nullptr;
    m_detectLabel = nullptr;
    // With signals on, so the picker's own handler stores the axis.
    if (winner >= 0)
        target->setCurrentIndex(target->findData(winner));
}

// Can return null, without a controller at the least, so callers that use the device directly must
// test it. Any function other than roll, pitch and collective gets the pedals.
InputDevice *HelicopterConfigDialog::deviceFor(int fn) const
{
    if (!m_controller)
        return nullptr;
    switch (fn) {
    case Config::Roll:
    case Config::Pitch:
        return m_controller->heliJoystickDevice();
    case Config::Collective:
        return m_controller->heliThrottleDevice();
    default:
        return m_controller->heliPedalsDevice();
    }
}

// Returns a reference into m_config, so the same switch serves the picker handler that writes the
// axis and setConfig() that reads it. For the rudder this is the single axis or, with split
// pedals, the left one; the right one lives in pedalsAxis2.
int &HelicopterConfigDialog::axisField(int fn)
{
    switch (fn) {
    case Config::Roll:
        return m_config.joystickXAxis;
    case Config::Pitch:
        return m_config.joystickYAxis;
    case Config::Collective:
        return m_config.throttleAxis;
    default:
        return m_config.pedalsAxis;
    }
}

float HelicopterConfigDialog::functionValue(int fn) const
{
    // Read as the mixing reads: a stick, or the rudder, that has not moved since its device
    // appeared sits at its centre (the raw -1 would be full deflection); the collective and
    // split pedals rest released at -1.
    const HelicopterMixer::DeviceAxes axes = HelicopterMixer::readDevice(deviceFor(fn));
    // Zero puts the bars of a disconnected device in the middle rather than at one end.
    if (!axes.connected)
        return 0.0f;
    switch (fn) {
    case Config::Roll:
        return axes.readCentred(m_config.joystickXAxis);
    case Config::Pitch:
        return axes.readCentred(m_config.joystickYAxis);
    case Config::Collective:
        return axes.read(m_config.throttleAxis);
    default:
        // Each pedal goes from -1..1 to 0..1 and the left is taken from the right. Both released
        // give 0, the right one fully pressed gives 1, the left one gives -1, and equal pressure
        // on both cancels out. With the left at 0 and the right released the result is 0 - 0.5 =
        // -0.5.
        if (m_config.pedalsDifferential && m_config.pedalsAxis2 >= 0) {
            const float left = (axes.read(m_config.pedalsAxis) + 1.0f) / 2.0f;
            const float right = (axes.read(m_config.pedalsAxis2) + 1.0f) / 2.0f;
            return std::clamp(right - left, -1.0f, 1.0f);
        }
        return axes.readCentred(m_config.pedalsAxis);
    }
}

// Stores the value the bars show, not the raw reading. With split pedals that is the combined
// rudder value, so the three points describe the difference between the pedals rather than either
// pedal alone.
void HelicopterConfigDialog::capturePoint(int fn, Point point)
{
    const float value = functionValue(fn);
    AxisConfig &axis = m_config.calibration[std::size_t(fn)];
    float *fields[] = {&axis.inputMin, &axis.inputCenter, &axis.inputMax};
    *fields[point] = value;
    // One captured point turns calibration on for the whole axis; the other points then count with
    // the values they already hold in the config.
    axis.useCalibration = true;
    if (QLabel *label = m_functions[std::size_t(fn)].pointLabels[std::size_t(point)])
        label->setText(twoDecimals(value));
}

// Takes the state from m_config rather than the check box, so callers must update the config
// first, as the toggle handler and setConfig() do.
void HelicopterConfigDialog::showSplitState()
{
    m_rightPedalRow->setVisible(m_config.pedalsDifferential);
    m_pedalsAxisLabel->setText(m_config.pedalsDifferential ? tr("Left pedal") : tr("Axis"));
}

// Takes the slider's hundredths and shows one decimal: 250 reads "2.5x", while 104 still reads
// "1.0x".
void HelicopterConfigDialog::showSensitivity(int fn, int sliderValue)
{
    m_functions[std::size_t(fn)].sensitivityLabel->setText(
        QStringLiteral("%1x").arg(QString::number(double(sliderValue) / 100.0, 'f', 1)));
}

} // namespace rigvane
