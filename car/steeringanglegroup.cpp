/*
 * Builds the controls for the steering angle and keeps them in step with the dialog's record. A
 * button click or a slider move first writes m_working, then calls updateSteeringAngle, which
 * redraws the controls and the summary from the record. The record is thus the single source, and
 * effectiveAngle settles which angle counts when the stored one is 0 or too wide. updateReadout
 * stands apart: it is fed with the live steering and writes nothing back.
 */
#include "car/steeringanglegroup.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/sliderrow.h"
#include "profiles/axissettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace rigvane {

namespace {

QString degrees(int value)
{
    return QStringLiteral("%1°").arg(value);
}

} // namespace

SteeringAngleGroup::SteeringAngleGroup(AxisSettings *working, QWidget *parent)
    : QGroupBox(tr("Steering angle"), parent)
    , m_working(working)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);

    m_summary = cadrel::makeLabel(QString(), "secondary", this);
    layout->addWidget(m_summary);

    auto *quick = new QHBoxLayout;
    quick->setSpacing(6);
    for (int value : {240, 360, 540, 900, 0}) {
        QPushButton *button = cadrel::makeButton(value ? degrees(value) : tr("Full wheel"), false, this);
        button->setCheckable(true);
        // Listens to clicked, not toggled, so the setChecked calls in updateSteeringAngle do not
        // come back here. The refresh also re-checks a button whose own click has just unchecked
        // it.
        connect(button, &QPushButton::clicked, this, [this, value] {
            m_working->steeringAngleDeg = value;
            updateSteeringAngle();
        });
        m_quickButtons.append({value, button});
        quick->addWidget(button);
    }
    quick->addStretch();
    layout->addLayout(quick);

    m_angleRow = new cadrel::SliderRow(tr("Angle"), 90, 2520, effectiveAngle(*m_working), this);
    m_angleRow->slider()->setSingleStep(10);
    m_angleRow->slider()->setPageStep(90);
    m_angleRow->setFormatter(degrees);
    connect(m_angleRow, &cadrel::SliderRow::valueChanged, this, &SteeringAngleGroup::onAngleChanged);
    layout->addWidget(m_angleRow);

    m_wheelRow = new cadrel::SliderRow(tr("Your wheel"), 180, 2520, m_working->wheelRotationDeg, this);
    m_wheelRow->slider()->setSingleStep(10);
    m_wheelRow->slider()->setPageStep(90);
    m_wheelRow->setFormatter(degrees);
    connect(m_wheelRow, &cadrel::SliderRow::valueChanged, this, &SteeringAngleGroup::onWheelChanged);
    layout->addWidget(m_wheelRow);

    QLabel *hint = cadrel::makeLabel(
        tr("“Your wheel” is the rotation set in your wheel's own configuration software (such as "
           "Moza Pit House, Fanatec Control Panel, Logitech G HUB or Thrustmaster Control Panel). "
           "Most wheels default to 900°."),
        "muted", this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    m_readout = cadrel::makeLabel(QString(), "mono", this);
    layout->addWidget(m_readout);

    // Comes last because it touches the summary, the quick buttons and both rows. It also narrows
    // the angle slider from 2520 to the wheel's rotation.
    updateSteeringAngle();
}

// On a 900° wheel a stored 540 gives 540, while 0 or 1080 gives 900.
int SteeringAngleGroup::effectiveAngle(const AxisSettings &settings)
{
    const int angle = settings.steeringAngleDeg;
    return angle >= 1 && angle < settings.wheelRotationDeg ? angle : settings.wheelRotationDeg;
}

// 94 becomes 90 and 95 becomes 100.
int SteeringAngleGroup::roundToTen(int value)
{
    return int(std::lround(double(value) / 10.0)) * 10;
}

void SteeringAngleGroup::onAngleChanged(int value)
{
    int n = roundToTen(value);
    // The whole wheel is stored as 0, so a later wider rotation keeps meaning "all of it".
    if (n >= m_working->wheelRotationDeg)
        n = 0;
    if (n == m_working->steeringAngleDeg)
        return;
    m_working->steeringAngleDeg = n;
    updateSteeringAngle();
}

// The stored angle is left alone here. With 720 stored, narrowing the wheel to 540 makes the
// effective angle 540, and widening it to 900 brings 720 back.
void SteeringAngleGroup::onWheelChanged(int value)
{
    const int n = roundToTen(value);
    if (n == m_working->wheelRotationDeg)
        return;
    m_working->wheelRotationDeg = n;
    updateSteeringAngle();
}

void SteeringAngleGroup::updateSteeringAngle()
{
    const int r = m_working->wheelRotationDeg;
    const int a = effectiveAngle(*m_working);
    {
        // The rows must stay silent: a lower maximum can push the angle slider down, and its
        // signal would reach onAngleChanged and overwrite the stored angle.
        const QSignalBlocker angleBlocker(m_angleRow);
        const QSignalBlocker wheelBlocker(m_wheelRow);
        m_angleRow->slider()->setMaximum(r);
        m_angleRow->setValue(a);
        m_wheelRow->setValue(r);
    }
    for (const auto &[value, button] : m_quickButtons) {
        if (value > 0) {
            // A choice as wide as the wheel is disabled, since "Full wheel" covers it: at 900° the
            // 900 button is off and 540 stays on.
            button->setEnabled(value < r);
            button->setChecked(value == a);
        } else {
            button->setEnabled(true);
            button->setChecked(a == r);
        }
    }
    m_summary->setText(tr("Full lock at %1° each way (%2° lock-to-lock)").arg(a / 2).arg(a));
}

void SteeringAngleGroup::updateReadout(float steering)
{
    const double r = m_working->wheelRotationDeg;
    const double a = effectiveAngle(*m_working);
    // Half the rotation lies on each side of centre. On a 900° wheel, steering 0.7 is 315°, which
    // is past the 270° lock of a 540° angle, so the mark appears.
    const double e = r * double(steering) * 0.5;
    const QString mark = std::fabs(e) >= a * 0.5 ? tr(" · full lock") : QString();
    m_readout->setText(tr("Wheel now: %1°%2").arg(std::lround(e)).arg(mark));
}

} // namespace rigvane
