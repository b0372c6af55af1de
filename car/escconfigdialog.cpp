#include "car/escconfigdialog.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/messagebox.h"
#include "car/crsfrangepreview.h"
#include "car/reversebuttondetection.h"
#include "car/steeringrangepreview.h"
#include "car/steeringtrim.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "profiles/profilemanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace rigvane {

EscConfigDialog::EscConfigDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_esc(controller ? controller->profileManager() : nullptr)
{
    setWindowTitle(tr("Drive Settings"));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                    | Qt::WindowCloseButtonHint)
                   & ~Qt::WindowSystemMenuHint);
    setMinimumSize(780, 600);
    resize(820, 650);

    if (m_controller) {
        const AxisSettings &live = m_controller->axisSettings();
        m_savedLeft = live.steeringLeft;
        m_savedCenter = live.steeringCenter;
        m_savedRight = live.steeringRight;
    }
    m_esc.load(m_config);

    buildUi();
    cadrel::applyDialogChrome(this, QString());
}

EscConfigDialog::~EscConfigDialog()
{
    // Torn down while still open (its window closing under it): the live end points must not
    // outlive a dialog that was never accepted.
    if (!m_finished)
        restoreSteering();
}

void EscConfigDialog::setConfig(const AxisSettings &settings)
{
    m_config = settings;
    m_esc.load(settings);
    m_esc.writeTo(m_config);
    fillEscModes();
    showEscValues();

    showSteering();
    pushSteering();

    m_smoothDecelCheck->setChecked(m_config.smoothDeceleration);
    m_decelRateSlider->setValue(m_config.decelRate);
    m_config.decelRate = m_decelRateSlider->value();
    setSliderRowEnabled(m_decelRateSlider, m_config.smoothDeceleration);
    m_decelRateLabel->setText(QStringLiteral("%1%").arg(m_config.decelRate));

    m_pitLimiterCheck->setChecked(m_config.pitLimiterEnabled);
    m_pitLimiterSlider->setValue(m_config.pitLimiterValue);
    m_config.pitLimiterValue = m_pitLimiterSlider->value();
    setSliderRowEnabled(m_pitLimiterSlider, m_config.pitLimiterEnabled);
    m_pitLimiterLabel->setText(QString::number(m_config.pitLimiterValue));

    // A value outside a control's range is kept as the control shows it: what is seen is saved.
    m_reverseCheck->setChecked(m_config.reverseEnabled);
    m_reverseButtonSpin->setValue(m_config.reverseButtonIndex);
    m_reverseMaxSpin->setValue(m_config.reverseMaxPercent);
    m_config.reverseButtonIndex = m_reverseButtonSpin->value();
    m_config.reverseMaxPercent = m_reverseMaxSpin->value();
    m_reverseButtonSpin->setEnabled(m_config.reverseEnabled);
    m_reverseMaxSpin->setEnabled(m_config.reverseEnabled);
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

    updateEscControls();
}

AxisSettings EscConfigDialog::config() const
{
    AxisSettings settings = m_config;
    m_esc.writeTo(settings);
    return settings;
}

void EscConfigDialog::applyRadioCalibration(int throttleMax, int throttleNeutral, int throttleReverse,
                                            int steeringLeft, int steeringCenter, int steeringRight)
{
    AxisSettings settings = config();
    settings.escMode = EscModeState::CustomMode;
    settings.escFullForward = throttleMax;
    settings.escNeutral = throttleNeutral;
    settings.escFullReverse = throttleReverse;
    settings.steeringLeft = steeringLeft;
    settings.steeringCenter = steeringCenter;
    settings.steeringRight = steeringRight;
    setConfig(settings);
}

void EscConfigDialog::done(int result)
{
    m_finished = true;
    if (m_detection)
        finishDetection(-1);
    if (result != QDialog::Accepted)
        restoreSteering();
    QDialog::done(result);
}

// ---- ESC mode and presets ----

void EscConfigDialog::fillEscModes()
{
    const QSignalBlocker blocker(m_escModeCombo);
    m_escModeCombo->clear();
    const QList<EscModeItem> items = m_esc.items();
    for (const EscModeItem &item : items) {
        if (item.kind == EscModeItem::Separator)
            m_escModeCombo->insertSeparator(m_escModeCombo->count());
        else
            m_escModeCombo->addItem(item.text, item.data);
    }
    m_escModeCombo->setCurrentIndex(m_esc.currentIndex(items));
}

void EscConfigDialog::showEscValues()
{
    for (auto [slider, value] : {std::pair{m_neutralSlider, m_esc.neutral()},
                                 std::pair{m_forwardSlider, m_esc.fullForward()},
                                 std::pair{m_reverseSlider, m_esc.fullReverse()}}) {
        const QSignalBlocker blocker(slider);
        setSliderRowValue(slider, value);
    }
    m_crsfPreview->setValues(m_esc.fullReverse(), m_esc.neutral(), m_esc.fullForward());
}

void EscConfigDialog::updateEscControls()
{
    for (QSlider *slider : {m_neutralSlider, m_forwardSlider, m_reverseSlider})
        setSliderRowEnabled(slider, m_esc.valuesEditable());
    updatePresetButton();
}

void EscConfigDialog::updatePresetButton()
{
    m_deletePresetButton->setVisible(m_esc.deleteVisible());
    m_savePresetButton->setText(m_esc.saveUpdatesPreset() ? tr("Update Preset") : tr("Save as Preset..."));
    m_savePresetButton->setVisible(m_esc.saveVisible());
}

void EscConfigDialog::onEscModeChanged(int modeIndex)
{
    if (modeIndex < 0)
        return;
    if (m_esc.choose(m_escModeCombo->itemData(modeIndex)))
        showEscValues();
    updateEscControls();
}

void EscConfigDialog::onNeutralSliderChanged(int value)
{
    m_esc.setNeutral(value);
    m_crsfPreview->setValues(m_esc.fullReverse(), m_esc.neutral(), m_esc.fullForward());
}

void EscConfigDialog::onForwardSliderChanged(int value)
{
    m_esc.setFullForward(value);
    m_crsfPreview->setValues(m_esc.fullReverse(), m_esc.neutral(), m_esc.fullForward());
}

void EscConfigDialog::onReverseSliderChanged(int value)
{
    m_esc.setFullReverse(value);
    m_crsfPreview->setValues(m_esc.fullReverse(), m_esc.neutral(), m_esc.fullForward());
}

void EscConfigDialog::onSavePreset()
{
    if (m_esc.saveUpdatesPreset()) {
        if (m_esc.updatePreset()) {
            cadrel::MessageBox::information(this, tr("Preset Updated"),
                                     tr("The preset has been updated with the current values."),
                                     QMessageBox::Ok);
        } else {
            fillEscModes();
            updateEscControls();
            cadrel::MessageBox::warning(this, tr("Preset Not Updated"),
                                 tr("The selected preset no longer exists, so nothing was saved. "
                                    "Save the values as a new preset instead."),
                                 QMessageBox::Ok);
        }
        return;
    }
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("Save ESC Preset"), tr("Preset name:"),
                                               QLineEdit::Normal, tr("My ESC Preset"), &ok);
    if (!ok || m_esc.saveAsPreset(name).isEmpty())
        return;
    fillEscModes();
    updateEscControls();
}

void EscConfigDialog::onDeletePreset()
{
    const QString name = m_esc.presetName();
    if (name.isNull() && !m_esc.deleteVisible())
        return;
    if (m_esc.presetName().isEmpty() && name.isNull())
        return;
    const auto answer = cadrel::MessageBox::question(
        this, tr("Delete Preset"), tr("Are you sure you want to delete the preset \"%1\"?").arg(name),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_esc.deletePreset();
    fillEscModes();
    updateEscControls();
}

void EscConfigDialog::onEscPresetsChanged()
{
    m_esc.syncWithPresets();
    fillEscModes();
    updateEscControls();
}

void EscConfigDialog::onRadioCalibration()
{
    emit radioCalibrationRequested();
}

// ---- steering end points and trim ----

void EscConfigDialog::showSteering()
{
    for (auto [slider, value] : {std::pair{m_leftSlider, m_config.steeringLeft},
                                 std::pair{m_centerSlider, m_config.steeringCenter},
                                 std::pair{m_rightSlider, m_config.steeringRight}}) {
        const QSignalBlocker blocker(slider);
        setSliderRowValue(slider, value);
    }
    m_steeringPreview->setValues(m_config.steeringLeft, m_config.steeringCenter, m_config.steeringRight);
    m_trimGuard = true;
    m_trimSlider->setValue(SteeringTrim::trimForCenter(m_config.steeringCenter));
    m_trimGuard = false;
    m_trimLabel->setText(SteeringTrim::labelText(m_config.steeringCenter));
}

void EscConfigDialog::pushSteering()
{
    if (m_controller)
        m_controller->setSteeringEndpoints(m_config.steeringLeft, m_config.steeringCenter,
                                           m_config.steeringRight);
}

void EscConfigDialog::restoreSteering()
{
    if (m_controller)
        m_controller->setSteeringEndpoints(m_savedLeft, m_savedCenter, m_savedRight);
}

void EscConfigDialog::onSteeringLeftSliderChanged(int value)
{
    m_config.steeringLeft = value;
    m_steeringPreview->setValues(m_config.steeringLeft, m_config.steeringCenter, m_config.steeringRight);
    pushSteering();
}

void EscConfigDialog::onSteeringRightSliderChanged(int value)
{
    m_config.steeringRight = value;
    m_steeringPreview->setValues(m_config.steeringLeft, m_config.steeringCenter, m_config.steeringRight);
    pushSteering();
}

void EscConfigDialog::onSteeringCenterSliderChanged(int value)
{
    m_config.steeringCenter = value;
    m_steeringPreview->setValues(m_config.steeringLeft, m_config.steeringCenter, m_config.steeringRight);
    pushSteering();
    if (!m_trimGuard) {
        m_trimGuard = true;
        m_trimSlider->setValue(SteeringTrim::trimForCenter(value));
        m_trimGuard = false;
    }
    m_trimLabel->setText(SteeringTrim::labelText(value));
}

void EscConfigDialog::onSteeringTrimChanged(int trim)
{
    if (m_trimGuard)
        return;
    m_trimGuard = true;
    m_centerSlider->setValue(SteeringTrim::centerForTrim(trim));
    m_trimGuard = false;
}

// ---- the Car tab ----

void EscConfigDialog::onSmoothDecelChanged(bool checked)
{
    m_config.smoothDeceleration = checked;
    setSliderRowEnabled(m_decelRateSlider, checked);
}

void EscConfigDialog::onDecelRateChanged(int value)
{
    m_config.decelRate = value;
    m_decelRateLabel->setText(QStringLiteral("%1%").arg(value));
}

void EscConfigDialog::onPitLimiterChanged(bool checked)
{
    m_config.pitLimiterEnabled = checked;
    setSliderRowEnabled(m_pitLimiterSlider, checked);
}

void EscConfigDialog::onPitLimiterSliderChanged(int value)
{
    m_config.pitLimiterValue = value;
    m_pitLimiterLabel->setText(QString::number(value));
}

void EscConfigDialog::onReverseEnabledChanged(bool checked)
{
    m_config.reverseEnabled = checked;
    m_reverseButtonSpin->setEnabled(checked);
    m_reverseMaxSpin->setEnabled(checked);
    m_detectButton->setEnabled(checked && !m_detection);
}

void EscConfigDialog::onReverseButtonChanged(int value)
{
    m_config.reverseButtonIndex = value;
}

void EscConfigDialog::onReverseMaxChanged(int value)
{
    m_config.reverseMaxPercent = value;
}

void EscConfigDialog::onDetectReverseButton()
{
    if (m_detection)
        return;
    InputDevice *wheel = m_controller ? m_controller->wheelBaseDevice() : nullptr;
    if (!wheel || !wheel->isConnected()) {
        cadrel::MessageBox::warning(this, tr("Wheel Base Not Connected"),
                             tr("Please connect a wheel base to detect buttons."), QMessageBox::Ok);
        return;
    }
    m_detectButton->setText(tr("Press button..."));
    m_detectButton->setEnabled(false);
    m_detection = new ReverseButtonDetection(wheel, this);
    connect(m_detection, &ReverseButtonDetection::detected, this, &EscConfigDialog::finishDetection);
    connect(m_detection, &ReverseButtonDetection::deviceLost, this, [this] { finishDetection(-1); });
    connect(m_detection, &ReverseButtonDetection::timedOut, this, [this] {
        finishDetection(-1);
        cadrel::MessageBox::information(this, tr("No Button Detected"),
                                 tr("No button press was detected within 5 seconds."), QMessageBox::Ok);
    });
    m_detection->start();
}

void EscConfigDialog::finishDetection(int buttonIndex)
{
    if (m_detection) {
        m_detection->disconnect(this);
        m_detection->deleteLater();
        m_detection = nullptr;
    }
    m_detectButton->setText(tr("Detect"));
    m_detectButton->setEnabled(m_config.reverseEnabled);
    if (buttonIndex >= 0)
        m_reverseButtonSpin->setValue(buttonIndex);
}

// ---- footer ----

void EscConfigDialog::onResetToDefaults()
{
    const AxisSettings defaults;
    AxisSettings settings = config();
    settings.escMode = defaults.escMode;
    settings.escPresetId.clear();
    settings.escNeutral = defaults.escNeutral;
    settings.escFullForward = defaults.escFullForward;
    settings.escFullReverse = defaults.escFullReverse;
    settings.steeringLeft = defaults.steeringLeft;
    settings.steeringCenter = defaults.steeringCenter;
    settings.steeringRight = defaults.steeringRight;
    settings.smoothDeceleration = defaults.smoothDeceleration;
    settings.decelRate = defaults.decelRate;
    settings.pitLimiterEnabled = defaults.pitLimiterEnabled;
    settings.pitLimiterValue = defaults.pitLimiterValue;
    settings.reverseEnabled = defaults.reverseEnabled;
    settings.reverseButtonIndex = defaults.reverseButtonIndex;
    settings.reverseMaxPercent = defaults.reverseMaxPercent;
    settings.softStartEnabled = defaults.softStartEnabled;
    settings.softStartDurationSec = defaults.softStartDurationSec;
    settings.softStartFloorPercent = defaults.softStartFloorPercent;
    settings.stuckThrottleDetectionEnabled = defaults.stuckThrottleDetectionEnabled;
    settings.throttleSpikeRejectionEnabled = defaults.throttleSpikeRejectionEnabled;
    setConfig(settings);
}

void EscConfigDialog::onApply()
{
    accept();
}

// ---- slider rows ----

void EscConfigDialog::setSliderRowEnabled(QSlider *slider, bool enabled)
{
    slider->setEnabled(enabled);
    if (auto *spin = slider->property("_spinBox").value<QSpinBox *>())
        spin->setEnabled(enabled);
}

void EscConfigDialog::setSliderRowValue(QSlider *slider, int value)
{
    slider->setValue(value);
    if (auto *spin = slider->property("_spinBox").value<QSpinBox *>()) {
        const QSignalBlocker blocker(spin);
        spin->setValue(value);
    }
}

} // namespace rigvane
