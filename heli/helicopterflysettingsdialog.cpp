/*
 * Edits the collective range, stick expo, dual rates and start safety on a private copy of the
 * configuration. The constructor builds the four groups from slider rows, connects the controls to
 * their fields and finally loads the default copy. A slider handler stores the value and rewrites
 * the number beside it. setConfig blocks those signals, so it sets sliders, numbers and greyed
 * states itself. Range and expo are kept as fractions, dual rates as whole percents and the ramp
 * as whole seconds.
 */
#include "heli/helicopterflysettingsdialog.h"

#include "cadrelui/dialogchrome.h"
#include "car/contentscrollarea.h"
#include "cadrelui/theme/fonts.h"
#include "heli/helidialoglabels.h"
#include "heli/helidialogstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

using helistyle::hintLabel;

using Config = HelicopterConfig;

// Right-aligned beside its slider, wide enough for "100%".
QLabel *valueLabel(const QString &text, const QString &name, QWidget *parent)
{
    // The qualifier is needed: a plain valueLabel would find this function again and recurse
    // without end.
    QLabel *label = helistyle::valueLabel(text, name, parent);
    label->setMinimumWidth(44);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Shared three-column form of name, slider and number; the slider column takes the spare width.
// The grid is installed on the group at once, which addSliderRow relies on to find its parent.
QGridLayout *groupGrid(QGroupBox *group)
{
    auto *grid = new QGridLayout(group);
    grid->setSpacing(8);
    grid->setColumnStretch(1, 1);
    return grid;
}

QString percent(int value)
{
    return QStringLiteral("%1%").arg(value);
}

// Rounds to the nearest whole percent instead of cutting off, so 0.348 gives 35 and a product that
// lands just under a whole number does not lose one.
int hundredths(float fraction)
{
    return int(std::lround(fraction * 100.0f));
}

} // namespace

HelicopterFlySettingsDialog::HelicopterFlySettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("helicopterFlySettingsDialog"));
    setWindowTitle(tr("Fly Settings"));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // The groups scroll on a short screen; the buttons stay in view.
    auto *content = new QWidget;
    auto *groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(12);
    auto *collective = new QGroupBox(tr("Collective Range"), this);
    QGridLayout *grid = groupGrid(collective);
    grid->addWidget(hintLabel(tr("Idle is the lowest collective sent; Max caps the top of the range."),
                              collective), 0, 0, 1, 3);
    // The two ranges meet at 50, so the sliders cannot put idle above max; at the closest both
    // stand at 50%.
    m_idle = addSliderRow(grid, 1, tr("Idle"), 0, 50, "idle");
    m_max = addSliderRow(grid, 2, tr("Max"), 50, 100, "max");
    groups->addWidget(collective);

    auto *expo = new QGroupBox(tr("Stick Expo"), this);
    grid = groupGrid(expo);
    grid->addWidget(hintLabel(tr("Softer response near center for finer control; full at the ends. "
                                 "Typical: Aileron/Elevator 20–35%, Rudder 10–25%."),
                              expo), 0, 0, 1, 3);
    // The order roll, pitch, rudder must match expoAxes here and in setConfig, which pair these
    // rows with calibration entries by index.
    m_expo[0] = addSliderRow(grid, 1, tr("Aileron (Roll)"), 0, 100, "expoRoll");
    m_expo[1] = addSliderRow(grid, 2, tr("Elevator (Pitch)"), 0, 100, "expoPitch");
    m_expo[2] = addSliderRow(grid, 3, tr("Rudder (Yaw)"), 0, 100, "expoRudder");
    groups->addWidget(expo);

    auto *rates = new QGroupBox(tr("Dual Rates"), this);
    grid = groupGrid(rates);
    m_dualRates = new QCheckBox(tr("Enable dual rates (cap cyclic + rudder authority)"), rates);
    m_dualRates->setObjectName(QStringLiteral("dualRates"));
    grid->addWidget(m_dualRates, 0, 0, 1, 3);
    grid->addWidget(hintLabel(tr("Same stick, less or more aggressive. Switch live on Live Control."), rates),
                    1, 0, 1, 3);
    // The sliders start at 10, so a rate cannot be turned down to zero here. The row order must
    // match the two ratePcts lists.
    m_rates[0] = addSliderRow(grid, 2, tr("Beginner"), 10, 100, "beginner");
    m_rates[1] = addSliderRow(grid, 3, tr("Sport"), 10, 100, "sport");
    m_rates[2] = addSliderRow(grid, 4, tr("3D"), 10, 100, "threeD");
    auto *modeLabel = new QLabel(tr("Default mode"), rates);
    modeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(helistyle::Text));
    grid->addWidget(modeLabel, 5, 0);
    m_mode = new QComboBox(rates);
    m_mode->setObjectName(QStringLiteral("mode"));
    // The row number is itself the stored mode: 0 for Beginner, 1 for Sport and 2 for 3D.
    // Reordering these names would change what saved configurations mean.
    m_mode->addItems({tr("Beginner"), tr("Sport"), tr("3D")});
    m_mode->setStyleSheet(QStringLiteral("QComboBox{background:%1;color:%2;border:1px solid %3;"
                                         "border-radius:6px;padding:4px 8px;}")
                              .arg(helistyle::Inset, helistyle::Text, helistyle::Line));
    grid->addWidget(m_mode, 5, 1, 1, 2);
    groups->addWidget(rates);

    auto *safety = new QGroupBox(tr("Throttle Safety"), this);
    auto *safetyLayout = new QVBoxLayout(safety);
    safetyLayout->setSpacing(8);
    m_armAtIdle = new QCheckBox(tr("Arm at idle — refuse to start unless the collective is down"), safety);
    m_armAtIdle->setObjectName(QStringLiteral("armAtIdle"));
    m_softStart = new QCheckBox(tr("Soft start — ramp the collective up gradually on start"), safety);
    m_softStart->setObjectName(QStringLiteral("softStart"));
    safetyLayout->addWidget(m_armAtIdle);
    safetyLayout->addWidget(m_softStart);
    auto *rampRow = new QHBoxLayout;
    auto *rampName = new QLabel(tr("Ramp duration"), safety);
    rampName->setStyleSheet(QStringLiteral("color: %1;").arg(helistyle::Text));
    m_ramp.slider = new QSlider(Qt::Horizontal, safety);
    m_ramp.slider->setObjectName(QStringLiteral("ramp"));
    m_ramp.slider->setRange(1, 10);
    // The 3 is a filler text; setConfig replaces it with the stored duration at the end of
    // construction.
    m_ramp.value = valueLabel(tr("%1 s").arg(3), QStringLiteral("rampValue"), safety);
    rampRow->addWidget(rampName);
    rampRow->addWidget(m_ramp.slider, 1);
    rampRow->addWidget(m_ramp.value);
    safetyLayout->addLayout(rampRow);
    groups->addWidget(safety);

    layout->addWidget(new ContentScrollArea(content, this), 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->setStyleSheet(helistyle::ButtonBox);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Each control writes its own field of the copy, and only once the user moves it.
    AxisConfig *const calibration = m_config.calibration.data();
    // The handlers hold on to this pointer for the life of the dialog, so the calibration storage
    // must stay in place when setConfig assigns a new configuration to m_config. A container that
    // reallocates would leave them writing to freed memory.
    connect(m_idle.slider, &QSlider::valueChanged, this, [this, calibration](int v) {
        // Percent to fraction: 20 on the slider is stored as 0.2.
        calibration[Config::Collective].minOutput = float(v) / 100.0f;
        m_idle.value->setText(percent(v));
    });
    connect(m_max.slider, &QSlider::valueChanged, this, [this, calibration](int v) {
        calibration[Config::Collective].maxOutput = float(v) / 100.0f;
        m_max.value->setText(percent(v));
    });
    const int expoAxes[] = {Config::Roll, Config::Pitch, Config::Rudder};
    for (std::size_t i = 0; i < m_expo.size(); ++i) {
        const int axis = expoAxes[i];
        // Both indexes are captured by value because the loop variables are gone when the signal
        // arrives. They differ in use: axis selects the calibration entry, i the slider row.
        connect(m_expo[i].slider, &QSlider::valueChanged, this, [this, calibration, axis, i](int v) {
            calibration[axis].expo = float(v) / 100.0f;
            m_expo[i].value->setText(percent(v));
        });
    }
    // Points into m_config, so the handlers below reach their fields by address; these are
    // integers in percent and need no division.
    int *const ratePcts[] = {&m_config.dualRates.beginnerPct, &m_config.dualRates.sportPct,
                             &m_config.dualRates.threeDPct};
    for (std::size_t i = 0; i < m_rates.size(); ++i) {
        int *field = ratePcts[i];
        connect(m_rates[i].slider, &QSlider::valueChanged, this, [this, field, i](int v) {
            *field = v;
            m_rates[i].value->setText(percent(v));
        });
    }
    // Connected after the three items were added, so that filling the list does not store mode 0.
    connect(m_mode, &QComboBox::currentIndexChanged, this,
            [this](int row) { m_config.dualRates.activeMode = row; });
    connect(m_dualRates, &QCheckBox::toggled, this, [this](bool on) {
        m_config.dualRates.enabled = on;
        showRates();
    });
    connect(m_armAtIdle, &QCheckBox::toggled, this, [this](bool on) { m_config.armAtIdle = on; });
    // The ramp only applies to a soft start, so its slider follows this switch; the duration is
    // kept while it is off.
    connect(m_softStart, &QCheckBox::toggled, this, [this](bool on) {
        m_config.softStart = on;
        m_ramp.slider->setEnabled(on);
    });
    connect(m_ramp.slider, &QSlider::valueChanged, this, [this](int v) {
        m_config.softStartSec = v;
        m_ramp.value->setText(tr("%1 s").arg(v));
    });

    // Comes after the connections, yet does not trigger them, as setConfig blocks each control it
    // sets.
    setConfig(m_config);
    cadrel::applyDialogChrome(this, QString());
}

HelicopterFlySettingsDialog::SliderRow HelicopterFlySettingsDialog::addSliderRow(
    QGridLayout *grid, int row, const QString &name, int low, int high, const char *objectName)
{
    // The grid must already be installed on its group, as groupGrid does; otherwise this is null
    // and the new widgets start without a parent.
    QWidget *parent = grid->parentWidget();
    auto *label = new QLabel(name, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(helistyle::Text));
    SliderRow result;
    result.slider = new QSlider(Qt::Horizontal, parent);
    result.slider->setObjectName(QLatin1String(objectName));
    result.slider->setRange(low, high);
    // The number label is named after its slider: "idle" gives "idleValue". Its text stays at 0%
    // until setConfig shows the stored value.
    result.value = valueLabel(QStringLiteral("0%"), QLatin1String(objectName) + QStringLiteral("Value"),
                              parent);
    grid->addWidget(label, row, 0);
    grid->addWidget(result.slider, row, 1);
    grid->addWidget(result.value, row, 2);
    return result;
}

// Replaces the copy and shows it. May be called any number of times, and leaves m_config equal to
// the argument even where a control cannot display a value.
void HelicopterFlySettingsDialog::setConfig(const HelicopterConfig &config)
{
    m_config = config;
    // Sliders clamp what they cannot show; the labels and the copy keep the stored numbers
    // until the user moves a control.
    const auto show = [](SliderRow &row, int value, const QString &text) {
        // With the signal blocked the handler does not write the label, so it is written here from
        // the unclamped number. An idle of 0.6 puts the slider at its limit of 50, the label at
        // 60% and leaves 0.6 in the copy.
        const QSignalBlocker blocker(row.slider);
        row.slider->setValue(value);
        row.value->setText(text);
    };
    const AxisConfig &collective = m_config.calibration[Config::Collective];
    show(m_idle, hundredths(collective.minOutput), percent(hundredths(collective.minOutput)));
    show(m_max, hundredths(collective.maxOutput), percent(hundredths(collective.maxOutput)));
    // Same order as the rows built in the constructor; changing one list alone would show one
    // axis's expo on another's slider.
    const int expoAxes[] = {Config::Roll, Config::Pitch, Config::Rudder};
    for (std::size_t i = 0; i < m_expo.size(); ++i) {
        const int expo = hundredths(m_config.calibration[std::size_t(expoAxes[i])].expo);
        show(m_expo[i], expo, percent(expo));
    }

    const HeliDualRates &rates = m_config.dualRates;
    {
        const QSignalBlocker blocker(m_dualRates);
        m_dualRates->setChecked(rates.enabled);
    }
    const int ratePcts[] = {rates.beginnerPct, rates.sportPct, rates.threeDPct};
    for (std::size_t i = 0; i < m_rates.size(); ++i)
        show(m_rates[i], ratePcts[i], percent(ratePcts[i]));
    {
        const QSignalBlocker blocker(m_mode);
        // A mode outside 0 to 2 has no row, so the nearest one is shown: 7 selects 3D. The copy
        // keeps 7 unless the user picks another row.
        m_mode->setCurrentIndex(std::clamp(rates.activeMode, 0, 2));
    }
    // The toggled handler of the dual-rate switch was held back, so the greying is done here.
    showRates();

    {
        const QSignalBlocker blocker(m_armAtIdle);
        m_armAtIdle->setChecked(m_config.armAtIdle);
    }
    {
        const QSignalBlocker blocker(m_softStart);
        m_softStart->setChecked(m_config.softStart);
    }
    show(m_ramp, m_config.softStartSec, tr("%1 s").arg(m_config.softStartSec));
    // Repeats what the blocked soft-start handler would have done.
    m_ramp.slider->setEnabled(m_config.softStart);
}

void HelicopterFlySettingsDialog::showRates()
{
    // Off keeps the rates: the controls are only greyed, their values stay in the copy.
    for (SliderRow &row : m_rates)
        row.slider->setEnabled(m_config.dualRates.enabled);
    m_mode->setEnabled(m_config.dualRates.enabled);
}

} // namespace rigvane
