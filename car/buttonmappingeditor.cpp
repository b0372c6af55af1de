/*
 * Builds the form for one button mapping and converts between its fields and a ButtonMapping. The
 * spin boxes hold numbers in the unit currently shown, and every read or write of a stored value
 * goes through storedValue() or showValue(), which convert with m_crsfUnits. That flag must
 * therefore match what the boxes contain at all times except inside applyUnits(), which carries
 * the values across a unit change. The selected mode decides which rows are visible, what they are
 * called and which checks apply. The chosen unit is kept in QSettings and restored on
 * construction.
 */
#include "car/buttonmappingeditor.h"

#include "cadrelui/store/settingssync.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/theme/theme.h"
#include "car/buttonvalueunits.h"
#include "profiles/buttonmapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

namespace rigvane {

namespace {

// Read in the constructor and written in applyUnits(); both must use the same key or the chosen
// unit is forgotten between runs.
const QString kUnitsKey = QStringLiteral("buttonConfig/crsfUnits");

// A QLabel detects rich text by default. Fixing the format to plain text shows a translation with
// markup characters literally.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The range has to be set before the value: a new QSpinBox allows 0..99, so a start value of 100
// set first would be cut to 99.
QSpinBox *spinBox(int minimum, int maximum, int value, const QString &suffix, const char *name,
                  QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// Shared by the row visibility and the validation, so the limits are checked in just those modes
// that show them. It takes an int because that is how the mode list stores its data.
bool isHoldMode(int mode)
{
    return mode == int(ButtonMode::HoldToRaise) || mode == int(ButtonMode::HoldToLower);
}

} // namespace

ButtonMappingEditor::ButtonMappingEditor(QWidget *parent)
    : QGroupBox(tr("Button Configuration"), parent)
{
    auto *grid = new QGridLayout(this);
    grid->setSpacing(8);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("actionName"));
    m_name->setPlaceholderText(tr("e.g., Shift Up, Horn, Lights..."));
    grid->addWidget(plainLabel(tr("Action Name:"), this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);

    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("outputChannel"));
    // The item data is the zero-based channel and the text counts from 1: the loop offers CH3 to
    // CH12 as 2..11. Code reads the data, not the row, since row 0 is channel 2.
    for (int channel = 2; channel <= 11; ++channel)
        m_channel->addItem(QStringLiteral("CH%1").arg(channel + 1), channel);
    grid->addWidget(plainLabel(tr("Output Channel:"), this), 1, 0);
    grid->addWidget(m_channel, 1, 1, 1, 2);

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("buttonMode"));
    // The enum value travels as item data, and both mapping() and load() go through it, so items
    // can be reordered without changing what is stored.
    m_mode->addItem(tr("Press — send value while held"), int(ButtonMode::Press));
    m_mode->addItem(tr("Press to toggle — switches and stays"), int(ButtonMode::PressToToggle));
    m_mode->addItem(tr("Switch position — press to set value (multi-position)"),
                    int(ButtonMode::SwitchPosition));
    m_mode->addItem(tr("Hold to raise value (e.g. throttle up)"), int(ButtonMode::HoldToRaise));
    m_mode->addItem(tr("Hold to lower value (e.g. throttle down)"), int(ButtonMode::HoldToLower));
    grid->addWidget(plainLabel(tr("What does this button do?"), this), 2, 0);
    grid->addWidget(m_mode, 2, 1, 1, 2);

    m_help = plainLabel(QString(), this);
    m_help->setObjectName(QStringLiteral("modeHelp"));
    m_help->setWordWrap(true);
    m_help->setStyleSheet(
        QStringLiteral("color: #8A94A3; font-style: italic; padding: 0 4px 4px 4px;"));
    grid->addWidget(m_help, 3, 0, 1, 3);

    m_units = new QComboBox(this);
    m_units->setObjectName(QStringLiteral("valueUnits"));
    m_units->addItem(tr("Percent (0-100 %)"), false);
    m_units->addItem(tr("CRSF units (0-2047)"), true);
    m_units->setToolTip(tr("CRSF units are the exact channel values sent over the air:\n"
                           "0 = minimum, 2047 = maximum, 992 = CRSF-standard center (1500 µs).\n"
                           "Use this if you know the exact value your receiver expects."));
    grid->addWidget(plainLabel(tr("Values in:"), this), 4, 0);
    grid->addWidget(m_units, 4, 1, 1, 2);

    m_valueLabel = plainLabel(QString(), this);
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    // The boxes are created with percent ranges and suffixes because m_crsfUnits starts as false.
    // A remembered CRSF choice converts them at the end of the constructor.
    m_value = spinBox(0, 100, 100, tr(" %  (0 = off, 100 = on)"), "outputValue", this);
    grid->addWidget(m_valueLabel, 5, 0);
    grid->addWidget(m_value, 5, 1, 1, 2);

    m_speedLabel = plainLabel(tr("Speed:"), this);
    m_speed = spinBox(1, 500, 50, tr(" %/s  (50 = full sweep in 2s)"), "rate", this);
    m_speed->setToolTip(tr("How fast the value changes while the button is held.\n"
                           "Higher = moves faster. 50%/s = full range in 2 seconds."));
    grid->addWidget(m_speedLabel, 6, 0);
    grid->addWidget(m_speed, 6, 1, 1, 2);

    m_minLabel = plainLabel(tr("Lowest value:"), this);
    m_min = spinBox(0, 100, 0, tr(" %"), "minValue", this);
    m_min->setToolTip(tr("The value won't go below this when decreasing."));
    grid->addWidget(m_minLabel, 7, 0);
    grid->addWidget(m_min, 7, 1, 1, 2);

    m_maxLabel = plainLabel(tr("Highest value:"), this);
    m_max = spinBox(0, 100, 100, tr(" %"), "maxValue", this);
    m_max->setToolTip(tr("The value won't go above this when increasing."));
    grid->addWidget(m_maxLabel, 8, 0);
    grid->addWidget(m_max, 8, 1, 1, 2);

    m_startLabel = plainLabel(QString(), this);
    m_startLabel->setObjectName(QStringLiteral("startLabel"));
    m_start = spinBox(0, 100, 50, tr(" %  (0 = bottom, 50 = middle, 100 = top)"), "startValue",
                      this);
    m_start->setToolTip(
        tr("Where the value sits when you start transmission, before you press any button."));
    grid->addWidget(m_startLabel, 9, 0);
    grid->addWidget(m_start, 9, 1, 1, 2);

    m_pitLimiter = new QCheckBox(tr("Activate Pit Limiter when pressed"), this);
    m_pitLimiter->setObjectName(QStringLiteral("pitLimiter"));
    m_pitLimiter->setStyleSheet(QStringLiteral(
        "QCheckBox { color: #0F1720; } QCheckBox::indicator { width: 16px; height: 16px; }"));
    grid->addWidget(m_pitLimiter, 10, 0, 1, 3);

    m_addButton = cadrel::makeButton(tr("Add Mapping"), false, this);
    m_addButton->setObjectName(QStringLiteral("addMapping"));
    cadrel::setStyleProperty(m_addButton, "danger", false);
    cadrel::setStyleProperty(m_addButton, "primary", true);
    // Starts disabled, and nothing in this class enables it; addButton() exposes it so the owner
    // can do that.
    m_addButton->setEnabled(false);
    grid->addWidget(m_addButton, 11, 0, 1, 3);

    connect(m_mode, &QComboBox::currentIndexChanged, this, &ButtonMappingEditor::updateModeFields);
    // Selecting the first item happened before the connection was made, so the initial texts and
    // visibility need this direct call. The labels and boxes it touches must already exist.
    updateModeFields();

    // The unit last chosen, applied before the unit list reacts to changes.
    if (QSettings().value(kUnitsKey, false).toBool()) {
        m_units->setCurrentIndex(m_units->findData(true));
        // Called by hand because the unit list is not connected yet. The unitsChanged sent from
        // here has no outside listener during construction, so an owner gets the initial unit from
        // crsfUnits().
        applyUnits();
    }
    connect(m_units, &QComboBox::currentIndexChanged, this, &ButtonMappingEditor::applyUnits);
}

// Converts with the current m_crsfUnits: a box showing 50 gives 1024 in percent mode ((50 * 2047 +
// 50) / 100) and 50 in CRSF mode.
int ButtonMappingEditor::storedValue(const QSpinBox *box) const
{
    return ButtonValueUnits::fromShown(box->value(), m_crsfUnits);
}

// The box clamps to its range, so a stored 3000 shows as 2047 in CRSF mode; in percent it converts
// to 147 and shows as 100. Set the range for the unit before calling this.
void ButtonMappingEditor::showValue(QSpinBox *box, int value)
{
    box->setValue(ButtonValueUnits::toShown(value, m_crsfUnits));
}

// Switches the unit while keeping what the fields mean. The order matters: read in the old unit,
// flip the flag, change the ranges, then write in the new unit.
void ButtonMappingEditor::applyUnits()
{
    // Taken before the flag and ranges change. Otherwise 50 percent would be read as 50 CRSF
    // units, and on the way back to percent a box showing 1024 would be cut to 100 by the new
    // range.
    const int value = storedValue(m_value);
    const int speed = storedValue(m_speed);
    const int minimum = storedValue(m_min);
    const int maximum = storedValue(m_max);
    const int start = storedValue(m_start);

    m_crsfUnits = m_units->currentData().toBool();

    const int top = m_crsfUnits ? ButtonValueUnits::CrsfMax : 100;
    m_value->setRange(0, top);
    m_min->setRange(0, top);
    m_max->setRange(0, top);
    m_start->setRange(0, top);
    // The speed never drops below 1, since a rate of 0 would not move the value. Its top is 500
    // percent per second, which is 10235 CRSF units per second.
    m_speed->setRange(1, m_crsfUnits ? ButtonValueUnits::percentToCrsf(500) : 500);

    if (m_crsfUnits) {
        m_value->setSuffix(tr("  (0 = off, 2047 = on)"));
        m_speed->setSuffix(tr(" /s  (1024 = full sweep in 2s)"));
        m_speed->setToolTip(tr("How fast the value changes while the button is held, in CRSF "
                               "units per second.\nHigher = moves faster. 1024/s = full range "
                               "in 2 seconds."));
        m_min->setSuffix(QString());
        m_max->setSuffix(QString());
    } else {
        m_value->setSuffix(tr(" %  (0 = off, 100 = on)"));
        m_speed->setSuffix(tr(" %/s  (50 = full sweep in 2s)"));
        m_speed->setToolTip(tr("How fast the value changes while the button is held.\n"
                               "Higher = moves faster. 50%/s = full range in 2 seconds."));
        m_min->setSuffix(tr(" %"));
        m_max->setSuffix(tr(" %"));
    }

    // Whole percents survive a trip to CRSF and back: 50 becomes 1024, then (102400 + 1023) / 2047
    // is 50 again. The other way rounds to the nearest percent, so 1000 becomes 49, which is
    // stored as 1003.
    showValue(m_value, value);
    showValue(m_speed, speed);
    showValue(m_min, minimum);
    showValue(m_max, maximum);
    showValue(m_start, start);

    rigvane::storeSetting(kUnitsKey, m_crsfUnits);
    // The start box's suffix depends on both mode and unit, so it is set there and not in the
    // branches above.
    updateModeFields();
    // Sent last, when the flag, ranges and values already agree, so a listener may read the editor
    // back at once.
    emit unitsChanged(m_crsfUnits);
}

// Depends on the mode and the unit, so it has to run after either changes. It alters texts and
// visibility but no values: a hidden box keeps its number, which reappears when its mode is chosen
// again.
void ButtonMappingEditor::updateModeFields()
{
    const int mode = m_mode->currentData().toInt();
    const bool hold = isHoldMode(mode);
    m_valueLabel->setVisible(!hold);
    m_value->setVisible(!hold);
    for (QWidget *w : {static_cast<QWidget *>(m_speedLabel), static_cast<QWidget *>(m_speed),
                       static_cast<QWidget *>(m_minLabel), static_cast<QWidget *>(m_min),
                       static_cast<QWidget *>(m_maxLabel), static_cast<QWidget *>(m_max)})
        w->setVisible(hold);

    const QString onOff = m_crsfUnits ? tr("  (0 = off, 2047 = on)") : tr(" %  (0 = off, 100 = on)");
    const QString level = m_crsfUnits ? tr("  (0 = bottom, 1024 = middle, 2047 = top)")
                                      : tr(" %  (0 = bottom, 50 = middle, 100 = top)");
    const QString plain = m_crsfUnits ? QString() : tr(" %");

    // The start row is visible in every mode but means something different in each, hence its own
    // label and suffix. The hold modes leave the value label alone because that row is hidden.
    switch (ButtonMode(mode)) {
    case ButtonMode::Press:
        m_valueLabel->setText(tr("Value when pressed:"));
        m_startLabel->setText(tr("Value when released:"));
        m_start->setSuffix(onOff);
        m_help->setText(tr("Sends the \"pressed\" value while the button is held, then returns "
                           "to the \"released\" value on release. Good for: horn, lights, pit "
                           "limiter."));
        break;
    case ButtonMode::HoldToRaise:
        m_startLabel->setText(tr("Starts at:"));
        m_start->setSuffix(level);
        m_help->setText(tr("Hold to slowly raise the value. Release to hold it at the current "
                           "position. Good for: motor speed up, gimbal up/right, camera zoom "
                           "in."));
        break;
    case ButtonMode::HoldToLower:
        m_startLabel->setText(tr("Starts at:"));
        m_start->setSuffix(level);
        m_help->setText(tr("Hold to slowly lower the value. Release to hold it at the current "
                           "position. Good for: motor speed down, gimbal down/left, camera zoom "
                           "out."));
        break;
    case ButtonMode::PressToToggle:
        m_valueLabel->setText(tr("Value when ON:"));
        m_startLabel->setText(tr("Value when OFF:"));
        m_start->setSuffix(onOff);
        m_help->setText(tr("First press switches to the ON value and stays. Next press switches "
                           "back to OFF. Good for: light on/off, landing gear, arming, mode "
                           "select."));
        break;
    case ButtonMode::SwitchPosition:
        m_valueLabel->setText(tr("This position's value:"));
        m_startLabel->setText(tr("Default value (before any press):"));
        m_start->setSuffix(plain);
        m_help->setText(tr("Press to set the channel to this position's value and hold it. Map "
                           "several buttons to the SAME channel with different values to make a "
                           "multi-position switch (e.g. motor Off / Idle-up 1 / Idle-up 2). Good "
                           "for: motor RPM, flight modes."));
        break;
    }
}

// Compares the numbers as shown, without converting. Percent to CRSF keeps their order, so limits
// that pass here are also in order once stored.
QString ButtonMappingEditor::validationError() const
{
    if (m_name->text().trimmed().isEmpty())
        return tr("Please enter an action name.");
    if (isHoldMode(m_mode->currentData().toInt())) {
        if (m_min->value() >= m_max->value())
            return tr("Min must be less than Max.");
        // Both ends are allowed: with limits 40 and 60, a start of 40 or 60 passes and 39 does
        // not.
        if (m_start->value() < m_min->value() || m_start->value() > m_max->value())
            return tr("Start must be between Min and Max.");
    }
    return QString();
}

// Does no validation itself, so call validationError() first. Fields hidden by the mode are copied
// too, which keeps their values in the mapping.
ButtonMapping ButtonMappingEditor::mapping(const QList<ButtonCode> &inputs) const
{
    ButtonMapping m;
    m.name = m_name->text().trimmed();
    // Inputs 3, 7, 130 give buttonIndex 3 and extraButtons 7, 130. With an empty list both keep
    // the defaults of ButtonMapping.
    if (!inputs.isEmpty()) {
        m.buttonIndex = inputs.first();
        m.extraButtons = inputs.mid(1);
    }
    m.channel = m_channel->currentData().toInt();
    m.mode = ButtonMode(m_mode->currentData().toInt());
    m.outputValue = storedValue(m_value);
    m.rateUnitsPerSec = storedValue(m_speed);
    m.minValue = storedValue(m_min);
    m.maxValue = storedValue(m_max);
    m.startValue = storedValue(m_start);
    m.activatesPitLimiter = m_pitLimiter->isChecked();
    return m;
}

// The inputs are not form fields, so buttonIndex and extraButtons are not taken over here; the
// caller must keep them and pass them to mapping(). The unit stays as chosen and the values are
// converted to it.
void ButtonMappingEditor::load(const ButtonMapping &mapping)
{
    m_name->setText(mapping.name);
    const int channel = m_channel->findData(mapping.channel);
    if (channel >= 0)
        m_channel->setCurrentIndex(channel);
    const int mode = m_mode->findData(int(mapping.mode));
    if (mode >= 0)
        m_mode->setCurrentIndex(mode);
    showValue(m_value, mapping.outputValue);
    showValue(m_speed, mapping.rateUnitsPerSec);
    showValue(m_min, mapping.minValue);
    showValue(m_max, mapping.maxValue);
    showValue(m_start, mapping.startValue);
    m_pitLimiter->setChecked(mapping.activatesPitLimiter);
    // The mode list signals only a real change of row, so this covers a mapping whose mode was
    // already selected.
    updateModeFields();
}

void ButtonMappingEditor::clearForNext()
{
    // With the name empty, validationError() rejects the form until a new one is typed.
    m_name->clear();
    m_pitLimiter->setChecked(false);
}

} // namespace rigvane
