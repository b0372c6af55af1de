/*
 * Edits the arm channel settings on a private copy of the configuration. The constructor lays out
 * the controls, connects each one to its field in m_config.arm and ends by loading the default
 * copy. setConfig may be called again later to replace that copy, and it shows the new values
 * without running the handlers. The enable switch greys the other three controls but leaves their
 * values alone.
 */
#include "heli/helicopterelrsdialog.h"

#include "cadrelui/dialogchrome.h"
#include "heli/helidialogstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Zero-based channel numbers: 4 to 15 appear as CH5 to CH16, which leaves the first four channels
// out of the choice.
constexpr int FirstArmChannel = 4;
constexpr int LastArmChannel = 15;
// One range in microseconds serves both boxes, so the 1500 µs threshold lies inside it and either
// box can be set to either side.
constexpr int LowestUs = 900;
constexpr int HighestUs = 2100;

QSpinBox *pulseSpinBox(const QString &name, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // A QSpinBox stops at 99 by default, so without this range a pulse width such as 988 would be
    // clamped.
    spin->setRange(LowestUs, HighestUs);
    spin->setSingleStep(1);
    return spin;
}

} // namespace

HelicopterElrsDialog::HelicopterElrsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("helicopterElrsDialog"));
    setWindowTitle(tr("Arming & Safety"));
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto *hint = new QLabel(tr("Configure the channels your ExpressLRS/CRSF receiver expects. ELRS 3.x "
                               "treats the arm channel as a motor safety switch: it must be above "
                               "1500 µs to run the motor."),
                            this);
    hint->setWordWrap(true);
    hint->setStyleSheet(helistyle::Hint);
    layout->addWidget(hint);

    auto *group = new QGroupBox(tr("Arm Switch"), this);
    auto *grid = new QGridLayout(group);
    grid->setSpacing(8);
    grid->setColumnStretch(1, 1);
    m_enabled = new QCheckBox(tr("Enable arm channel"), group);
    m_enabled->setObjectName(QStringLiteral("armEnabled"));
    grid->addWidget(m_enabled, 0, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Channel"), group), 1, 0);
    m_channel = new QComboBox(group);
    m_channel->setObjectName(QStringLiteral("armChannel"));
    // The zero-based number travels as item data; the text adds one for the reader, so 4 is shown
    // as CH5.
    for (int channel = FirstArmChannel; channel <= LastArmChannel; ++channel)
        m_channel->addItem(tr("CH%1").arg(channel + 1), channel);
    grid->addWidget(m_channel, 1, 1);
    grid->addWidget(new QLabel(tr("Armed value (µs)"), group), 2, 0);
    m_armed = pulseSpinBox(QStringLiteral("armedUs"), group);
    grid->addWidget(m_armed, 2, 1);
    grid->addWidget(new QLabel(tr("Safe value (µs)"), group), 3, 0);
    m_safe = pulseSpinBox(QStringLiteral("safeUs"), group);
    grid->addWidget(m_safe, 3, 1);
    auto *note = new QLabel(tr("Armed must be > 1500 µs (e.g. 2012). Safe ≤ 1500 µs (e.g. 988). "
                               "Arm/disarm from the Transmission card while flying."),
                            group);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 8pt; font-style: italic;").arg(helistyle::Muted));
    grid->addWidget(note, 4, 0, 1, 2);
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->setStyleSheet(helistyle::ButtonBox);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_config.arm.enabled = on;
        showEnabled();
    });
    // Filling the list makes its first row current, so connecting any earlier would store channel
    // 4 over the configured one.
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            [this] { m_config.arm.channel = m_channel->currentData().toInt(); });
    // The rule is told, not enforced: any pair in range is stored as entered.
    connect(m_armed, &QSpinBox::valueChanged, this, [this](int us) { m_config.arm.onUs = us; });
    connect(m_safe, &QSpinBox::valueChanged, this, [this](int us) { m_config.arm.offUs = us; });

    // Brings the controls and their greyed state in line with the default copy, for an opener that
    // does not call setConfig.
    setConfig(m_config);
    cadrel::applyDialogChrome(this, QString());
}

void HelicopterElrsDialog::setConfig(const HelicopterConfig &config)
{
    m_config = config;
    // The four blockers last until the function returns. No handler can write a clamped or
    // substituted value back into the copy, and showEnabled has to be called directly.
    const QSignalBlocker enabledBlocker(m_enabled);
    const QSignalBlocker channelBlocker(m_channel);
    const QSignalBlocker armedBlocker(m_armed);
    const QSignalBlocker safeBlocker(m_safe);
    m_enabled->setChecked(m_config.arm.enabled);
    const int item = m_channel->findData(m_config.arm.channel);
    // A channel that is not listed shows as the first row, while m_config keeps the stored number.
    m_channel->setCurrentIndex(item >= 0 ? item : 0);
    // A stored width beyond the range is clamped in the box only: 2500 reads 2100 and stays 2500
    // in the copy until the box is changed.
    m_armed->setValue(m_config.arm.onUs);
    m_safe->setValue(m_config.arm.offUs);
    showEnabled();
}

// Works from the copy, not the check box, so it serves both the toggled handler and setConfig.
// Switching off and on again brings back the same channel and widths.
void HelicopterElrsDialog::showEnabled()
{
    const bool on = m_config.arm.enabled;
    m_channel->setEnabled(on);
    m_armed->setEnabled(on);
    m_safe->setEnabled(on);
}

} // namespace rigvane
