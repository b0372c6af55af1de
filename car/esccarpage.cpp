/*
 * Builds the page for throttle safety, smooth deceleration, pit limiter and reverse mode, and
 * keeps what the user sets in m_config. The constructor fills the controls from m_config and then
 * connects them, so that from there on each change is written back at once. load replaces m_config
 * and pushes it into the controls; writeTo copies this page's fields out again, and nothing here
 * saves them anywhere else. Finding the reverse button by pressing it runs alongside: m_detection
 * is non-null only while that is under way, and finishDetection is the one place that ends it.
 */
#include "car/esccarpage.h"

#include "cadrelui/messagebox.h"
#include "car/drivecardkit.h"
#include "car/reversebuttondetection.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rigvane {

EscCarPage::EscCarPage(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    QVBoxLayout *pageLayout = DriveCardKit::makePageLayout(this);

    // Throttle safety
    QFrame *safety = DriveCardKit::makeCard(this, tr("Throttle Safety"),
                              tr("Protection against hardware glitches and stuck inputs"));
    // The cast holds because makeCard installs a QVBoxLayout; the other cards on this page rely on
    // the same thing.
    auto *safetyLayout = static_cast<QVBoxLayout *>(safety->layout());
    m_softStartCheck = DriveCardKit::makeOption(safety, tr("Soft Start"),
                                  tr("Gradually ramps max throttle after transmission starts"),
                                  safetyLayout);
    m_softStartCheck->setObjectName(QStringLiteral("softStartCheck"));
    // The label comes back through the pointer without text, so this page writes it here, in the
    // change handler and in load. The three places must use the same format.
    m_softStartDurationSlider = DriveCardKit::makeValueSlider(safety, tr("Ramp Duration"), 5, 60,
                                                &m_softStartDurationLabel, safetyLayout);
    m_softStartDurationSlider->setObjectName(QStringLiteral("softStartDurationSlider"));
    m_softStartFloorSlider = DriveCardKit::makeValueSlider(safety, tr("Initial Speed"), 0, 50,
                                             &m_softStartFloorLabel, safetyLayout);
    m_softStartFloorSlider->setObjectName(QStringLiteral("softStartFloorSlider"));
    // The starting values go in before the signals are connected, so building the page does not
    // write to m_config.
    m_softStartCheck->setChecked(m_config.softStartEnabled);
    m_softStartDurationSlider->setValue(m_config.softStartDurationSec);
    m_softStartDurationLabel->setText(QStringLiteral("%1s").arg(m_config.softStartDurationSec));
    m_softStartFloorSlider->setValue(m_config.softStartFloorPercent);
    // arg replaces only the %1 and leaves the closing percent sign alone, so 30 is shown as "30%".
    m_softStartFloorLabel->setText(QStringLiteral("%1%").arg(m_config.softStartFloorPercent));
    m_softStartDurationSlider->setEnabled(m_config.softStartEnabled);
    m_softStartFloorSlider->setEnabled(m_config.softStartEnabled);
    // The sliders are disabled but not reset, so switching soft start off and on again brings back
    // the same duration and floor.
    connect(m_softStartCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_config.softStartEnabled = on;
        m_softStartDurationSlider->setEnabled(on);
        m_softStartFloorSlider->setEnabled(on);
    });
    connect(m_softStartDurationSlider, &QSlider::valueChanged, this, [this](int value) {
        m_config.softStartDurationSec = value;
        m_softStartDurationLabel->setText(QStringLiteral("%1s").arg(value));
    });
    connect(m_softStartFloorSlider, &QSlider::valueChanged, this, [this](int value) {
        m_config.softStartFloorPercent = value;
        m_softStartFloorLabel->setText(QStringLiteral("%1%").arg(value));
    });
    safetyLayout->addSpacing(4);
    m_stuckThrottleCheck = DriveCardKit::makeOption(safety, tr("Stuck Throttle Detection"),
                                      tr("Blocks throttle if pedal reads 100% immediately on start"),
                                      safetyLayout);
    m_stuckThrottleCheck->setObjectName(QStringLiteral("stuckThrottleCheck"));
    m_stuckThrottleCheck->setChecked(m_config.stuckThrottleDetectionEnabled);
    connect(m_stuckThrottleCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_config.stuckThrottleDetectionEnabled = on; });
    safetyLayout->addSpacing(4);
    m_spikeRejectionCheck = DriveCardKit::makeOption(safety, tr("Throttle Spike Rejection"),
                                       tr("Rejects impossible instant throttle jumps (hardware glitch)"),
                                       safetyLayout);
    m_spikeRejectionCheck->setObjectName(QStringLiteral("spikeRejectionCheck"));
    m_spikeRejectionCheck->setChecked(m_config.throttleSpikeRejectionEnabled);
    connect(m_spikeRejectionCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_config.throttleSpikeRejectionEnabled = on; });
    safetyLayout->addWidget(
        DriveCardKit::styledLabel(tr("Brake always overrides throttle regardless of these settings"), DriveCardKit::NoteStyle, safety));
    pageLayout->addWidget(safety);

    // Smooth deceleration
    QFrame *decel = DriveCardKit::makeCard(this, tr("Smooth Deceleration"), tr("Engine braking simulation settings"));
    auto *decelLayout = static_cast<QVBoxLayout *>(decel->layout());
    m_smoothDecelCheck = DriveCardKit::makeOption(decel, tr("Enable Smooth Deceleration"),
                                    tr("Simulates natural deceleration when throttle is released"),
                                    decelLayout);
    m_smoothDecelCheck->setObjectName(QStringLiteral("smoothDecelCheck"));
    m_decelRateSlider = DriveCardKit::makeValueSlider(decel, tr("Deceleration Rate"), 1, 100, &m_decelRateLabel,
                                        decelLayout);
    m_decelRateSlider->setObjectName(QStringLiteral("decelRateSlider"));
    m_smoothDecelCheck->setChecked(m_config.smoothDeceleration);
    m_decelRateSlider->setValue(m_config.decelRate);
    m_decelRateLabel->setText(QStringLiteral("%1%").arg(m_config.decelRate));
    // By this text a larger rate means a longer coast, not a harder stop. The page stores only the
    // percentage; it does no conversion to seconds.
    decelLayout->addWidget(
        DriveCardKit::styledLabel(tr("1% = 1 sec (fast stop), 100% = 15 sec (slow coast)"), DriveCardKit::SubtitleStyle, decel));
    connect(m_smoothDecelCheck, &QCheckBox::toggled, this, &EscCarPage::onSmoothDecelChanged);
    connect(m_decelRateSlider, &QSlider::valueChanged, this, &EscCarPage::onDecelRateChanged);
    pageLayout->addWidget(decel);

    // Pit limiter
    QFrame *pit = DriveCardKit::makeCard(this, tr("Pit Limiter"), tr("Speed limit for pit lane driving"));
    auto *pitLayout = static_cast<QVBoxLayout *>(pit->layout());
    m_pitLimiterCheck = DriveCardKit::makeOption(pit, tr("Enable Pit Limiter"), tr("Activates via mapped button"), pitLayout);
    m_pitLimiterCheck->setObjectName(QStringLiteral("pitLimiterCheck"));
    // This is a raw channel value and not a percentage, so the label shows the bare number and
    // gets a minimum width of 40 instead of 30, with room for four digits.
    m_pitLimiterSlider = DriveCardKit::makeValueSlider(pit, tr("Max CRSF Value"), 0, 2047, &m_pitLimiterLabel,
                                         pitLayout, 40);
    m_pitLimiterSlider->setObjectName(QStringLiteral("pitLimiterSlider"));
    m_pitLimiterCheck->setChecked(m_config.pitLimiterEnabled);
    m_pitLimiterSlider->setValue(m_config.pitLimiterValue);
    m_pitLimiterLabel->setText(QString::number(m_config.pitLimiterValue));
    connect(m_pitLimiterCheck, &QCheckBox::toggled, this, &EscCarPage::onPitLimiterChanged);
    connect(m_pitLimiterSlider, &QSlider::valueChanged, this, &EscCarPage::onPitLimiterSliderChanged);
    pageLayout->addWidget(pit);

    // Reverse mode
    QFrame *reverse = DriveCardKit::makeCard(this, tr("Reverse Mode"), tr("Control reverse via H-shifter or button toggle"));
    auto *reverseLayout = static_cast<QVBoxLayout *>(reverse->layout());
    m_reverseCheck = DriveCardKit::makeOption(reverse, tr("Enable Reverse Mode"),
                                tr("When enabled: Gas = backwards, Brake = stop (neutral)"), reverseLayout);
    m_reverseCheck->setObjectName(QStringLiteral("reverseCheck"));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addWidget(DriveCardKit::styledLabel(tr("Toggle Button:"), DriveCardKit::CaptionStyle, reverse));
    m_reverseButtonSpin = new QSpinBox(reverse);
    m_reverseButtonSpin->setObjectName(QStringLiteral("reverseButtonSpin"));
    // A spin box shows its special text in place of its minimum, so -1 appears as the "None" entry
    // while 0 to 127 appear as numbers. Changing the lower bound would tie that text to another
    // value.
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
    maxRow->addWidget(DriveCardKit::styledLabel(tr("Max Reverse Speed:"), DriveCardKit::CaptionStyle, reverse));
    m_reverseMaxSpin = new QSpinBox(reverse);
    m_reverseMaxSpin->setObjectName(QStringLiteral("reverseMaxSpin"));
    m_reverseMaxSpin->setRange(0, 100);
    m_reverseMaxSpin->setSuffix(QStringLiteral("%"));
    m_reverseMaxSpin->setToolTip(tr("Maximum reverse throttle percentage (0-100%)"));
    maxRow->addWidget(m_reverseMaxSpin);
    maxRow->addStretch();
    reverseLayout->addLayout(maxRow);
    QLabel *reverseNote = DriveCardKit::styledLabel(tr("Reverse mode activates via H-shifter reverse position or button toggle"),
                                DriveCardKit::NoteStyle, reverse);
    reverseLayout->addWidget(reverseNote);

    m_reverseCheck->setChecked(m_config.reverseEnabled);
    m_reverseButtonSpin->setValue(m_config.reverseButtonIndex);
    m_reverseMaxSpin->setValue(m_config.reverseMaxPercent);
    // A loop over a braced list needs one common element type, hence the casts to QWidget
    // pointers. All three controls follow the reverse mode switch.
    for (QWidget *w : {static_cast<QWidget *>(m_reverseButtonSpin), static_cast<QWidget *>(m_reverseMaxSpin),
                       static_cast<QWidget *>(m_detectButton)})
        w->setEnabled(m_config.reverseEnabled);
    connect(m_reverseCheck, &QCheckBox::toggled, this, &EscCarPage::onReverseEnabledChanged);
    connect(m_reverseButtonSpin, &QSpinBox::valueChanged, this, &EscCarPage::onReverseButtonChanged);
    connect(m_detectButton, &QPushButton::clicked, this, &EscCarPage::onDetectReverseButton);
    connect(m_reverseMaxSpin, &QSpinBox::valueChanged, this, &EscCarPage::onReverseMaxChanged);
    pageLayout->addWidget(reverse);
    pageLayout->addStretch();

    // Sliders start out enabled, and the toggled handler runs only on a later change, so the first
    // state has to be set here. These rows carry no spin box, so the call affects the slider
    // alone.
    DriveCardKit::setSliderRowEnabled(m_decelRateSlider, m_config.smoothDeceleration);
    DriveCardKit::setSliderRowEnabled(m_pitLimiterSlider, m_config.pitLimiterEnabled);
}

// Takes a full copy first and then sets the controls from it. The signals stay connected, so a
// control that changes runs its handler, which writes to m_config; assigning m_config later would
// wipe out those writes. Controls that already show the right value emit nothing, which is why the
// enabled states and label texts are also set directly.
void EscCarPage::load(const AxisSettings &settings)
{
    m_config = settings;
    m_smoothDecelCheck->setChecked(m_config.smoothDeceleration);
    m_decelRateSlider->setValue(m_config.decelRate);
    m_config.decelRate = m_decelRateSlider->value();
    DriveCardKit::setSliderRowEnabled(m_decelRateSlider, m_config.smoothDeceleration);
    m_decelRateLabel->setText(QStringLiteral("%1%").arg(m_config.decelRate));

    m_pitLimiterCheck->setChecked(m_config.pitLimiterEnabled);
    m_pitLimiterSlider->setValue(m_config.pitLimiterValue);
    m_config.pitLimiterValue = m_pitLimiterSlider->value();
    DriveCardKit::setSliderRowEnabled(m_pitLimiterSlider, m_config.pitLimiterEnabled);
    m_pitLimiterLabel->setText(QString::number(m_config.pitLimiterValue));

    // A value outside a control's range is kept as the control shows it: what is seen is saved.
    m_reverseCheck->setChecked(m_config.reverseEnabled);
    m_reverseButtonSpin->setValue(m_config.reverseButtonIndex);
    m_reverseMaxSpin->setValue(m_config.reverseMaxPercent);
    // Same read-back as for the sliders: a loaded index of 200 is shown, and from here on kept, as
    // 127.
    m_config.reverseButtonIndex = m_reverseButtonSpin->value();
    m_config.reverseMaxPercent = m_reverseMaxSpin->value();
    m_reverseButtonSpin->setEnabled(m_config.reverseEnabled);
    m_reverseMaxSpin->setEnabled(m_config.reverseEnabled);
    // Loading does not stop a detection in progress, so the button has to stay disabled until
    // finishDetection releases it.
    m_detectButton->setEnabled(m_config.reverseEnabled && !m_detection);

    m_softStartCheck->setChecked(m_config.softStartEnabled);
    m_softStartDurationSlider->setValue(m_config.softStartDurationSec);
    m_softStartFloorSlider->setValue(m_config.softStartFloorPercent);
    m_config.softStartDurationSec = m_softStartDurationSlider->value();
    m_config.softStartFloorPercent = m_softStartFloorSlider->value();
    m_softStartDurationSlider->setEnabled(m_config.softStartEnabled);
    m_softStartFloorSlider->setEnabled(m_config.softStartEnabled);
    m_softStartDurationLabel->setText(QStringLiteral("%1s").arg(m_config.softStartDurationSec));
    m_softStartFloorLabel->setText(QStringLiteral("%1%").arg(m_config.softStartFloorPercent));

    m_stuckThrottleCheck->setChecked(m_config.stuckThrottleDetectionEnabled);
    m_spikeRejectionCheck->setChecked(m_config.throttleSpikeRejectionEnabled);

}

// Copies only the fields this page edits and leaves the rest of settings as the caller passed it
// in. A new control on this page needs its field added here as well as in load, or its changes
// never leave m_config.
void EscCarPage::writeTo(AxisSettings &settings) const
{
    settings.smoothDeceleration = m_config.smoothDeceleration;
    settings.decelRate = m_config.decelRate;
    settings.pitLimiterEnabled = m_config.pitLimiterEnabled;
    settings.pitLimiterValue = m_config.pitLimiterValue;
    settings.reverseEnabled = m_config.reverseEnabled;
    settings.reverseButtonIndex = m_config.reverseButtonIndex;
    settings.reverseMaxPercent = m_config.reverseMaxPercent;
    settings.softStartEnabled = m_config.softStartEnabled;
    settings.softStartDurationSec = m_config.softStartDurationSec;
    settings.softStartFloorPercent = m_config.softStartFloorPercent;
    settings.stuckThrottleDetectionEnabled = m_config.stuckThrottleDetectionEnabled;
    settings.throttleSpikeRejectionEnabled = m_config.throttleSpikeRejectionEnabled;
}

// Ends a running detection without a message and keeps the button index as it was. With none
// running it does nothing, so callers need not check first.
void EscCarPage::cancelDetection()
{
    if (m_detection)
        finishDetection(-1);
}

// Only the slider is locked; the rate stays in m_config and is still written out by writeTo while
// the option is off.
void EscCarPage::onSmoothDecelChanged(bool checked)
{
    m_config.smoothDeceleration = checked;
    DriveCardKit::setSliderRowEnabled(m_decelRateSlider, checked);
}

void EscCarPage::onDecelRateChanged(int value)
{
    m_config.decelRate = value;
    m_decelRateLabel->setText(QStringLiteral("%1%").arg(value));
}

void EscCarPage::onPitLimiterChanged(bool checked)
{
    m_config.pitLimiterEnabled = checked;
    DriveCardKit::setSliderRowEnabled(m_pitLimiterSlider, checked);
}

// Runs for drags by the user and also when load moves the slider, so the label follows both.
void EscCarPage::onPitLimiterSliderChanged(int value)
{
    m_config.pitLimiterValue = value;
    m_pitLimiterLabel->setText(QString::number(value));
}

// Switching reverse mode off does not end a running detection. The extra condition keeps the
// Detect button disabled if the mode is switched back on before that detection has finished.
void EscCarPage::onReverseEnabledChanged(bool checked)
{
    m_config.reverseEnabled = checked;
    m_reverseButtonSpin->setEnabled(checked);
    m_reverseMaxSpin->setEnabled(checked);
    m_detectButton->setEnabled(checked && !m_detection);
}

// Receives typed and detected indexes alike, since finishDetection goes through the spin box.
// While typing, a spin box reports each step by default, so entering 12 stores 1 first and then
// 12.
void EscCarPage::onReverseButtonChanged(int value)
{
    m_config.reverseButtonIndex = value;
}

void EscCarPage::onReverseMaxChanged(int value)
{
    m_config.reverseMaxPercent = value;
}

// Starts listening for a button press on the wheel base and returns at once; the result arrives
// later through one of the detection's signals. Without a controller or a connected wheel base it
// only shows a warning and leaves the page unchanged.
void EscCarPage::onDetectReverseButton()
{
    // One detection at a time: a second one would overwrite the pointer, and finishDetection could
    // no longer end the first.
    if (m_detection)
        return;
    InputDevice *wheel = m_controller ? m_controller->wheelBaseDevice() : nullptr;
    if (!wheel || !wheel->isConnected()) {
        cadrel::MessageBox::warning(window(), tr("Wheel Base Not Connected"),
                             tr("Please connect a wheel base to detect buttons."), QMessageBox::Ok);
        return;
    }
    m_detectButton->setText(tr("Press button..."));
    m_detectButton->setEnabled(false);
    // The page is the parent, so a detection still running when the page is destroyed goes with
    // it.
    m_detection = new ReverseButtonDetection(wheel, this);
    // The signals are connected before start, so an outcome reported straight away is not missed.
    // Each of them leads to finishDetection: detected passes the index on, the other two pass -1.
    connect(m_detection, &ReverseButtonDetection::detected, this, &EscCarPage::finishDetection);
    connect(m_detection, &ReverseButtonDetection::deviceLost, this, [this] { finishDetection(-1); });
    // The detection is ended before the message is shown, so the Detect button has its normal text
    // and state back while the box is open. The 5 seconds are only text here; the time limit
    // itself belongs to ReverseButtonDetection, and the two must be kept in step.
    connect(m_detection, &ReverseButtonDetection::timedOut, this, [this] {
        finishDetection(-1);
        cadrel::MessageBox::information(window(), tr("No Button Detected"),
                                 tr("No button press was detected within 5 seconds."), QMessageBox::Ok);
    });
    m_detection->start();
}

// Common end for success, timeout, lost device and cancel. An index of 0 or more is taken over as
// the new toggle button, while -1 means there is no result and leaves the earlier choice in place.
void EscCarPage::finishDetection(int buttonIndex)
{
    if (m_detection) {
        // Disconnecting first keeps a late signal from the same detection from ending a newer one.
        m_detection->disconnect(this);
        // This usually runs inside a signal sent by the detection itself, so deleting it directly
        // would destroy the sender while it is still emitting. deleteLater waits until control is
        // back in the event loop.
        m_detection->deleteLater();
        m_detection = nullptr;
    }
    m_detectButton->setText(tr("Detect"));
    // Reverse mode may have been switched off during the detection, so the button follows the
    // current setting instead of simply being enabled again.
    m_detectButton->setEnabled(m_config.reverseEnabled);
    // Setting the spin box also updates m_config through onReverseButtonChanged. If the index is
    // the one already shown, no signal is sent and none is needed, as m_config holds it already.
    if (buttonIndex >= 0)
        m_reverseButtonSpin->setValue(buttonIndex);
}

} // namespace rigvane
