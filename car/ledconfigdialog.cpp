/*
 * Edits a working copy of the LED strip settings, m_config, and sends it to the receiver on
 * request. A user action fires a handler that writes into m_config and then redraws what depends
 * on it; setConfig goes the other way and fills the controls from given settings. One colour wheel
 * serves all three modes, so the current mode decides whether a picked colour goes to the global
 * colour, the selected LED or the selected zone. Save only accepts the dialog, while Apply to
 * Receiver hands the copy to the controller at once and learns the result later through a signal.
 */
#include "car/ledconfigdialog.h"

#include "car/colorwheelwidget.h"
#include "car/contentscrollarea.h"
#include "cadrelui/components/components.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "core/ledconfigpush.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "cadrelui/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const char kValueStyle[] = "color: #0F1720; font-weight: bold;";
const char kHintStyle[] = "color: #5B6675; font-size: 9pt;";

QString swatchStyle(const QColor &c)
{
    return QStringLiteral("background: rgb(%1, %2, %3); border: 2px solid #E6EAF0; "
                          "border-radius: 6px;")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

// The three-argument QColor constructor leaves alpha at 255, so the result is opaque.
QColor toQColor(const RgbColor &c)
{
    return QColor(c.r, c.g, c.b);
}

// QColor reports each channel as 0-255, so the casts to quint8 lose nothing. Alpha has no place in
// RgbColor and is dropped.
RgbColor toRgb(const QColor &c)
{
    RgbColor rgb;
    rgb.r = quint8(c.red());
    rgb.g = quint8(c.green());
    rgb.b = quint8(c.blue());
    return rgb;
}

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    cadrel::MessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // The push messages come from the controller: always shown as plain text.
    box.exec();
}

} // namespace

// A null controller is accepted: the form can still be edited, no push result is connected, and
// onTriggerConfig returns without doing anything.
LedConfigDialog::LedConfigDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setWindowTitle(tr("Configure LED Strip"));
    setMinimumSize(420, 650);
    // For the dialog's whole life, so a push started elsewhere also ends here.
    if (m_controller) {
        connect(m_controller->ledConfigPush(), &LedConfigPush::finished, this,
                &LedConfigDialog::onLedPushFinished);
    }
    // Has to run in the constructor, because setConfig and onLedPushFinished use the widgets
    // created there without checking them for null.
    buildUi();
    cadrel::applyDialogChrome(this, QString());
}

void LedConfigDialog::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(12);
    // Everything above Cancel and Save scrolls when the screen is shorter than the form.
    auto *body = new QWidget;
    // The groups below are created with the dialog as parent, but Qt moves them under body once
    // its layout takes them, and this is what makes them scroll with it.
    auto *main = new QVBoxLayout(body);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(12);

    // Header
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    header->setSpacing(8);
    auto *title = new QLabel(tr("LED Strip Configuration"), this);
    title->setStyleSheet(QStringLiteral("color: #0F1720; font-weight: bold; font-size: 10pt;"));
    auto *info = new QPushButton(QStringLiteral("?"), this);
    info->setObjectName(QStringLiteral("ledInfoButton"));
    info->setFixedSize(20, 20);
    info->setToolTip(tr("About LED Strip Control"));
    info->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #5B6675; font-weight: bold; "
        "font-size: 10pt; border: 1px solid #E6EAF0; border-radius: 10px; padding: 0; }"
        "QPushButton:hover { background: #E6EAF0; color: #0F1720; }"));
    connect(info, &QPushButton::clicked, this, &LedConfigDialog::onInfoClicked);
    header->addWidget(title);
    header->addWidget(info);
    header->addStretch();
    main->addLayout(header);

    // Basic settings
    auto *basic = new QGroupBox(tr("Basic Settings"), this);
    auto *grid = new QGridLayout(basic);
    grid->setSpacing(8);
    grid->addWidget(new QLabel(tr("LED Count:"), basic), 0, 0);
    m_ledCountSpin = new QSpinBox(basic);
    m_ledCountSpin->setObjectName(QStringLiteral("ledCountSpin"));
    // The lower limit of 1 matters to onLedCountChanged, which selects value - 1 when the
    // selection falls off the end: with at least one LED that index cannot go below 0.
    m_ledCountSpin->setRange(1, 300);
    m_ledCountSpin->setValue(8);
    grid->addWidget(m_ledCountSpin, 0, 1);

    m_powerCheck = new QCheckBox(tr("Power ON"), basic);
    m_powerCheck->setChecked(true);
    grid->addWidget(m_powerCheck, 1, 0, 1, 2);

    grid->addWidget(new QLabel(tr("Brightness:"), basic), 2, 0);
    m_brightnessLabel = new QLabel(QStringLiteral("99%"), basic);
    m_brightnessLabel->setObjectName(QStringLiteral("brightnessLabel"));
    m_brightnessLabel->setStyleSheet(QLatin1String(kValueStyle));
    grid->addWidget(m_brightnessLabel, 2, 1);
    m_brightnessSlider = new QSlider(Qt::Horizontal, basic);
    m_brightnessSlider->setObjectName(QStringLiteral("brightnessSlider"));
    m_brightnessSlider->setRange(0, 99);
    m_brightnessSlider->setValue(99);
    grid->addWidget(m_brightnessSlider, 3, 0, 1, 2);

    grid->addWidget(new QLabel(tr("Active LEDs:"), basic), 4, 0);
    m_activeLabel = new QLabel(QStringLiteral("100%"), basic);
    m_activeLabel->setObjectName(QStringLiteral("activeLabel"));
    m_activeLabel->setStyleSheet(QLatin1String(kValueStyle));
    grid->addWidget(m_activeLabel, 4, 1);
    m_activeSlider = new QSlider(Qt::Horizontal, basic);
    m_activeSlider->setObjectName(QStringLiteral("activeSlider"));
    m_activeSlider->setRange(0, 100);
    m_activeSlider->setValue(100);
    grid->addWidget(m_activeSlider, 5, 0, 1, 2);

    grid->addWidget(new QLabel(tr("Mode:"), basic), 6, 0);
    m_modeCombo = new QComboBox(basic);
    m_modeCombo->setObjectName(QStringLiteral("modeCombo"));
    // The order of these items is a contract: onModeChanged and setConfig translate by position (0
    // global, 1 per LED, 2 range) and do not read the data strings. Inserting or moving an item
    // means changing both of them.
    m_modeCombo->addItem(tr("Global (All LEDs same color)"), QStringLiteral("global"));
    m_modeCombo->addItem(tr("Per-LED (Individual colors)"), QStringLiteral("per_led"));
    m_modeCombo->addItem(tr("Range (Percentage zones)"), QStringLiteral("range"));
    grid->addWidget(m_modeCombo, 6, 1);

    grid->addWidget(new QLabel(tr("Power Button:"), basic), 7, 0);
    m_powerButtonCombo = new QComboBox(basic);
    m_powerButtonCombo->setObjectName(QStringLiteral("powerButtonCombo"));
    // The item data is the button index that gets stored, with -1 for none. It runs one behind the
    // item position, so "Button 0" is item 1 and "Button 31" is item 32; read the data, not the
    // position.
    m_powerButtonCombo->addItem(tr("None"), -1);
    for (int i = 0; i < 32; ++i)
        m_powerButtonCombo->addItem(tr("Button %1").arg(i), i);
    grid->addWidget(m_powerButtonCombo, 7, 1);
    main->addWidget(basic);

    // Colour
    auto *colorGroup = new QGroupBox(tr("Color"), this);
    auto *colorLayout = new QVBoxLayout(colorGroup);
    colorLayout->setSpacing(8);
    auto *wheelRow = new QHBoxLayout;
    m_colorWheel = new ColorWheelWidget(colorGroup);
    m_colorWheel->setFixedSize(200, 200);
    wheelRow->addStretch();
    wheelRow->addWidget(m_colorWheel);
    wheelRow->addStretch();
    colorLayout->addLayout(wheelRow);
    auto *swatchRow = new QHBoxLayout;
    m_swatch = new QFrame(colorGroup);
    m_swatch->setObjectName(QStringLiteral("colorSwatch"));
    m_swatch->setFixedSize(60, 40);
    m_swatch->setStyleSheet(swatchStyle(QColor(0, 255, 0)));
    m_rgbLabel = new QLabel(QStringLiteral("R: 0  G: 255  B: 0"), colorGroup);
    m_rgbLabel->setObjectName(QStringLiteral("rgbLabel"));
    m_rgbLabel->setStyleSheet(
        QStringLiteral("color: #0F1720; font-family: 'Geist Mono'; font-size: 10pt;"));
    swatchRow->addWidget(m_swatch);
    swatchRow->addWidget(m_rgbLabel);
    swatchRow->addStretch();
    colorLayout->addLayout(swatchRow);
    main->addWidget(colorGroup);

    // LED selection (per-LED mode)
    const QString stepStyle = QStringLiteral(
        "QPushButton { background: #F7F9FB; border: 1px solid #E6EAF0; padding: 10px 20px; "
        "font-size: 11pt; }"
        "QPushButton:hover { background: #E6EAF0; border-color: #0F1720; }"
        "QPushButton:disabled { color: #8A94A3; }");
    m_ledSelectionGroup = new QGroupBox(tr("LED Selection"), this);
    auto *ledRow = new QHBoxLayout(m_ledSelectionGroup);
    ledRow->setSpacing(12);
    m_prevButton = new QPushButton(tr("< Back"), m_ledSelectionGroup);
    m_prevButton->setStyleSheet(stepStyle);
    m_ledLabel = new QLabel(tr("LED %1 / %2").arg(1).arg(8), m_ledSelectionGroup);
    m_ledLabel->setObjectName(QStringLiteral("ledLabel"));
    m_ledLabel->setAlignment(Qt::AlignCenter);
    m_ledLabel->setStyleSheet(QStringLiteral(
        "color: #0F1720; font-size: 14pt; font-weight: bold; padding: 0 20px;"));
    m_nextButton = new QPushButton(tr("Next >"), m_ledSelectionGroup);
    m_nextButton->setStyleSheet(stepStyle);
    ledRow->addWidget(m_prevButton);
    ledRow->addWidget(m_ledLabel, 1);
    ledRow->addWidget(m_nextButton);
    // Hidden at first, like the zone group below, because the mode combo starts on its first item,
    // Global, which uses neither. updateModeGroups shows the right one later.
    m_ledSelectionGroup->setVisible(false);
    main->addWidget(m_ledSelectionGroup);

    // Range zones (range mode)
    m_zoneGroup = new QGroupBox(tr("Range Zones"), this);
    auto *zoneLayout = new QVBoxLayout(m_zoneGroup);
    zoneLayout->setSpacing(8);
    m_zoneList = new QListWidget(m_zoneGroup);
    m_zoneList->setObjectName(QStringLiteral("zoneList"));
    m_zoneList->setFixedHeight(120);
    m_zoneList->setStyleSheet(QStringLiteral(
        "QListWidget { background: #FFFFFF; border: 1px solid #E6EAF0; }"
        "QListWidget::item { padding: 6px; }"
        "QListWidget::item:selected { background: #E3F2FC; color: #0F1720; }"
        "QListWidget::item:hover { background: #E6EAF0; }"));
    zoneLayout->addWidget(m_zoneList);
    auto *zoneButtons = new QHBoxLayout;
    m_addZoneButton = new QPushButton(tr("+ Add Zone"), m_zoneGroup);
    cadrel::setStyleProperty(m_addZoneButton, "danger", false);
    cadrel::setStyleProperty(m_addZoneButton, "primary", true);
    m_removeZoneButton = new QPushButton(tr("- Remove Zone"), m_zoneGroup);
    m_removeZoneButton->setStyleSheet(QStringLiteral("background: #FDE8E8;"));
    zoneButtons->addWidget(m_addZoneButton);
    zoneButtons->addWidget(m_removeZoneButton);
    zoneLayout->addLayout(zoneButtons);
    auto *bounds = new QHBoxLayout;
    bounds->addWidget(new QLabel(tr("Start %:"), m_zoneGroup));
    m_zoneStartSpin = new QSpinBox(m_zoneGroup);
    m_zoneStartSpin->setObjectName(QStringLiteral("zoneStartSpin"));
    m_zoneStartSpin->setRange(0, 100);
    m_zoneStartSpin->setValue(0);
    bounds->addWidget(m_zoneStartSpin);
    bounds->addWidget(new QLabel(tr("End %:"), m_zoneGroup));
    m_zoneEndSpin = new QSpinBox(m_zoneGroup);
    m_zoneEndSpin->setObjectName(QStringLiteral("zoneEndSpin"));
    m_zoneEndSpin->setRange(0, 100);
    m_zoneEndSpin->setValue(100);
    bounds->addWidget(m_zoneEndSpin);
    zoneLayout->addLayout(bounds);
    auto *zoneHint =
        new QLabel(tr("Select a zone and use the color wheel to set its color."), m_zoneGroup);
    zoneHint->setStyleSheet(QLatin1String(kHintStyle));
    zoneHint->setWordWrap(true);
    zoneLayout->addWidget(zoneHint);
    m_zoneGroup->setVisible(false);
    main->addWidget(m_zoneGroup);

    // Apply to receiver
    auto *applyGroup = new QGroupBox(tr("Apply to Receiver"), this);
    auto *applyLayout = new QVBoxLayout(applyGroup);
    auto *applyText = new QLabel(tr("Click to send configuration to the LED strip receiver.\n"
                                    "This triggers a 20-second configuration window."),
                                 applyGroup);
    applyText->setStyleSheet(QLatin1String(kHintStyle));
    applyText->setWordWrap(true);
    applyLayout->addWidget(applyText);
    m_applyButton = new QPushButton(tr("Apply to Receiver (USB)"), applyGroup);
    m_applyButton->setObjectName(QStringLiteral("applyToReceiverButton"));
    m_applyButton->setStyleSheet(QStringLiteral("background: #E3F2FC; padding: 12px;"));
    applyLayout->addWidget(m_applyButton);
    main->addWidget(applyGroup);

    outer->addWidget(new ContentScrollArea(body, this), 1);

    // Footer
    auto *footer = new QHBoxLayout;
    footer->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *save = new QPushButton(tr("Save Settings"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    cadrel::setStyleProperty(save, "danger", false);
    cadrel::setStyleProperty(save, "primary", true);
    footer->addWidget(cancel);
    footer->addWidget(save);
    outer->addLayout(footer);

    // Every control holds its start value before it is connected.
    connect(m_ledCountSpin, &QSpinBox::valueChanged, this, &LedConfigDialog::onLedCountChanged);
    connect(m_powerCheck, &QCheckBox::toggled, this, &LedConfigDialog::onPowerToggled);
    connect(m_brightnessSlider, &QSlider::valueChanged, this,
            &LedConfigDialog::onBrightnessChanged);
    connect(m_activeSlider, &QSlider::valueChanged, this,
            &LedConfigDialog::onActivePercentageChanged);
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this, &LedConfigDialog::onModeChanged);
    connect(m_powerButtonCombo, &QComboBox::currentIndexChanged, this,
            &LedConfigDialog::onPowerButtonChanged);
    connect(m_colorWheel, &ColorWheelWidget::colorChanged, this,
            &LedConfigDialog::onColorWheelChanged);
    connect(m_prevButton, &QPushButton::clicked, this, &LedConfigDialog::onPreviousLed);
    connect(m_nextButton, &QPushButton::clicked, this, &LedConfigDialog::onNextLed);
    connect(m_zoneList, &QListWidget::currentRowChanged, this, &LedConfigDialog::onZoneSelected);
    connect(m_addZoneButton, &QPushButton::clicked, this, &LedConfigDialog::onAddZone);
    connect(m_removeZoneButton, &QPushButton::clicked, this, &LedConfigDialog::onRemoveZone);
    connect(m_zoneStartSpin, &QSpinBox::valueChanged, this, &LedConfigDialog::onZoneStartChanged);
    connect(m_zoneEndSpin, &QSpinBox::valueChanged, this, &LedConfigDialog::onZoneEndChanged);
    connect(m_applyButton, &QPushButton::clicked, this, &LedConfigDialog::onTriggerConfig);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &LedConfigDialog::onApply);

    // Runs last because it touches the label and both step buttons, as refreshZoneList touches the
    // list, the bounds and the remove button. It replaces the placeholder "LED 1 / 8" with the
    // values held in m_config.
    updateLedLabel();
    refreshZoneList();
}

// Replaces the working copy first and only then sets the controls. Their signals are live here, so
// each control that changes runs its handler and writes into m_config; with the old copy still in
// place, those writes would be lost or mixed with old values.
void LedConfigDialog::setConfig(const LedSettings &settings)
{
    m_config = settings;
    const int loadedZone = settings.selectedZoneIndex;

    m_ledCountSpin->setValue(m_config.ledCount);
    m_brightnessSlider->setValue(m_config.brightness);
    // Set by hand because the slider emits valueChanged only when its value really changes:
    // loading 99 into a slider already at 99 would not run the handler. The last percent sign has
    // no digit after it, so arg() leaves it alone and 42 reads "42%".
    m_brightnessLabel->setText(QStringLiteral("%1%").arg(m_config.brightness));
    m_powerCheck->setChecked(m_config.powerOn);
    m_activeSlider->setValue(m_config.activePercentage);
    m_activeLabel->setText(QStringLiteral("%1%").arg(m_config.activePercentage));

    // The reverse of the mapping in onModeChanged; the numbers are positions in the mode combo.
    const int modeIndex = m_config.mode == LedMode::PerLed ? 1
        : m_config.mode == LedMode::Range                  ? 2
                                                           : 0;
    m_modeCombo->setCurrentIndex(modeIndex);
    // Needed even though onModeChanged does the same, since the combo stays silent when the loaded
    // mode is the one it already shows.
    updateModeGroups();

    // An index the combo does not list (a hand-edited profile) is kept as it is.
    const int item = m_powerButtonCombo->findData(m_config.powerButtonIndex);
    if (item >= 0)
        m_powerButtonCombo->setCurrentIndex(item);

    m_colorWheel->setColor(toQColor(m_config.globalColor));
    updateSwatch();
    updateLedLabel();
    refreshZoneList();

    if (m_config.mode == LedMode::Range && !m_config.rangeZones.isEmpty()) {
        // The loaded selection, not whatever a refresh on the way fell back to.
        if (loadedZone >= 0 && loadedZone < m_config.rangeZones.size())
            m_config.selectedZoneIndex = loadedZone;
        // Rebuilt once more so the highlighted row and the bounds follow the index settled just
        // above, after which the zone's colour replaces the global one on the wheel. With three
        // zones and a loaded index of 5, the earlier refresh has already fallen back to 0; 5 fails
        // the range check, so zone 0 stays selected.
        refreshZoneList();
        loadZoneColor();
    }
}

// Guards each access to the selected zone. It is false for an empty list whatever the index, and
// for the -1 that onRemoveZone leaves after the last zone is gone.
bool LedConfigDialog::zoneIndexValid() const
{
    return m_config.selectedZoneIndex >= 0
        && m_config.selectedZoneIndex < m_config.rangeZones.size();
}

void LedConfigDialog::updateModeGroups()
{
    // At most one of the two groups is visible, and none in global mode.
    m_ledSelectionGroup->setVisible(m_config.mode == LedMode::PerLed);
    m_zoneGroup->setVisible(m_config.mode == LedMode::Range);
}

// Stores a colour picked on the wheel where the current mode keeps it. In range mode without a
// valid zone the colour is stored nowhere, though the swatch still follows the wheel.
void LedConfigDialog::onColorWheelChanged(const QColor &color)
{
    const RgbColor rgb = toRgb(color);
    switch (m_config.mode) {
    case LedMode::Global:
        m_config.globalColor = rgb;
        break;
    case LedMode::PerLed:
        m_config.setLedColor(m_config.selectedLedIndex, rgb);
        break;
    case LedMode::Range:
        if (zoneIndexValid()) {
            m_config.rangeZones[m_config.selectedZoneIndex].color = rgb;
            // The row's background is the zone's colour, so the list has to be rebuilt for the new
            // colour to show.
            refreshZoneList();
        }
        break;
    }
    updateSwatch();
}

// Puts the stored colour for global or per-LED mode on the wheel. An LED without an entry of its
// own shows the global colour, and if an index occurs twice the first entry wins.
void LedConfigDialog::loadWheelColor()
{
    RgbColor color = m_config.globalColor;
    if (m_config.mode == LedMode::PerLed) {
        for (const LedColorEntry &entry : m_config.ledColors) {
            if (entry.index == m_config.selectedLedIndex) {
                color = entry.color;
                break;
            }
        }
    }
    {
        // Keeps the wheel from reporting this as a pick. Otherwise onColorWheelChanged could store
        // the fallback global colour as the LED's own just because the user stepped onto it.
        const QSignalBlocker block(m_colorWheel);
        m_colorWheel->setColor(toQColor(color));
    }
    // With the wheel's signals blocked, nothing else would bring the swatch and RGB text up to
    // date.
    updateSwatch();
}

// The range-mode counterpart of loadWheelColor. With no valid zone the wheel keeps the colour it
// has.
void LedConfigDialog::loadZoneColor()
{
    if (!zoneIndexValid())
        return;
    {
        const QSignalBlocker block(m_colorWheel);
        m_colorWheel->setColor(toQColor(m_config.rangeZones.at(m_config.selectedZoneIndex).color));
    }
    updateSwatch();
}

// Takes the colour from the wheel and not from m_config, so callers must set the wheel first.
void LedConfigDialog::updateSwatch()
{
    const QColor c = m_colorWheel->color();
    m_swatch->setStyleSheet(swatchStyle(c));
    m_rgbLabel->setText(QStringLiteral("R: %1  G: %2  B: %3")
                            .arg(c.red(), 3)
                            .arg(c.green(), 3)
                            .arg(c.blue(), 3));
}

void LedConfigDialog::onModeChanged(int index)
{
    // Any position other than 1 or 2 counts as global, including the -1 a combo reports when it
    // has no current item.
    m_config.mode = index == 1 ? LedMode::PerLed : index == 2 ? LedMode::Range : LedMode::Global;
    updateModeGroups();
    if (m_config.mode == LedMode::Range) {
        // Comes before loadZoneColor because it turns an invalid selection into zone 0 when zones
        // exist; the other way round, loadZoneColor would return early and leave the previous
        // mode's colour on the wheel.
        refreshZoneList();
        loadZoneColor();
    } else {
        loadWheelColor();
    }
}

void LedConfigDialog::onPreviousLed()
{
    if (m_config.selectedLedIndex <= 0)
        return;
    --m_config.selectedLedIndex;
    updateLedLabel();
    loadWheelColor();
}

void LedConfigDialog::onNextLed()
{
    // The index counts from 0, so with 8 LEDs the last one is 7 and the step stops there.
    if (m_config.selectedLedIndex >= m_config.ledCount - 1)
        return;
    ++m_config.selectedLedIndex;
    updateLedLabel();
    loadWheelColor();
}

void LedConfigDialog::onLedCountChanged(int value)
{
    m_config.ledCount = value;
    // Pulls the selection back onto the strip: with LED index 7 selected and the count lowered to
    // 5, the selection becomes 4. Colours stored for LEDs past the new end are not removed here,
    // so they are found again when the count goes back up.
    if (m_config.selectedLedIndex >= value)
        m_config.selectedLedIndex = value - 1;
    updateLedLabel();
}

void LedConfigDialog::updateLedLabel()
{
    // Shown counting from 1: index 0 of 8 reads "LED 1 / 8". The buttons below use the same limits
    // as onPreviousLed and onNextLed, so keep them in step.
    m_ledLabel->setText(tr("LED %1 / %2").arg(m_config.selectedLedIndex + 1).arg(m_config.ledCount));
    m_prevButton->setEnabled(m_config.selectedLedIndex > 0);
    m_nextButton->setEnabled(m_config.selectedLedIndex < m_config.ledCount - 1);
}

void LedConfigDialog::onBrightnessChanged(int value)
{
    m_config.brightness = value;
    m_brightnessLabel->setText(QStringLiteral("%1%").arg(value));
}

void LedConfigDialog::onActivePercentageChanged(int value)
{
    m_config.activePercentage = value;
    m_activeLabel->setText(QStringLiteral("%1%").arg(value));
}

void LedConfigDialog::onPowerToggled(bool checked)
{
    m_config.powerOn = checked;
}

void LedConfigDialog::onPowerButtonChanged(int index)
{
    // A combo reports -1 when it has no current item; the stored button is then left alone.
    if (index < 0)
        return;
    m_config.powerButtonIndex = m_powerButtonCombo->itemData(index).toInt();
}

void LedConfigDialog::onAddZone()
{
    LedRangeZone zone;
    // The new zone continues where the last one in the list ends: after 0-30 and 30-70 it covers
    // 70-100. "Last" means list order, not the highest percentage, and if that zone already ends
    // at 100 the new one starts out as 100-100.
    zone.startPercent = m_config.rangeZones.isEmpty() ? 0 : m_config.rangeZones.last().endPercent;
    zone.endPercent = 100;
    zone.color = m_config.globalColor;
    m_config.rangeZones.append(zone);
    m_config.selectedZoneIndex = int(m_config.rangeZones.size()) - 1;
    refreshZoneList();
    loadZoneColor();
}

void LedConfigDialog::onRemoveZone()
{
    if (!zoneIndexValid())
        return;
    m_config.rangeZones.removeAt(m_config.selectedZoneIndex);
    // The selection stays at the same position, which now holds the following zone, or moves to
    // the new last one. Removing index 2 of three zones leaves two, so it becomes 1; removing the
    // only zone gives -1, which zoneIndexValid rejects.
    if (m_config.selectedZoneIndex >= m_config.rangeZones.size())
        m_config.selectedZoneIndex = int(m_config.rangeZones.size()) - 1;
    refreshZoneList();
    if (m_config.selectedZoneIndex >= 0)
        loadZoneColor();
}

void LedConfigDialog::onZoneSelected(int row)
{
    // The list reports row -1 when it has no current item, and that must not become the selection.
    if (row < 0 || row >= m_config.rangeZones.size())
        return;
    // Must be set before the two calls below, which both look the zone up through this index.
    m_config.selectedZoneIndex = row;
    loadZoneColor();
    showZoneBounds();
}

// Copies the selected zone's bounds into the spin boxes. Without a valid zone they keep their last
// numbers, and edits to them are ignored by the handlers' own check.
void LedConfigDialog::showZoneBounds()
{
    if (!zoneIndexValid())
        return;
    const LedRangeZone &zone = m_config.rangeZones.at(m_config.selectedZoneIndex);
    // Both boxes are silenced so that showing a zone does not count as editing it: their handlers
    // write to the zone and call refreshZoneList, which leads back here.
    const QSignalBlocker blockStart(m_zoneStartSpin);
    const QSignalBlocker blockEnd(m_zoneEndSpin);
    m_zoneStartSpin->setValue(zone.startPercent);
    m_zoneEndSpin->setValue(zone.endPercent);
}

void LedConfigDialog::onZoneStartChanged(int value)
{
    if (!zoneIndexValid())
        return;
    // Start and end are stored independently; neither handler compares the two or adjusts the
    // neighbouring zones. The rebuild that follows is needed because the row text contains the
    // percentages.
    m_config.rangeZones[m_config.selectedZoneIndex].startPercent = value;
    refreshZoneList();
}

void LedConfigDialog::onZoneEndChanged(int value)
{
    if (!zoneIndexValid())
        return;
    m_config.rangeZones[m_config.selectedZoneIndex].endPercent = value;
    refreshZoneList();
}

// Rebuilds the rows from m_config and repairs an invalid selection on the way, so it can change
// selectedZoneIndex as well as the display. Call it after any change to the zones, before code
// that relies on a valid selection.
void LedConfigDialog::refreshZoneList()
{
    {
        // The list follows the working copy's selection; re-selecting while it is rebuilt
        // must not reload the wheel (outside range mode it would show a zone's colour, and
        // during a drag it would move the markers under the pointer).
        const QSignalBlocker block(m_zoneList);
        m_zoneList->clear();
        for (int i = 0; i < m_config.rangeZones.size(); ++i) {
            const LedRangeZone &zone = m_config.rangeZones.at(i);
            // Creating the item with the list as parent appends it and gives the list ownership,
            // so clear() deletes it on the next rebuild. A first zone from 0 to 30 reads "Zone 1:
            // 0% - 30%".
            auto *item = new QListWidgetItem(tr("Zone %1: %2% - %3%")
                                                 .arg(i + 1)
                                                 .arg(zone.startPercent)
                                                 .arg(zone.endPercent),
                                             m_zoneList);
            item->setBackground(toQColor(zone.color));
            // Picks text that stands out from the row's colour by plain channel average: green (0,
            // 255, 0) gives 85 and white text, yellow (255, 255, 0) gives 170 and black text. The
            // sum is computed as int, so it does not overflow the channel type.
            const int average = (zone.color.r + zone.color.g + zone.color.b) / 3;
            item->setForeground(average <= 128 ? Qt::white : Qt::black);
        }
        if (!m_config.rangeZones.isEmpty()) {
            if (!zoneIndexValid())
                m_config.selectedZoneIndex = 0;
            m_zoneList->setCurrentRow(m_config.selectedZoneIndex);
        }
    }
    // Called explicitly because the blocked list did not run onZoneSelected, which would otherwise
    // have updated the bounds.
    showZoneBounds();
    m_removeZoneButton->setEnabled(!m_config.rangeZones.isEmpty());
}

void LedConfigDialog::onTriggerConfig()
{
    // A push may have been started outside this dialog, in which case the button here is still
    // enabled; asking the controller covers that too.
    if (!m_controller || m_controller->isLedPushInProgress())
        return;
    // Stored whether or not the dialog is accepted later.
    m_controller->setLedSettings(m_config);
    if (m_controller->receiverConsoleLink()->isConnected()) {
        // The button is changed before the push starts, so if the result arrives during the call,
        // onLedPushFinished still has the last word and the button does not stay disabled.
        m_applyButton->setEnabled(false);
        m_applyButton->setText(tr("Pushing to receiver..."));
        m_controller->pushLedConfig();
        return;
    }
    showBox(this, QMessageBox::Warning, tr("Receiver Not Connected"),
            tr("Connect the VEQ Receiver via USB-C first.\n\n"
               "Open the Receiver tab of the Telemetry window (the RC Car page's Telemetry card) and "
               "connect to the port labeled "
               "\"Arduino Nano RP2040 Connect\", then come back here and press Apply to Receiver "
               "again."));
}

void LedConfigDialog::onLedPushFinished(bool success, const QString &message)
{
    // Restored on success and failure alike, and before the message box, whose exec() holds this
    // handler until it is closed. Otherwise the button would still claim to be pushing behind the
    // box.
    m_applyButton->setEnabled(true);
    m_applyButton->setText(tr("Apply to Receiver (USB)"));
    if (success)
        showBox(this, QMessageBox::Information, tr("Configuration Saved"), message);
    else
        showBox(this, QMessageBox::Warning, tr("Configuration Failed"), message);
}

// Nothing is copied here, since every handler has already written its change into m_config. Cancel
// does not undo settings that Apply to Receiver has passed to the controller.
void LedConfigDialog::onApply()
{
    accept();
}

void LedConfigDialog::onInfoClicked()
{
    cadrel::MessageBox box(this);
    box.setWindowTitle(tr("About LED Strip Control"));
    box.setIcon(QMessageBox::Information);
    // Set explicitly because the text below relies on its bold and line-break tags; as plain text
    // they would appear literally.
    box.setTextFormat(Qt::RichText);
    box.setText(tr(
        "<b>LED Strip Control</b><br>"
        "This dialog controls the addressable WS2812/NeoPixel LED strip connected to the "
        "RP2040 receiver in the model.<br><br>"
        "<b>Basic settings</b><br>"
        "LED Count: the number of LEDs on the strip (1-300).<br>"
        "Power ON: switches the strip on or off.<br>"
        "Brightness: 0-99 %.<br>"
        "Active LEDs: the share of the strip that is lit.<br><br>"
        "<b>Color wheel</b><br>"
        "Drag on the outer ring to choose the hue; drag inside the inner square to choose "
        "saturation and brightness.<br><br>"
        "<b>Modes</b><br>"
        "Global: all LEDs show the same color.<br>"
        "Per-LED: pick each LED with Back/Next and give it its own color.<br>"
        "Range: color zones by percentage of the strip, for example 0-30 % red, "
        "30-70 % green, 70-100 % blue.<br><br>"
        "<b>Power button</b><br>"
        "A mapped physical button toggles the LEDs on and off; its state at power-up decides "
        "whether they start on.<br><br>"
        "<b>Apply to Receiver (USB)</b><br>"
        "Connect the VEQ Receiver by USB-C in the Receiver tab of the Telemetry window first. The settings are "
        "written to the receiver's flash in under a second and survive reboots. While driving, "
        "channel 12 toggles the strip, so a button mapped to channel 12 or the power button "
        "setting controls its power."));
    box.setStandardButtons(QMessageBox::Ok);
    // A light card of its own, as the dialog's other surfaces.
    box.setStyleSheet(QStringLiteral(
        "QMessageBox { background: #F3F5F8; } QLabel { color: #0F1720; } "
        "QPushButton { background: #E6EAF0; color: #0F1720; border: none; border-radius: 4px; "
        "padding: 8px 24px; font-weight: bold; } QPushButton:hover { background: #CFD6DF; }"));
    box.exec();
}

} // namespace rigvane
