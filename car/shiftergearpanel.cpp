/*
 * Builds a row for each shifter position, where a button is bound by pressing it, and a throttle
 * limit for each forward gear. A Detect click records its row in m_detectGearIndex and starts both
 * the detector and a shared time-out. The first outcome sets that index back to -1, which makes
 * later answers for the same run fall through. A found button goes into the panel's mapping copy
 * and on to the controller at once. Limit edits go to the controller's settings and to the working
 * settings passed in, and then the computed labels are refreshed.
 */
#include "car/shiftergearpanel.h"

#include "cadrelui/messagebox.h"
#include "cadrelui/theme/fonts.h"
#include "car/axispill.h"
#include "car/retargettimeout.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "core/shifterdetector.h"
#include "profiles/axissettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

QString buttonText(int buttonIndex)
{
    // A negative index means no button is bound to the position.
    if (buttonIndex < 0)
        return ShifterGearPanel::tr("None");
    return QStringLiteral("Button %1").arg(buttonIndex);
}

} // namespace

ShifterGearPanel::ShifterGearPanel(RigvaneController *controller, AxisSettings *working,
                                   QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_working(working)
{
    // The panel edits its own copy of the mapping and hands it back whole after a detection.
    // Without a controller the copy keeps its default contents.
    if (m_controller)
        m_workingShifterMapping = m_controller->shifterMapping();
    // The controller's settings take precedence for the initial values. The working settings must
    // not be null in any case, since the change handlers write to them without a check.
    const AxisSettings current = m_controller ? m_controller->axisSettings() : *m_working;

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);

    for (int p = 0; p < PositionCount; ++p) {
        auto *frame = new QFrame(this);
        frame->setProperty("row", true);
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(14, 8, 10, 8);
        row->setSpacing(12);

        Row &r = m_rows[std::size_t(p)];
        r.name = new QLabel(positionName(p), frame);
        r.name->setFont(cadrel::font(14.5, 600));
        r.name->setMinimumWidth(80);
        row->addWidget(r.name);

        r.mapping = new QLabel(buttonText(m_workingShifterMapping.buttonIndex[std::size_t(p)]), frame);
        r.mapping->setStyleSheet(axisPillStyleSheet(AxisPill::Neutral));
        row->addWidget(r.mapping);
        row->addStretch();

        // Positions 0 and 1 are neutral and reverse and get no limit. Forward gears are indexed
        // from 0, so position 2 is gear index 0 and is shown as "Gear 1".
        if (p >= 2) {
            const int gear = p - 2;
            auto *spin = new QSpinBox(frame);
            spin->setRange(0, 100);
            spin->setSuffix(QStringLiteral("%"));
            // Set before the signal is connected, so that filling in the stored value does not run
            // the change handler and write settings during construction.
            spin->setValue(current.gearThrottleLimitPercent[std::size_t(gear)]);
            spin->setToolTip(tr("Max throttle % for %1").arg(positionName(p)));
            connect(spin, &QSpinBox::valueChanged, this,
                    [this, gear](int value) { onGearThrottleLimitChanged(gear, value); });
            m_spins[std::size_t(gear)] = spin;
            row->addWidget(spin);

            auto *value = new QLabel(frame);
            value->setProperty("role", "mono");
            value->setMinimumWidth(48);
            value->setToolTip(tr("Calculated CRSF value"));
            m_values[std::size_t(gear)] = value;
            row->addWidget(value);
        }

        r.detect = new QPushButton(tr("Detect"), frame);
        r.detect->setProperty("small", true);
        r.detect->setCursor(Qt::PointingHandCursor);
        r.detect->setToolTip(
            tr("Press the %1 position to detect which button it uses").arg(positionName(p)));
        connect(r.detect, &QPushButton::clicked, this, [this, p] { onDetectShifterGear(p); });
        row->addWidget(r.detect);

        layout->addWidget(frame);
    }

    m_limitPanel = new QWidget(this);
    auto *panel = new QHBoxLayout(m_limitPanel);
    panel->setContentsMargins(0, 8, 0, 0);
    panel->setSpacing(8);
    m_limitEnabled = new QCheckBox(tr("Enable Per-Gear Throttle Limits"), m_limitPanel);
    m_limitEnabled->setToolTip(tr("Limit maximum throttle based on current gear (like rev limiters per gear)"));
    // Also set before connecting: the toggled handler updates value labels and spin boxes and
    // writes to the controller, none of which should happen while the panel is being built.
    m_limitEnabled->setChecked(current.gearThrottleLimitEnabled);
    connect(m_limitEnabled, &QCheckBox::toggled, this,
            &ShifterGearPanel::onGearThrottleLimitEnabledChanged);
    panel->addWidget(m_limitEnabled);
    m_escInfo = new QPushButton(tr("ESC Info"), m_limitPanel);
    m_escInfo->setToolTip(tr("Show ESC configuration reference (what 100% means)"));
    connect(m_escInfo, &QPushButton::clicked, this, &ShifterGearPanel::onSetMaxThrottleClicked);
    panel->addWidget(m_escInfo);
    panel->addStretch();
    layout->addWidget(m_limitPanel);

    updateGearThrottleLimitLabels();
    for (QSpinBox *spin : m_spins)
        spin->setEnabled(m_limitEnabled->isChecked());
    layout->addStretch();

    // The detector polls the shifter itself, so detection works while nothing else polls it;
    // its time-out is the shared one started below, not one of its own.
    m_detector = new ShifterDetector(
        [this]() -> InputDevice * { return m_controller ? m_controller->shifterDevice() : nullptr; },
        this, 0);
    connect(m_detector, &ShifterDetector::finished, this, &ShifterGearPanel::onDetectorFinished);
}

QString ShifterGearPanel::positionName(int position)
{
    if (position == 0)
        return tr("Neutral");
    if (position == 1)
        return tr("Reverse");
    // Position 2 is the first forward gear, hence the offset of one.
    return tr("Gear %1").arg(position - 1);
}

QLabel *ShifterGearPanel::mappingLabel(int position) const
{
    // A position out of range gives null rather than an access past the array; the three accessors
    // below do likewise.
    return position >= 0 && position < PositionCount ? m_rows[std::size_t(position)].mapping : nullptr;
}

QPushButton *ShifterGearPanel::detectButton(int position) const
{
    return position >= 0 && position < PositionCount ? m_rows[std::size_t(position)].detect : nullptr;
}

QSpinBox *ShifterGearPanel::limitSpinBox(int gear) const
{
    return gear >= 0 && gear < GearCount ? m_spins[std::size_t(gear)] : nullptr;
}

QLabel *ShifterGearPanel::limitValueLabel(int gear) const
{
    return gear >= 0 && gear < GearCount ? m_values[std::size_t(gear)] : nullptr;
}

void ShifterGearPanel::onDetectShifterGear(int position)
{
    if (position < 0 || position >= PositionCount)
        return;
    InputDevice *shifter = m_controller ? m_controller->shifterDevice() : nullptr;
    if (!shifter || !shifter->isConnected()) {
        cadrel::MessageBox::warning(this, tr("No Device"), tr("No shifter device is connected."),
                             QMessageBox::Ok);
        return;
    }
    // One gear detection at a time: a row whose detection is replaced returns to normal. An
    // axis detection under way goes on; only the shared time-out becomes this one's.
    if (m_detectGearIndex >= 0 && m_detectGearIndex != position)
        restoreRow(m_detectGearIndex);
    m_detectGearIndex = position;
    Row &r = m_rows[std::size_t(position)];
    // Makes the delayed reset of an earlier "Detected!" on this row outdated. Without it that
    // reset would put "Detect" back on the button while the row is listening again.
    ++r.generation;
    r.detect->setText(tr("Press gear..."));
    r.detect->setEnabled(false);
    m_detector->start(position);
    retargetTimeout(detectTimeoutTimer(), this, [this, position] { onDetectShifterGearTimeout(position); },
                    ShifterDetector::TimeoutMs);
}

// Creates the timer on first use and returns the same one afterwards. Because it is shared,
// whoever starts a time-out goes through retargetTimeout(), which drops the previous listener.
QTimer *ShifterGearPanel::detectTimeoutTimer()
{
    if (!m_detectTimeout) {
        m_detectTimeout = new QTimer(this);
        m_detectTimeout->setSingleShot(true);
    }
    return m_detectTimeout;
}

// Sorts the detector's three outcomes: success with a button, failure with a position, treated
// like the time-out, and failure with a negative position, which means the device is gone.
void ShifterGearPanel::onDetectorFinished(int position, int buttonIndex, bool success)
{
    if (success) {
        onGearDetected(position, buttonIndex);
        return;
    }
    if (position >= 0) {
        onDetectShifterGearTimeout(position);
        return;
    }
    // The shifter went away while we listened.
    if (m_detectGearIndex < 0)
        return;
    restoreRow(m_detectGearIndex);
    // Cleared before the message is shown, so a time-out still pending finds no detection under
    // way and returns without a second message.
    m_detectGearIndex = -1;
    cadrel::MessageBox::warning(this, tr("No Device"), tr("No shifter device is connected."),
                         QMessageBox::Ok);
}

void ShifterGearPanel::onGearDetected(int position, int buttonIndex)
{
    // Accepts only an answer for the row now listening; one for a replaced or finished detection
    // must not change the mapping.
    if (position < 0 || position != m_detectGearIndex)
        return;
    m_workingShifterMapping.buttonIndex[std::size_t(position)] = buttonIndex;
    Row &r = m_rows[std::size_t(position)];
    // The number is kept for the delayed reset below. If this detection gets 4 and the user clicks
    // Detect again before the reset runs, the row stands at 5 and the reset leaves it alone.
    const int generation = ++r.generation;
    r.mapping->setText(buttonText(buttonIndex));
    r.mapping->setStyleSheet(axisPillStyleSheet(AxisPill::Detected));
    r.detect->setText(tr("Detected!"));
    r.detect->setEnabled(true);
    m_detectGearIndex = -1;
    // Takes effect at once, without waiting for the surrounding dialog to be applied.
    if (m_controller)
        m_controller->setShifterMapping(m_workingShifterMapping);
    // With the panel as context object, the callback is dropped if the panel is destroyed first.
    QTimer::singleShot(DetectedShownMs, this, [this, position, generation] {
        Row &row = m_rows[std::size_t(position)];
        if (row.generation != generation)
            return;
        row.detect->setText(tr("Detect"));
        row.mapping->setStyleSheet(axisPillStyleSheet(AxisPill::Neutral));
    });
}

void ShifterGearPanel::onDetectShifterGearTimeout(int position)
{
    // The shared timer is not stopped when a button is found, so it may still fire afterwards; the
    // index is then -1 or another row's, and nothing happens.
    if (position < 0 || position != m_detectGearIndex)
        return;
    // Ends the polling first, so that a press made while the message is open is not taken as an
    // answer.
    m_detector->cancel();
    restoreRow(position);
    m_detectGearIndex = -1;
    cadrel::MessageBox::information(this, tr("No Button Detected"),
                             tr("No button press was detected. Try again and hold the gear position."),
                             QMessageBox::Ok);
}

// Puts a row back to its idle look and outdates any pending reset. It neither checks the position
// nor touches m_detectGearIndex; callers pass a valid row and update the index themselves.
void ShifterGearPanel::restoreRow(int position)
{
    Row &r = m_rows[std::size_t(position)];
    ++r.generation;
    r.detect->setText(tr("Detect"));
    r.detect->setEnabled(true);
    r.mapping->setStyleSheet(axisPillStyleSheet(AxisPill::Neutral));
}

// Drops the panel's mapping copy in favour of the controller's and rewrites the labels. The limit
// spin boxes and the check box keep what they show.
void ShifterGearPanel::reloadShifterMapping()
{
    if (m_controller)
        m_workingShifterMapping = m_controller->shifterMapping();
    writeMappingLabels();
    updateGearThrottleLimitLabels();
}

void ShifterGearPanel::writeMappingLabels()
{
    for (int p = 0; p < PositionCount; ++p)
        m_rows[std::size_t(p)].mapping->setText(
            buttonText(m_workingShifterMapping.buttonIndex[std::size_t(p)]));
}

void ShifterGearPanel::onGearThrottleLimitEnabledChanged(bool checked)
{
    if (m_controller) {
        // Changes this one field in a fresh copy of the controller's settings. Passing the working
        // settings instead would also apply whatever other edits they hold.
        AxisSettings applied = m_controller->axisSettings();
        applied.gearThrottleLimitEnabled = checked;
        m_controller->setAxisSettings(applied);
    }
    m_working->gearThrottleLimitEnabled = checked;
    // Has to follow the write above, because the labels are computed from the controller's
    // settings when there is a controller.
    updateGearThrottleLimitLabels();
    for (QSpinBox *spin : m_spins)
        spin->setEnabled(checked);
}

void ShifterGearPanel::onGearThrottleLimitChanged(int gear, int percent)
{
    if (gear < 0 || gear >= GearCount)
        return;
    // Follows the same path as the check box: one field in the controller's settings, the same
    // field in the working settings, then the labels.
    if (m_controller) {
        AxisSettings applied = m_controller->axisSettings();
        applied.gearThrottleLimitPercent[std::size_t(gear)] = percent;
        m_controller->setAxisSettings(applied);
    }
    m_working->gearThrottleLimitPercent[std::size_t(gear)] = percent;
    updateGearThrottleLimitLabels();
}

// Gives the two end points that both the limit labels and the reference message use, so the
// numbers shown in the two places agree.
void ShifterGearPanel::escRange(int *neutral, int *fullForward) const
{
    const AxisSettings &s = m_controller ? m_controller->axisSettings() : *m_working;
    // The standard range is used whatever custom values are stored.
    *neutral = s.escMode != 0 ? s.escNeutral : 992;
    *fullForward = s.escMode != 0 ? s.escFullForward : 1811;
}

void ShifterGearPanel::updateGearThrottleLimitLabels()
{
    int neutral = 0;
    int fullForward = 0;
    escRange(&neutral, &fullForward);
    const AxisSettings &s = m_controller ? m_controller->axisSettings() : *m_working;
    for (int g = 0; g < GearCount; ++g) {
        const double percent = s.gearThrottleLimitPercent[std::size_t(g)];
        // Places the percentage between neutral and full forward and cuts the fraction. In the
        // standard range 0% gives 992, 100% gives 1811, and 50% gives 992 + 409.5, shown as 1401.
        // The labels are computed whether or not the limits are enabled.
        const int value = int(double(neutral) + percent / 100.0 * double(fullForward - neutral));
        m_values[std::size_t(g)]->setText(QString::number(value));
    }
}

void ShifterGearPanel::onSetMaxThrottleClicked()
{
    int neutral = 0;
    int fullForward = 0;
    // Read at each click, so the message shows the range in force at that moment.
    escRange(&neutral, &fullForward);
    cadrel::MessageBox::information(
        this, tr("ESC Configuration Reference"),
        tr("Current ESC Configuration:\n\nNeutral: %1\nFull Forward (100%%): %2\n\n"
           "Gear throttle limits are calculated as:\n"
           "Limit = Neutral + (Percent × (FullForward - Neutral))")
            .arg(neutral)
            .arg(fullForward));
}

} // namespace rigvane
