/*
 * Builds the controls for one axis and ties them to that axis's entry in a working record passed
 * in by pointer. Each handler here writes the entry at once, updates whatever depends on it, and
 * ends in updateAxisPreview, which reads the controller, shapes the reading through the entry and
 * redraws both bars. The build functions fill the controls from the record before connecting them,
 * so construction neither writes the record through a handler nor reaches the preview bars too
 * early. load() later refills the same controls with the handlers connected.
 */
#include "car/axissettingsgroup.h"

#include "car/steeringanglegroup.h"
#include "core/rigvanecontroller.h"
#include "profiles/axissettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char *const kValueStyle = "color: #0F1720; font-family: 'Geist Mono';";

QString percent(int value)
{
    return QStringLiteral("%1%").arg(value);
}

QString threeDecimals(double value)
{
    return QString::number(value, 'f', 3);
}

QLabel *valueLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QString::fromLatin1(kValueStyle));
    // The minimum width helps to keep the column steady when a sign comes and goes, as between
    // 0.125 and -0.125.
    label->setMinimumWidth(60);
    return label;
}

} // namespace

// The working record must be non-null and outlive this widget, because the build functions and
// handlers dereference it unchecked; the controller may be null. The preview is built last and its
// bars are null until then, so nothing before it may trigger a handler.
AxisSettingsGroup::AxisSettingsGroup(RigvaneController *controller, AxisSettings *working,
                                     int axis, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_working(working)
    , m_axis(axis)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(buildSettings());
    layout->addWidget(buildCalibration());
    if (m_axis == AxisSettings::Steering) {
        // Gets the same record as this widget. For the other axes the pointer stays null.
        m_steeringAngle = new SteeringAngleGroup(m_working, this);
        layout->addWidget(m_steeringAngle);
    }
    layout->addWidget(buildPreview());
    layout->addStretch();
}

// A const method can hand out a writable reference because only the pointer is const here, not the
// record behind it. The entry is looked up on each call, so it follows a record whose contents
// were replaced. m_axis must be a valid index into axes.
AxisConfig &AxisSettingsGroup::config() const
{
    return m_working->axes[std::size_t(m_axis)];
}

// Fractions become whole slider steps by cutting, not rounding: a deadzone of 0.125 gives step 12
// and the text 12%, while the record keeps 0.125 until the slider moves.
QWidget *AxisSettingsGroup::buildSettings()
{
    const AxisConfig &c = config();
    auto *box = new QGroupBox(tr("Settings"), this);
    auto *grid = new QGridLayout(box);
    grid->setSpacing(8);

    m_invert = new QCheckBox(tr("Invert Axis"), box);
    m_invert->setChecked(c.inverted);
    connect(m_invert, &QCheckBox::toggled, this, &AxisSettingsGroup::onInvertChanged);
    grid->addWidget(m_invert, 0, 0, 1, 3);
    // Steering stops here and leaves the slider, combo and label pointers null; load() tests
    // m_deadzone to tell the two layouts apart.
    if (m_axis == AxisSettings::Steering)
        return box;

    // Takes the addresses of the member pointers, so one helper can create and store each slider
    // with its label. The value is set before valueChanged is connected further down, so clamping
    // it to the range does not write back to the record.
    const auto addSlider = [&](int row, const QString &caption, int minimum, int maximum,
                               int value, const QString &text, QSlider **slider, QLabel **label) {
        grid->addWidget(new QLabel(caption, box), row, 0);
        *slider = new QSlider(Qt::Horizontal, box);
        (*slider)->setRange(minimum, maximum);
        (*slider)->setValue(value);
        grid->addWidget(*slider, row, 1);
        *label = new QLabel(text, box);
        (*label)->setMinimumWidth(40);
        grid->addWidget(*label, row, 2);
    };
    addSlider(1, tr("Deadzone:"), 0, 50, int(c.deadzone * 100), percent(int(c.deadzone * 100)),
              &m_deadzone, &m_deadzoneLabel);
    addSlider(2, tr("Min Output:"), 0, 100, int(c.minOutput * 100), percent(int(c.minOutput * 100)),
              &m_minOutput, &m_minOutputLabel);
    addSlider(3, tr("Max Output:"), 0, 100, int(c.maxOutput * 100), percent(int(c.maxOutput * 100)),
              &m_maxOutput, &m_maxOutputLabel);

    grid->addWidget(new QLabel(tr("Curve:"), box), 4, 0);
    m_curve = new QComboBox(box);
    // The order of the items is the stored meaning: the index goes into curve as it is, 0 for
    // Linear, 1 for Exponential, 2 for Logarithmic. Reordering them would change what existing
    // records mean.
    m_curve->addItems({tr("Linear"), tr("Exponential"), tr("Logarithmic")});
    m_curve->setCurrentIndex(c.curve);
    grid->addWidget(m_curve, 4, 1, 1, 2);

    // The slider counts tenths, so 10 to 40 stands for exponents 1.0 to 4.0, and 2.5 sits at step
    // 25.
    addSlider(5, tr("Exponent:"), 10, 40, int(c.curveExponent * 10),
              QString::number(c.curveExponent, 'f', 1), &m_exponent, &m_exponentLabel);
    m_exponent->setEnabled(c.curve != 0);

    connect(m_deadzone, &QSlider::valueChanged, this, &AxisSettingsGroup::onDeadzoneChanged);
    connect(m_minOutput, &QSlider::valueChanged, this, &AxisSettingsGroup::onMinOutputChanged);
    connect(m_maxOutput, &QSlider::valueChanged, this, &AxisSettingsGroup::onMaxOutputChanged);
    connect(m_curve, &QComboBox::currentIndexChanged, this, &AxisSettingsGroup::onCurveChanged);
    connect(m_exponent, &QSlider::valueChanged, this, &AxisSettingsGroup::onExponentChanged);
    return box;
}

QWidget *AxisSettingsGroup::buildCalibration()
{
    const AxisConfig &c = config();
    auto *box = new QGroupBox(tr("Input Calibration"), this);
    auto *grid = new QGridLayout(box);
    grid->setSpacing(8);

    m_calibration = new QCheckBox(tr("Enable Input Calibration"), box);
    m_calibration->setChecked(c.useCalibration);
    connect(m_calibration, &QCheckBox::toggled, this, &AxisSettingsGroup::onCalibrationEnabledChanged);
    grid->addWidget(m_calibration, 0, 0, 1, 4);

    m_minValue = valueLabel(threeDecimals(c.inputMin), box);
    m_maxValue = valueLabel(threeDecimals(c.inputMax), box);
    m_centerValue = valueLabel(threeDecimals(c.inputCenter), box);
    m_setMin = new QPushButton(tr("Set Min"), box);
    m_setMax = new QPushButton(tr("Set Max"), box);
    m_setCenter = new QPushButton(tr("Set Center"), box);
    auto *centerCaption = new QLabel(tr("Center:"), box);
    grid->addWidget(new QLabel(tr("Min:"), box), 1, 0);
    grid->addWidget(m_minValue, 1, 1);
    grid->addWidget(m_setMin, 1, 2);
    grid->addWidget(new QLabel(tr("Max:"), box), 2, 0);
    grid->addWidget(m_maxValue, 2, 1);
    grid->addWidget(m_setMax, 2, 2);
    grid->addWidget(centerCaption, 3, 0);
    grid->addWidget(m_centerValue, 3, 1);
    grid->addWidget(m_setCenter, 3, 2);
    // Dereferences all three buttons, so it has to come after they are created.
    setCalibrationButtonsEnabled(c.useCalibration);

    // Only steering has a meaningful centre; the pedals rest at one end.
    const bool steering = m_axis == AxisSettings::Steering;
    // The centre widgets are hidden rather than left out, so load() and
    // setCalibrationButtonsEnabled() can use them on each axis without a null check.
    centerCaption->setVisible(steering);
    m_centerValue->setVisible(steering);
    m_setCenter->setVisible(steering);

    connect(m_setMin, &QPushButton::clicked, this, &AxisSettingsGroup::onCalibrateMin);
    connect(m_setMax, &QPushButton::clicked, this, &AxisSettingsGroup::onCalibrateMax);
    connect(m_setCenter, &QPushButton::clicked, this, &AxisSettingsGroup::onCalibrateCenter);
    return box;
}

// The bars count thousandths, with 1000 as full scale. The range set here is provisional: the
// first updateAxisPreview() narrows it to 0..1000 for a pedal.
QWidget *AxisSettingsGroup::buildPreview()
{
    auto *box = new QGroupBox(tr("Live Preview"), this);
    auto *grid = new QGridLayout(box);
    grid->setSpacing(8);
    grid->setColumnStretch(1, 1);

    m_rawBar = new QProgressBar(box);
    m_rawBar->setRange(-1000, 1000);
    m_rawBar->setValue(0);
    // An empty format removes the bar's own percent text; the label beside it shows the number.
    m_rawBar->setFormat(QString());
    m_rawValue = valueLabel(QStringLiteral("0.000"), box);
    grid->addWidget(new QLabel(tr("Raw Input:"), box), 0, 0);
    grid->addWidget(m_rawBar, 0, 1);
    grid->addWidget(m_rawValue, 0, 2);

    m_outputBar = new QProgressBar(box);
    m_outputBar->setRange(-1000, 1000);
    m_outputBar->setValue(0);
    m_outputBar->setFormat(QString());
    m_outputBar->setStyleSheet(m_outputBar->styleSheet()
                               + QStringLiteral("QProgressBar::chunk { background: #12A66A; }"));
    m_outputValue = new QLabel(QStringLiteral("0.000"), box);
    m_outputValue->setStyleSheet(QStringLiteral("color: #12A66A; font-family: 'Geist Mono';"));
    m_outputValue->setMinimumWidth(60);
    grid->addWidget(new QLabel(tr("Output:"), box), 1, 0);
    grid->addWidget(m_outputBar, 1, 1);
    grid->addWidget(m_outputValue, 1, 2);
    return box;
}

void AxisSettingsGroup::setCalibrationButtonsEnabled(bool enabled)
{
    m_setMin->setEnabled(enabled);
    m_setMax->setEnabled(enabled);
    m_setCenter->setEnabled(enabled);
}

// A control that already holds the value emits nothing, so its field in the record stays
// untouched: 0.125 with the slider at 12 remains 0.125, but with the slider elsewhere it becomes
// 0.12.
void AxisSettingsGroup::load()
{
    // A copy, not a reference: the setters below can run handlers that write into the record, and
    // the later lines must still see the values from the start.
    const AxisConfig c = config();
    m_invert->setChecked(c.inverted);
    if (m_deadzone) {
        // Each setValue may run its handler, which stores the whole-step value.
        m_deadzone->setValue(int(c.deadzone * 100));
        m_deadzoneLabel->setText(percent(int(c.deadzone * 100)));
        m_minOutput->setValue(int(c.minOutput * 100));
        m_minOutputLabel->setText(percent(int(c.minOutput * 100)));
        m_maxOutput->setValue(int(c.maxOutput * 100));
        m_maxOutputLabel->setText(percent(int(c.maxOutput * 100)));
        m_curve->setCurrentIndex(c.curve);
        m_exponent->setValue(int(c.curveExponent * 10));
        // After a moved slider the record holds its tenths; the label shows what is stored.
        m_exponentLabel->setText(QString::number(config().curveExponent, 'f', 1));
        m_exponent->setEnabled(c.curve != 0);
    }
    m_calibration->setChecked(c.useCalibration);
    m_minValue->setText(threeDecimals(c.inputMin));
    m_maxValue->setText(threeDecimals(c.inputMax));
    m_centerValue->setText(threeDecimals(c.inputCenter));
    setCalibrationButtonsEnabled(c.useCalibration);
}

float AxisSettingsGroup::currentInput() const
{
    if (!m_controller)
        return 0.0f;
    switch (m_axis) {
    case AxisSettings::Steering:
        return m_controller->steering();
    case AxisSettings::Throttle:
        return m_controller->throttle();
    case AxisSettings::Brake:
        return m_controller->brake();
    // Any index other than the three above reads the clutch.
    default:
        return m_controller->clutch();
    }
}

void AxisSettingsGroup::onInvertChanged(bool checked)
{
    config().inverted = checked;
    updateAxisPreview();
}

// Step 12 stores 0.12. This slot and the other slider and curve slots use widgets that steering
// does not have, so they may run only for the other axes.
void AxisSettingsGroup::onDeadzoneChanged(int value)
{
    config().deadzone = float(value) / 100.0f;
    m_deadzoneLabel->setText(percent(value));
    updateAxisPreview();
}

void AxisSettingsGroup::onMinOutputChanged(int value)
{
    config().minOutput = float(value) / 100.0f;
    m_minOutputLabel->setText(percent(value));
    updateAxisPreview();
}

void AxisSettingsGroup::onMaxOutputChanged(int value)
{
    config().maxOutput = float(value) / 100.0f;
    m_maxOutputLabel->setText(percent(value));
    updateAxisPreview();
}

void AxisSettingsGroup::onCurveChanged(int curveIndex)
{
    config().curve = curveIndex;
    // Linear ignores the exponent but keeps it for a later return to a curve.
    m_exponent->setEnabled(curveIndex != 0);
    updateAxisPreview();
}

void AxisSettingsGroup::onExponentChanged(int value)
{
    config().curveExponent = float(value) / 10.0f;
    m_exponentLabel->setText(QString::number(double(value) / 10.0, 'f', 1));
    updateAxisPreview();
}

// Switching calibration off clears only the flag; the stored points stay and apply again when it
// is switched back on.
void AxisSettingsGroup::onCalibrationEnabledChanged(bool checked)
{
    config().useCalibration = checked;
    setCalibrationButtonsEnabled(checked);
    updateAxisPreview();
}

// Stores the reading at the moment of the click, so the control has to be held at its end position
// then. Without a controller the reading, and so the stored point, is 0.
void AxisSettingsGroup::onCalibrateMin()
{
    config().inputMin = currentInput();
    m_minValue->setText(threeDecimals(config().inputMin));
    updateAxisPreview();
}

void AxisSettingsGroup::onCalibrateMax()
{
    config().inputMax = currentInput();
    m_maxValue->setText(threeDecimals(config().inputMax));
    updateAxisPreview();
}

void AxisSettingsGroup::onCalibrateCenter()
{
    config().inputCenter = currentInput();
    m_centerValue->setText(threeDecimals(config().inputCenter));
    updateAxisPreview();
}

void AxisSettingsGroup::updateAxisPreview()
{
    const bool steering = m_axis == AxisSettings::Steering;
    const float v = currentInput();
    const float out = config().apply(v, steering);
    const int minimum = steering ? -1000 : 0;
    m_rawBar->setRange(minimum, 1000);
    m_outputBar->setRange(minimum, 1000);
    // A pedal reading of -1..1 is shifted onto 0..1000: -1 gives 0, 0 gives 500 and 0.5 gives 750.
    // Steering is only scaled, so -0.25 gives -250.
    m_rawBar->setValue(int(steering ? v * 1000.0f : (v + 1.0f) / 2.0f * 1000.0f));
    // QProgressBar ignores a value outside its range, so such an output leaves the bar where it
    // was while the label still shows the number.
    m_outputBar->setValue(int(out * 1000.0f));
    m_rawValue->setText(threeDecimals(v));
    m_outputValue->setText(threeDecimals(out));
}

} // namespace rigvane
