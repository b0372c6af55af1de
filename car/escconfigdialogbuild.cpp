// The controls of the drive settings dialog; the behaviour is in escconfigdialog.cpp.
#include "car/escconfigdialog.h"

#include "cadrelui/components/elidedcombobox.h"
#include "car/crsfrangepreview.h"
#include "car/steeringrangepreview.h"
#include "car/steeringtrim.h"
#include "core/rigvanecontroller.h"
#include "profiles/profilemanager.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Written in the light theme's colours; the dark theme's remapper rewrites them.
const char *const kCardTitleStyle = "color: #0F1720; font-weight: bold; font-size: 11pt; border: none;";
const char *const kLargeCardTitleStyle = "color: #0F1720; font-weight: bold; font-size: 12pt; border: none;";
const char *const kSubtitleStyle = "color: #8A94A3; font-size: 9pt; border: none;";
const char *const kOptionTitleStyle = "color: #0F1720; font-weight: bold; font-size: 10pt; border: none;";
const char *const kCaptionStyle = "color: #5B6675; font-size: 9pt; border: none;";
// The only style here with a placeholder: makeValueSlider() replaces %1 with a pixel width. Passed
// through styledLabel() it would keep the raw %1, since that function does no substitution.
const char *const kValueLabelStyle =
    "color: #0F1720; font-family: 'Geist Mono'; font-size: 10pt; border: none; min-width: %1px;";
const char *const kPreviewCaptionStyle =
    "color: #8A94A3; font-size: 9pt; font-weight: bold; letter-spacing: 1px; border: none;";
const char *const kNoteStyle = "color: #8A94A3; font-size: 9pt; font-style: italic; border: none;";
// The step buttons are shrunk to nothing, in line with the NoButtons setting in makeSliderRow(),
// so the narrow box keeps its width for the digits.
const char *const kSpinBoxStyle =
    "QSpinBox { color: #0F1720; font-family: 'Geist Mono'; font-size: 10pt; background: #F7F9FB; "
    "border: 1px solid #E6EAF0; border-radius: 4px; padding: 2px 4px; }"
    "QSpinBox::up-button, QSpinBox::down-button { width: 0; height: 0; }";
const char *const kTrimButtonStyle =
    "QPushButton { background:#E6EAF0; color:#0F1720; border:none; border-radius:4px; padding:4px; "
    "font-weight:bold; }QPushButton:hover { background:#CFD6DF; }";
// A bare colour, not a style: makeSliderRow() inserts it into its own caption style.
const char *const kLabelColour = "#0F1720";

// Plain text format makes a caption or translation that contains markup characters appear
// literally instead of being read as rich text. The style goes through fromLatin1(), so the
// constants above must stay within Latin-1. The label belongs to parent, but the caller still has
// to place it in a layout.
QLabel *styledLabel(const QString &text, const char *style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// Stacks the title over the subtitle and pushes both to the left with a trailing stretch. The
// subtitle may be null and is then left out; the title may not. The returned layout has no parent,
// so the caller must add it to another layout, which takes ownership and gives the labels their
// place.
QHBoxLayout *titleBlock(QLabel *title, QLabel *subtitle)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *block = new QVBoxLayout;
    block->setSpacing(0);
    block->addWidget(title);
    if (subtitle)
        block->addWidget(subtitle);
    row->addLayout(block);
    row->addStretch();
    return row;
}

// The page has no parent until the caller's addTab() takes it over. The tab builders static_cast
// page->layout() to QVBoxLayout without a check, so the layout type set here must not change
// unless those casts change too.
QWidget *makePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    return page;
}

} // namespace

// The tab builders read their starting values from m_config, so the record must hold the settings
// to be shown before this runs. The tabs are built first because the calls at the end use sliders
// that the builders create.
void EscConfigDialog::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    // Lets the content widget follow the width of the viewport; without it the content would stay
    // at its own size when the dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    contentLayout->setSpacing(12);
    auto *tabs = new QTabWidget(content);
    tabs->setObjectName(QStringLiteral("driveTabs"));
    tabs->addTab(buildThrottleTab(), tr("Throttle / Brake"));
    tabs->addTab(buildSteeringTab(), tr("Steering"));
    tabs->addTab(buildCarTab(), tr("Car"));
    contentLayout->addWidget(tabs);
    scroll->setWidget(content);
    // The stretch of 1 gives all spare height to the scroll area. The footer is added to the outer
    // layout, not to the scrolled content, so its buttons stay in view while a tab scrolls.
    outer->addWidget(scroll, 1);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("dlgFooter"));
    // Has the style sheet background drawn on this plain QWidget container.
    footer->setAttribute(Qt::WA_StyledBackground);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 10, 16, 10);
    auto *reset = new QPushButton(tr("Reset to defaults"), footer);
    reset->setObjectName(QStringLiteral("resetButton"));
    // A dynamic property that a style sheet can select on, like "primary", "danger", "small" and
    // "dlgCard" elsewhere. Qt does not re-evaluate such selectors by itself when the property
    // changes later, so it is set while the button is being built.
    reset->setProperty("ghost", true);
    connect(reset, &QPushButton::clicked, this, &EscConfigDialog::onResetToDefaults);
    footerLayout->addWidget(reset);
    footerLayout->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footerLayout->addWidget(cancel);
    auto *apply = new QPushButton(tr("Apply"), footer);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setProperty("primary", true);
    connect(apply, &QPushButton::clicked, this, &EscConfigDialog::onApply);
    footerLayout->addWidget(apply);
    outer->addWidget(footer);

    updateEscControls();
    // The check boxes got their state before their toggled signals were connected, so no handler
    // has yet matched these two rows to the record. It is done once here, after the tabs exist.
    setSliderRowEnabled(m_decelRateSlider, m_config.smoothDeceleration);
    setSliderRowEnabled(m_pitLimiterSlider, m_config.pitLimiterEnabled);
}

// Builds the mode selector and the card of ESC values below it. Each control gets its starting
// value first and its connection afterwards, so that building the tab does not run the change
// handlers.
QWidget *EscConfigDialog::buildThrottleTab()
{
    QWidget *page = makePage();
    auto *pageLayout = static_cast<QVBoxLayout *>(page->layout());

    QFrame *modeCard = makeCard(page, tr("ESC Mode"), tr("How throttle and brake channels are combined"),
                                true);
    auto *modeLayout = static_cast<QVBoxLayout *>(modeCard->layout());
    m_escModeCombo = new cadrel::ElidedComboBox(modeCard);
    m_escModeCombo->setObjectName(QStringLiteral("escModeCombo"));
    // As wide as its longest mode needs, up to most of the card: a preset name is read whole,
    // and only a very long one ends in "…" (its tool tip holds it whole).
    m_escModeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_escModeCombo->setMinimumWidth(240);
    m_escModeCombo->setMaximumWidth(520);
    // Without the left alignment the layout would stretch the combo box towards its maximum width,
    // and the width taken from its contents would have no effect.
    modeLayout->addWidget(m_escModeCombo, 0, Qt::AlignLeft);
    pageLayout->addWidget(modeCard);

    m_crsfCard = makeCard(page, tr("CRSF Values"), tr("CRSF values for motor control"));
    m_crsfCard->setObjectName(QStringLiteral("crsfValuesCard"));
    auto *crsfLayout = static_cast<QVBoxLayout *>(m_crsfCard->layout());
    const QString colour = QString::fromLatin1(kLabelColour);
    // The limits are those of an 11-bit CRSF channel value, 0 to 2047. The slider clamps a start
    // value beyond them: 2100 would be shown as 2047.
    m_neutralSlider = makeSliderRow(m_crsfCard, tr("Neutral"), 0, 2047, m_config.escNeutral,
                                    crsfLayout, colour);
    m_neutralSlider->setObjectName(QStringLiteral("neutralSlider"));
    m_forwardSlider = makeSliderRow(m_crsfCard, tr("Full Forward"), 0, 2047,
                                    m_config.escFullForward, crsfLayout, colour);
    m_forwardSlider->setObjectName(QStringLiteral("forwardSlider"));
    m_reverseSlider = makeSliderRow(m_crsfCard, tr("Full Reverse"), 0, 2047,
                                    m_config.escFullReverse, crsfLayout, colour);
    m_reverseSlider->setObjectName(QStringLiteral("reverseSlider"));
    // Only the sliders are connected. A number typed into the spin box of a row moves its slider
    // first, so it arrives through the same handler.
    connect(m_neutralSlider, &QSlider::valueChanged, this, &EscConfigDialog::onNeutralSliderChanged);
    connect(m_forwardSlider, &QSlider::valueChanged, this, &EscConfigDialog::onForwardSliderChanged);
    connect(m_reverseSlider, &QSlider::valueChanged, this, &EscConfigDialog::onReverseSliderChanged);

    crsfLayout->addSpacing(4);
    crsfLayout->addWidget(styledLabel(tr("CRSF RANGE PREVIEW"), kPreviewCaptionStyle, m_crsfCard));
    m_crsfPreview = new CrsfRangePreview(m_crsfCard);
    // The preview takes its values as reverse, neutral, forward, which is not the order of the
    // sliders above. All three are ints, so a swap would compile unnoticed.
    m_crsfPreview->setValues(m_config.escFullReverse, m_config.escNeutral, m_config.escFullForward);
    crsfLayout->addWidget(m_crsfPreview);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_savePresetButton = new QPushButton(tr("Save as Preset..."), m_crsfCard);
    m_savePresetButton->setObjectName(QStringLiteral("savePresetButton"));
    m_savePresetButton->setProperty("small", true);
    connect(m_savePresetButton, &QPushButton::clicked, this, &EscConfigDialog::onSavePreset);
    buttons->addWidget(m_savePresetButton);
    m_deletePresetButton = new QPushButton(tr("Delete Preset"), m_crsfCard);
    m_deletePresetButton->setObjectName(QStringLiteral("deletePresetButton"));
    m_deletePresetButton->setProperty("danger", true);
    connect(m_deletePresetButton, &QPushButton::clicked, this, &EscConfigDialog::onDeletePreset);
    buttons->addWidget(m_deletePresetButton);
    // The stretch keeps the two preset buttons on the left and pushes the calibration button to
    // the right edge.
    buttons->addStretch();
    auto *calibration = new QPushButton(tr("Radio Calibration"), m_crsfCard);
    calibration->setObjectName(QStringLiteral("radioCalibrationButton"));
    calibration->setStyleSheet(QStringLiteral(
        "QPushButton { font-size: 10pt; padding: 6px 12px; background: #E3F2FC; } "
        "QPushButton:hover { background: #CDEBFF; }"));
    connect(calibration, &QPushButton::clicked, this, &EscConfigDialog::onRadioCalibration);
    buttons->addWidget(calibration);
    crsfLayout->addLayout(buttons);
    pageLayout->addWidget(m_crsfCard);
    pageLayout->addStretch();

    // Filled before the signal is connected: adding the first item to an empty combo box moves the
    // current index from -1 to 0, which would otherwise run onEscModeChanged() as if the user had
    // picked a mode.
    fillEscModes();
    connect(m_escModeCombo, &QComboBox::currentIndexChanged, this, &EscConfigDialog::onEscModeChanged);
    // Both the controller and its profile manager may be null; the tab is then built without
    // following preset changes. With this dialog as the receiver, Qt drops the connection when
    // either side is destroyed.
    if (ProfileManager *presets = m_controller ? m_controller->profileManager() : nullptr)
        connect(presets, &ProfileManager::escPresetsChanged, this, &EscConfigDialog::onEscPresetsChanged);
    return page;
}

// The trim slider and the Center slider are two views of the same field, steeringCenter: the first
// shows it converted by SteeringTrim::trimForCenter(), the second shows the raw value. A change to
// how one is loaded has to keep the other in agreement.
QWidget *EscConfigDialog::buildSteeringTab()
{
    QWidget *page = makePage();
    auto *pageLayout = static_cast<QVBoxLayout *>(page->layout());

    // Repeats by hand the card property, margins and spacing that makeCard() uses for a normal
    // card, so a change to the card look there has to be made here as well.
    auto *trimCard = new QFrame(page);
    trimCard->setProperty("dlgCard", true);
    auto *trimLayout = new QVBoxLayout(trimCard);
    trimLayout->setContentsMargins(16, 12, 16, 14);
    trimLayout->setSpacing(8);
    auto *trimTitles = new QVBoxLayout;
    trimTitles->setSpacing(0);
    trimTitles->addWidget(styledLabel(tr("Steering Trim"), kCardTitleStyle, trimCard));
    trimTitles->addWidget(styledLabel(tr("Center the car — adjust until it drives straight"),
                                      kSubtitleStyle, trimCard));
    trimLayout->addLayout(trimTitles);
    trimLayout->addSpacing(4);

    auto *trimRow = new QHBoxLayout;
    trimRow->setSpacing(6);
    QLabel *trimCaption = styledLabel(tr("Trim"), "color: #0F1720; font-size: 10pt; border: none;",
                                      trimCard);
    trimCaption->setFixedWidth(50);
    trimRow->addWidget(trimCaption);
    // U+2212 is the typographic minus sign, which matches the plus sign better than the shorter
    // hyphen.
    auto *minus = new QPushButton(QString(QChar(0x2212)), trimCard);
    minus->setObjectName(QStringLiteral("trimMinusButton"));
    m_trimSlider = new QSlider(Qt::Horizontal, trimCard);
    m_trimSlider->setObjectName(QStringLiteral("trimSlider"));
    // The range must be set before the value. A new QSlider runs from 0 to 99, so a trim of -5 set
    // first would be clamped to 0 and the stored trim would not be shown.
    m_trimSlider->setRange(-SteeringTrim::Range, SteeringTrim::Range);
    m_trimSlider->setValue(SteeringTrim::trimForCenter(m_config.steeringCenter));
    auto *plus = new QPushButton(QStringLiteral("+"), trimCard);
    plus->setObjectName(QStringLiteral("trimPlusButton"));
    for (QPushButton *button : {minus, plus}) {
        button->setFixedWidth(32);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QString::fromLatin1(kTrimButtonStyle));
    }
    m_trimLabel = styledLabel(QString(), "color: #0F1720; font-family:'Geist Mono'; font-size:10pt; border:none;",
                              trimCard);
    m_trimLabel->setObjectName(QStringLiteral("trimLabel"));
    // The fixed width keeps the trim slider from changing length when the text beside it gets
    // longer or shorter.
    m_trimLabel->setFixedWidth(150);
    m_trimLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    trimRow->addWidget(minus);
    trimRow->addWidget(m_trimSlider, 1);
    trimRow->addWidget(plus);
    trimRow->addWidget(m_trimLabel);
    trimLayout->addLayout(trimRow);
    QLabel *hint = styledLabel(
        tr("Move the trim and the car responds live. Press Apply to save, or close to discard."),
        kSubtitleStyle, trimCard);
    hint->setWordWrap(true);
    trimLayout->addWidget(hint);
    // Connected after the start value was set, so opening the tab does not count as moving the
    // trim.
    connect(m_trimSlider, &QSlider::valueChanged, this, &EscConfigDialog::onSteeringTrimChanged);
    // The step buttons only move the slider, whose valueChanged signal then leads to
    // onSteeringTrimChanged(), just as a drag does. At an end of the range nothing happens: one
    // step past SteeringTrim::Range is clamped back to the same value, and an unchanged value
    // emits no signal.
    connect(minus, &QPushButton::clicked, this, [this] { m_trimSlider->setValue(m_trimSlider->value() - 1); });
    connect(plus, &QPushButton::clicked, this, [this] { m_trimSlider->setValue(m_trimSlider->value() + 1); });
    pageLayout->addWidget(trimCard);

    m_steeringCard = makeCard(page, tr("Steering Endpoints"), tr("CRSF values for servo control"));
    m_steeringCard->setObjectName(QStringLiteral("steeringEndpointsCard"));
    auto *endLayout = static_cast<QVBoxLayout *>(m_steeringCard->layout());
    const QString colour = QString::fromLatin1(kLabelColour);
    // All three sliders span the full 0 to 2047, so their limits alone do not force any order
    // between left, center and right.
    m_leftSlider = makeSliderRow(m_steeringCard, tr("Full Left"), 0, 2047, m_config.steeringLeft,
                                 endLayout, colour);
    m_leftSlider->setObjectName(QStringLiteral("steeringLeftSlider"));
    m_centerSlider = makeSliderRow(m_steeringCard, tr("Center"), 0, 2047, m_config.steeringCenter,
                                   endLayout, colour);
    m_centerSlider->setObjectName(QStringLiteral("steeringCenterSlider"));
    m_rightSlider = makeSliderRow(m_steeringCard, tr("Full Right"), 0, 2047, m_config.steeringRight,
                                  endLayout, colour);
    m_rightSlider->setObjectName(QStringLiteral("steeringRightSlider"));
    connect(m_leftSlider, &QSlider::valueChanged, this, &EscConfigDialog::onSteeringLeftSliderChanged);
    connect(m_centerSlider, &QSlider::valueChanged, this, &EscConfigDialog::onSteeringCenterSliderChanged);
    connect(m_rightSlider, &QSlider::valueChanged, this, &EscConfigDialog::onSteeringRightSliderChanged);
    endLayout->addSpacing(4);
    endLayout->addWidget(styledLabel(tr("STEERING RANGE"), kPreviewCaptionStyle, m_steeringCard));
    m_steeringPreview = new SteeringRangePreview(m_steeringCard);
    m_steeringPreview->setValues(m_config.steeringLeft, m_config.steeringCenter, m_config.steeringRight);
    endLayout->addWidget(m_steeringPreview);
    endLayout->addStretch();
    pageLayout->addWidget(m_steeringCard);
    pageLayout->addStretch();
    return page;
}

// Each card follows the same order: create the controls, set them from m_config, then connect
// them. Connecting earlier would run the handlers while the controls are being filled, some of
// them before the other widgets they touch exist.
QWidget *EscConfigDialog::buildCarTab()
{
    QWidget *page = makePage();
    auto *pageLayout = static_cast<QVBoxLayout *>(page->layout());

    // Throttle safety
    QFrame *safety = makeCard(page, tr("Throttle Safety"),
                              tr("Protection against hardware glitches and stuck inputs"));
    auto *safetyLayout = static_cast<QVBoxLayout *>(safety->layout());
    m_softStartCheck = makeOption(safety, tr("Soft Start"),
                                  tr("Gradually ramps max throttle after transmission starts"),
                                  safetyLayout);
    m_softStartCheck->setObjectName(QStringLiteral("softStartCheck"));
    // The ramp is held in whole seconds, 5 to 60, and the initial speed below in percent, 0 to 50.
    // The slider values go into the record as they are, with no scaling.
    m_softStartDurationSlider = makeValueSlider(safety, tr("Ramp Duration"), 5, 60,
                                                &m_softStartDurationLabel, safetyLayout);
    m_softStartDurationSlider->setObjectName(QStringLiteral("softStartDurationSlider"));
    m_softStartFloorSlider = makeValueSlider(safety, tr("Initial Speed"), 0, 50,
                                             &m_softStartFloorLabel, safetyLayout);
    m_softStartFloorSlider->setObjectName(QStringLiteral("softStartFloorSlider"));
    m_softStartCheck->setChecked(m_config.softStartEnabled);
    m_softStartDurationSlider->setValue(m_config.softStartDurationSec);
    // The label has to be written by hand here, because the lambda that keeps it in step with the
    // slider is connected further down.
    m_softStartDurationLabel->setText(QStringLiteral("%1s").arg(m_config.softStartDurationSec));
    m_softStartFloorSlider->setValue(m_config.softStartFloorPercent);
    // Only %1 is a placeholder; the last percent sign is literal text, so a value of 25 gives
    // "25%".
    m_softStartFloorLabel->setText(QStringLiteral("%1%").arg(m_config.softStartFloorPercent));
    // The start state is set directly for the same reason: the toggled signal is not connected
    // yet. Without this, a record with soft start off would open with both sliders active.
    m_softStartDurationSlider->setEnabled(m_config.softStartEnabled);
    m_softStartFloorSlider->setEnabled(m_config.softStartEnabled);
    // Switching off only disables the sliders; their values stay in the record and are there again
    // when the option is switched back on.
    connect(m_softStartCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_config.softStartEnabled = on;
        m_softStartDurationSlider->setEnabled(on);
        m_softStartFloorSlider->setEnabled(on);
    });
    // A slider emits valueChanged while it is being dragged, by default, so the record and the
    // label follow each movement and not just the release.
    connect(m_softStartDurationSlider, &QSlider::valueChanged, this, [this](int value) {
        m_config.softStartDurationSec = value;
        m_softStartDurationLabel->setText(QStringLiteral("%1s").arg(value));
    });
    connect(m_softStartFloorSlider, &QSlider::valueChanged, this, [this](int value) {
        m_config.softStartFloorPercent = value;
        m_softStartFloorLabel->setText(QStringLiteral("%1%").arg(value));
    });
    safetyLayout->addSpacing(4);
    m_stuckThrottleCheck = makeOption(safety, tr("Stuck Throttle Detection"),
                                      tr("Blocks throttle if pedal reads 100% immediately on start"),
                                      safetyLayout);
    m_stuckThrottleCheck->setObjectName(QStringLiteral("stuckThrottleCheck"));
    m_stuckThrottleCheck->setChecked(m_config.stuckThrottleDetectionEnabled);
    // No other control depends on this option, so the lambda only stores the new state.
    connect(m_stuckThrottleCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_config.stuckThrottleDetectionEnabled = on; });
    safetyLayout->addSpacing(4);
    m_spikeRejectionCheck = makeOption(safety, tr("Throttle Spike Rejection"),
                                       tr("Rejects impossible instant throttle jumps (hardware glitch)"),
                                       safetyLayout);
    m_spikeRejectionCheck->setObjectName(QStringLiteral("spikeRejectionCheck"));
    m_spikeRejectionCheck->setChecked(m_config.throttleSpikeRejectionEnabled);
    connect(m_spikeRejectionCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_config.throttleSpikeRejectionEnabled = on; });
    safetyLayout->addWidget(
        styledLabel(tr("Brake always overrides throttle regardless of these settings"), kNoteStyle, safety));
    pageLayout->addWidget(safety);

    // Smooth deceleration
    QFrame *decel = makeCard(page, tr("Smooth Deceleration"), tr("Engine braking simulation settings"));
    auto *decelLayout = static_cast<QVBoxLayout *>(decel->layout());
    m_smoothDecelCheck = makeOption(decel, tr("Enable Smooth Deceleration"),
                                    tr("Simulates natural deceleration when throttle is released"),
                                    decelLayout);
    m_smoothDecelCheck->setObjectName(QStringLiteral("smoothDecelCheck"));
    // The scale starts at 1, not 0, in agreement with the hint below, which describes it from 1%
    // upwards.
    m_decelRateSlider = makeValueSlider(decel, tr("Deceleration Rate"), 1, 100, &m_decelRateLabel,
                                        decelLayout);
    m_decelRateSlider->setObjectName(QStringLiteral("decelRateSlider"));
    m_smoothDecelCheck->setChecked(m_config.smoothDeceleration);
    m_decelRateSlider->setValue(m_config.decelRate);
    m_decelRateLabel->setText(QStringLiteral("%1%").arg(m_config.decelRate));
    // The durations are fixed text, not worked out from the slider, so they have to be edited by
    // hand if the meaning of the rate ever changes.
    decelLayout->addWidget(
        styledLabel(tr("1% = 1 sec (fast stop), 100% = 15 sec (slow coast)"), kSubtitleStyle, decel));
    connect(m_smoothDecelCheck, &QCheckBox::toggled, this, &EscConfigDialog::onSmoothDecelChanged);
    connect(m_decelRateSlider, &QSlider::valueChanged, this, &EscConfigDialog::onDecelRateChanged);
    pageLayout->addWidget(decel);

    // Pit limiter
    QFrame *pit = makeCard(page, tr("Pit Limiter"), tr("Speed limit for pit lane driving"));
    auto *pitLayout = static_cast<QVBoxLayout *>(pit->layout());
    m_pitLimiterCheck = makeOption(pit, tr("Enable Pit Limiter"), tr("Activates via mapped button"), pitLayout);
    m_pitLimiterCheck->setObjectName(QStringLiteral("pitLimiterCheck"));
    // This label shows up to four digits, such as 2047, and therefore passes its own minimum width
    // of 40 pixels.
    m_pitLimiterSlider = makeValueSlider(pit, tr("Max CRSF Value"), 0, 2047, &m_pitLimiterLabel,
                                         pitLayout, 40);
    m_pitLimiterSlider->setObjectName(QStringLiteral("pitLimiterSlider"));
    m_pitLimiterCheck->setChecked(m_config.pitLimiterEnabled);
    m_pitLimiterSlider->setValue(m_config.pitLimiterValue);
    // A raw channel value, so it is shown without the percent sign used for the deceleration rate.
    m_pitLimiterLabel->setText(QString::number(m_config.pitLimiterValue));
    connect(m_pitLimiterCheck, &QCheckBox::toggled, this, &EscConfigDialog::onPitLimiterChanged);
    connect(m_pitLimiterSlider, &QSlider::valueChanged, this, &EscConfigDialog::onPitLimiterSliderChanged);
    pageLayout->addWidget(pit);

    // Reverse mode
    QFrame *reverse = makeCard(page, tr("Reverse Mode"), tr("Control reverse via H-shifter or button toggle"));
    auto *reverseLayout = static_cast<QVBoxLayout *>(reverse->layout());
    m_reverseCheck = makeOption(reverse, tr("Enable Reverse Mode"),
                                tr("When enabled: Gas = backwards, Brake = stop (neutral)"), reverseLayout);
    m_reverseCheck->setObjectName(QStringLiteral("reverseCheck"));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addWidget(styledLabel(tr("Toggle Button:"), kCaptionStyle, reverse));
    m_reverseButtonSpin = new QSpinBox(reverse);
    m_reverseButtonSpin->setObjectName(QStringLiteral("reverseButtonSpin"));
    // The minimum of -1 means that no button is set, and 0 is already a real button index.
    // QSpinBox shows the special text exactly when the value equals its minimum, so the lower
    // limit must stay at -1 for that text to stand for "no button".
    m_reverseButtonSpin->setRange(-1, 127);
    m_reverseButtonSpin->setSpecialValueText(tr("None (Shifter only)"));
    m_reverseButtonSpin->setToolTip(tr("Button index to toggle reverse mode (-1 = use H-shifter only)"));
    buttonRow->addWidget(m_reverseButtonSpin);
    m_detectButton = new QPushButton(tr("Detect"), reverse);
    m_detectButton->setObjectName(QStringLiteral("detectButton"));
    m_detectButton->setProperty("small", true);
    m_detectButton->setToolTip(tr("Press a button on your wheel to detect its index"));
    buttonRow->addWidget(m_detectButton);
    buttonRow->addStretch();
    reverseLayout->addLayout(buttonRow);

    auto *maxRow = new QHBoxLayout;
    maxRow->setSpacing(8);
    maxRow->addWidget(styledLabel(tr("Max Reverse Speed:"), kCaptionStyle, reverse));
    m_reverseMaxSpin = new QSpinBox(reverse);
    m_reverseMaxSpin->setObjectName(QStringLiteral("reverseMaxSpin"));
    m_reverseMaxSpin->setRange(0, 100);
    m_reverseMaxSpin->setSuffix(QStringLiteral("%"));
    m_reverseMaxSpin->setToolTip(tr("Maximum reverse throttle percentage (0-100%)"));
    maxRow->addWidget(m_reverseMaxSpin);
    maxRow->addStretch();
    reverseLayout->addLayout(maxRow);
    m_reverseNote = styledLabel(tr("Reverse mode activates via H-shifter reverse position or button toggle"),
                                kNoteStyle, reverse);
    reverseLayout->addWidget(m_reverseNote);

    // Set before the connections below, so loading the record does not look like an edit. The
    // button index needs the range set above: with the default range of QSpinBox, which starts at
    // 0, a stored -1 would turn into 0.
    m_reverseCheck->setChecked(m_config.reverseEnabled);
    m_reverseButtonSpin->setValue(m_config.reverseButtonIndex);
    m_reverseMaxSpin->setValue(m_config.reverseMaxPercent);
    // The casts are needed because a braced list in a range-based for loop must hold elements of
    // one type, and the list mixes QSpinBox and QPushButton pointers. The check box is left out on
    // purpose: it must stay usable to switch reverse mode on.
    for (QWidget *w : {static_cast<QWidget *>(m_reverseButtonSpin), static_cast<QWidget *>(m_reverseMaxSpin),
                       static_cast<QWidget *>(m_detectButton)})
        w->setEnabled(m_config.reverseEnabled);
    connect(m_reverseCheck, &QCheckBox::toggled, this, &EscConfigDialog::onReverseEnabledChanged);
    connect(m_reverseButtonSpin, &QSpinBox::valueChanged, this, &EscConfigDialog::onReverseButtonChanged);
    connect(m_detectButton, &QPushButton::clicked, this, &EscConfigDialog::onDetectReverseButton);
    connect(m_reverseMaxSpin, &QSpinBox::valueChanged, this, &EscConfigDialog::onReverseMaxChanged);
    pageLayout->addWidget(reverse);
    pageLayout->addStretch();
    return page;
}

// Creates a framed card with its title block and returns it empty below that. Callers add their
// rows by casting card->layout() to QVBoxLayout, so the layout type is part of the contract, and
// they must add the card to the page layout themselves. A large card has the bigger title and a
// spacing of 6 instead of 8, without the extra gap under the title.
QFrame *EscConfigDialog::makeCard(QWidget *page, const QString &title, const QString &subtitle, bool large)
{
    auto *card = new QFrame(page);
    card->setProperty("dlgCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(large ? 6 : 8);
    layout->addLayout(titleBlock(styledLabel(title, large ? kLargeCardTitleStyle : kCardTitleStyle, card),
                                 styledLabel(subtitle, kSubtitleStyle, card)));
    if (!large)
        layout->addSpacing(4);
    return card;
}

// Builds a caption, a slider and a number box that always show the same value, and returns the
// slider as the handle for the row. Callers listen to the slider alone, since edits in the box
// pass through it. A value outside minimum to maximum is clamped by both controls.
QSlider *EscConfigDialog::makeSliderRow(QWidget *parent, const QString &label, int minimum, int maximum,
                                        int value, QVBoxLayout *layout, const QString &labelColour)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 10pt; border: none;").arg(labelColour));
    caption->setFixedWidth(110);
    row->addWidget(caption);
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    row->addWidget(slider, 1);
    auto *spin = new QSpinBox(parent);
    // Must match the range of the slider. With a maximum of 1000 here, dragging the slider to 1500
    // would set the box to 1000, and the box would pull the slider back to 1000.
    spin->setRange(minimum, maximum);
    // Set separately, because the connections that would copy the value from the slider are made
    // further down.
    spin->setValue(value);
    spin->setFixedWidth(65);
    spin->setAlignment(Qt::AlignRight);
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setStyleSheet(QString::fromLatin1(kSpinBoxStyle));
    row->addWidget(spin);
    // The two connections form a loop that ends by itself, because setValue() emits only when the
    // value changes. Dragging to 1500 sets the box to 1500; the box calls the slider with 1500,
    // which it already has, and no further signal follows.
    connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    // Stores the number box on the slider, so code that holds only the slider can reach its
    // partner. It is a plain pointer, but both widgets have the same parent and are destroyed with
    // it.
    slider->setProperty("_spinBox", QVariant::fromValue(spin));
    layout->addLayout(row);
    return slider;
}

// Builds a caption, a slider and a read-only value label. The slider is returned and the label is
// handed back through valueLabel, which must not be null because it is written without a check.
// Slider and label are not connected here: the callers write the text, since the unit differs
// between seconds, percent and plain numbers.
QSlider *EscConfigDialog::makeValueSlider(QWidget *parent, const QString &caption, int minimum, int maximum,
                                          QLabel **valueLabel, QVBoxLayout *layout, int labelMinWidth)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    QLabel *captionLabel = styledLabel(caption, kCaptionStyle, parent);
    captionLabel->setFixedWidth(110);
    row->addWidget(captionLabel);
    auto *slider = new QSlider(Qt::Horizontal, parent);
    // Setting the range also moves the value to the nearest limit, so a range of 5 to 60 starts at
    // 5. The caller still has to set the real value.
    slider->setRange(minimum, maximum);
    row->addWidget(slider, 1);
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Fills the placeholder of the style: a labelMinWidth of 40 gives "min-width: 40px;". The
    // reserved width keeps the slider from changing length while the text fits in it.
    label->setStyleSheet(QString::fromLatin1(kValueLabelStyle).arg(labelMinWidth));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    layout->addLayout(row);
    *valueLabel = label;
    return slider;
}

// Puts the title and description on the left and a check box without text at the right edge, and
// returns the box unchecked for the caller to set and connect. The texts are separate labels, so a
// click on them does not toggle the box.
QCheckBox *EscConfigDialog::makeOption(QWidget *parent, const QString &title, const QString &description,
                                       QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *block = new QVBoxLayout;
    block->setSpacing(0);
    block->addWidget(styledLabel(title, kOptionTitleStyle, parent));
    block->addWidget(styledLabel(description, kSubtitleStyle, parent));
    row->addLayout(block);
    row->addStretch();
    auto *check = new QCheckBox(parent);
    row->addWidget(check);
    // The row has no parent until this call; adding it to the card layout hands over its ownership
    // and gives the widgets in it their place.
    layout->addLayout(row);
    return check;
}

} // namespace rigvane
