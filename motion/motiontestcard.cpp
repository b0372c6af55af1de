/*
 * Builds a card with a test selector, parameter sliders, a run button and controller actions. Only
 * the section for single-axis tests exists from the start; the free, full-system and haptics
 * sections are built when first asked for, through getters that create them. Until the free
 * section exists, actuator rows live as plain records in m_pendingAxisRows, and building it turns
 * them into sliders in m_axisRows. Moving a slider commands the controller, while position reports
 * return through updateAxisRows(), which blocks signals and respects recent moves so that the two
 * directions do not feed each other.
 */
#include "motion/motiontestcard.h"

#include "cadrelui/components/dot.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/sliderrow.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "motion/motionrunbutton.h"
#include "motion/motionsystemcontroller.h"
#include "cadrelui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

// Hands back the section and, through the last argument, its layout. Margins are zero so the
// content lines up with the rest of the card; the parent owns the section, which owns the layout.
QWidget *makeSection(int spacing, QWidget *parent, QVBoxLayout **layout)
{
    auto *section = new QWidget(parent);
    *layout = new QVBoxLayout(section);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return section;
}

QLabel *makeMutedText(const QString &text, QWidget *parent)
{
    QLabel *label = cadrel::makeLabel(text, "muted", parent);
    label->setWordWrap(true);
    return label;
}

// Sliders hold whole numbers, so finer quantities are scaled and the formatter converts them for
// display: 50 on the Speed row reads 0.50 Hz, 5 on the Amplitude row 0.5 mm.
cadrel::SliderRow *makeRow(const QString &label, int minimum, int maximum, int value,
                           std::function<QString(int)> formatter, QWidget *parent)
{
    auto *row = new cadrel::SliderRow(label, minimum, maximum, value, parent);
    row->setFormatter(std::move(formatter));
    return row;
}

} // namespace

const QList<MotionTestCard::HapticPreset> &MotionTestCard::hapticPresets()
{
    // QT_TR_NOOP only marks the names for translation; tr() is applied when the buttons are made.
    // The numbers are tenths of a millimetre and hertz, so Kerb is 2.0 mm at 12 Hz. Keep them
    // inside the slider ranges of 1 to 50 and 5 to 80.
    static const QList<HapticPreset> presets = {
        {QT_TR_NOOP("Road texture"), 4, 30},
        {QT_TR_NOOP("Kerb"), 20, 12},
        {QT_TR_NOOP("Engine"), 3, 45},
        {QT_TR_NOOP("Impact"), 40, 8},
    };
    return presets;
}

MotionTestCard::MotionTestCard(MotionSystemController *controller, Clock clock, QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
    , m_controller(controller)
    , m_clock(std::move(clock))
{
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(16);
    body->addLayout(cadrel::makeCardHeader(tr("Motion test"),
                                           tr("Run one motion pattern to check the platform")));
    // Stays empty until setTargets() fills it.
    m_targets = new cadrel::Segmented({}, this);
    body->addWidget(m_targets);

    QVBoxLayout *layout = nullptr;
    m_dofSection = makeSection(12, this, &layout);
    m_travel = makeRow(tr("Travel"), 5, 100, 30, [](int v) { return tr("%1 %").arg(v); },
                       m_dofSection);
    // In hundredths of a hertz: 10 to 300 means 0.10 to 3.00 Hz. Code that reads the raw value has
    // to divide by 100.
    m_speed = makeRow(tr("Speed"), 10, 300, 50,
                      [](int v) { return tr("%1 Hz").arg(v / 100.0, 0, 'f', 2); }, m_dofSection);
    m_speed->setToolTip(tr("Oscillation frequency of the test pattern"));
    m_duration = makeRow(tr("Duration"), 1, 30, 5, [](int v) { return tr("%1 s").arg(v); },
                         m_dofSection);
    layout->addWidget(m_travel);
    layout->addWidget(m_speed);
    layout->addWidget(m_duration);
    body->addWidget(m_dofSection);

    m_run = new MotionRunButton(tr("Run test"), this);
    m_run->setProperty("primary", true);
    m_run->setCursor(Qt::PointingHandCursor);
    m_run->setMinimumHeight(48);
    m_run->setStyleSheet(QStringLiteral("QPushButton { min-height: 46px; border-radius: 12px; "
                                        "font-size: 11pt; font-weight: 600; }"));
    // The sections built later are inserted relative to this button, so it must be in the body
    // layout before any of them is asked for.
    body->addWidget(m_run);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_home = makeActionButton(tr("Auto home"), &m_homeDot, this);
    m_home->setToolTip(tr("Re-run the homing sequence (PH). The way out of FAIL after fixing the "
                          "cause; safe any time the rig is idle."));
    m_calibration = makeActionButton(tr("Calibration"), &m_calibrationDot, this);
    m_calibration->setToolTip(tr("Toggle the controller's calibration mode"));
    m_release = new QPushButton(tr("Release"), this);
    m_release->setProperty("danger", true);
    m_release->setCursor(Qt::PointingHandCursor);
    m_release->setMinimumHeight(40);
    m_release->setToolTip(tr("Soft E-stop (PR): servos go slack instantly, from any state. "
                             "Motion stays disabled until Auto home."));
    actions->addWidget(m_home, 1);
    actions->addWidget(m_calibration, 1);
    actions->addWidget(m_release, 1);
    body->addLayout(actions);

    m_hint = cadrel::makeLabel(QString(), "muted", this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    body->addWidget(m_hint);
}

// Runs once, from freeSection(). It replays what was recorded while the section did not exist: the
// actuator count, the selection and the pending rows.
void MotionTestCard::buildFreeSection()
{
    QVBoxLayout *layout = nullptr;
    m_freeSection = makeSection(10, this, &layout);
    layout->addWidget(makeMutedText(tr("Direct actuator control — position in mm. Speed and "
                                       "acceleration follow the platform settings."),
                                    m_freeSection));
    auto *targetRow = new QHBoxLayout;
    targetRow->setSpacing(12);
    QLabel *targetLabel = cadrel::makeLabel(tr("Test target"), nullptr, m_freeSection);
    targetLabel->setFont(cadrel::font(14, 500));
    targetLabel->setMinimumWidth(110);
    targetRow->addWidget(targetLabel);
    m_actuators = new cadrel::Segmented({}, m_freeSection);
    m_actuators->setMaximumHeight(44);
    targetRow->addWidget(m_actuators, 1);
    layout->addLayout(targetRow);
    // A column of its own, so rows added later still land below the selector.
    m_axisColumn = new QVBoxLayout;
    m_axisColumn->setSpacing(10);
    layout->addLayout(m_axisColumn);
    placeSection(m_freeSection, m_run);

    // Fills the selector with the stored values. The signal is connected afterwards, so this first
    // fill is not reported as a user's choice.
    setActuatorCount(m_actuatorCount, m_selectedActuator);
    connect(m_actuators, &cadrel::Segmented::currentIndexChanged, this,
            &MotionTestCard::actuatorChosen);
    // In the order they were asked for: actuators are added counting up.
    for (auto it = m_pendingAxisRows.cbegin(); it != m_pendingAxisRows.cend(); ++it)
        addAxisRow(it.key(), it.value());
    // An actuator must be in only one of the two maps: a leftover record would keep taking reports
    // meant for the real slider.
    m_pendingAxisRows.clear();
}

// Calling this creates the section. Code that only wants to know whether it exists must test
// m_freeSection, as showSections() does.
QWidget *MotionTestCard::freeSection()
{
    if (!m_freeSection)
        buildFreeSection();
    return m_freeSection;
}

cadrel::Segmented *MotionTestCard::actuatorSelector()
{
    freeSection();
    return m_actuators;
}

// Building the section first moves the pending rows into the map. The result is a copy: its
// widgets are the live ones, but changing a lastMovedMs in it does not reach the card.
QMap<int, MotionTestCard::AxisRow> MotionTestCard::axisRows()
{
    freeSection();
    return m_axisRows;
}

// The section is hidden before it enters the layout and stays so until showSections() reveals it.
// The before widget must already be in the body; for one that is not, indexOf() gives -1 and the
// section would go to the end.
void MotionTestCard::placeSection(QWidget *section, QWidget *before)
{
    section->hide();
    QVBoxLayout *body = bodyLayout();
    body->insertWidget(body->indexOf(before), section);
}

void MotionTestCard::buildFullSection()
{
    QVBoxLayout *layout = nullptr;
    m_fullSection = makeSection(10, this, &layout);
    layout->addWidget(makeMutedText(
        tr("Overall mechanical test: cycles every actuator through gentle full sweeps, punchy "
           "short-throws, all-together passes and the platform's mixed motions (traction loss on "
           "2DOF, pitch/roll on 3/5DOF) for the selected time. Release aborts."),
        m_fullSection));
    // Counted in minutes, while the other duration sliders count seconds.
    m_totalTime = makeRow(tr("Total time"), 1, 30, 5, [](int v) { return tr("%1 min").arg(v); },
                          m_fullSection);
    layout->addWidget(m_totalTime);
    // Goes in front of the nearest later section that exists. Together with the two other builders
    // this keeps the order full system, haptics, free, run button, whichever section is built
    // first.
    placeSection(m_fullSection, m_hapticsSection ? m_hapticsSection
                                : m_freeSection  ? m_freeSection
                                                 : m_run);
}

void MotionTestCard::buildHapticsSection()
{
    QVBoxLayout *layout = nullptr;
    m_hapticsSection = makeSection(12, this, &layout);
    layout->addWidget(makeMutedText(tr("How in-game haptics will feel: a small, fast vibration "
                                       "of all actuators around park. Pick a preset or set your "
                                       "own."),
                                    m_hapticsSection));
    // Added to the layout before the sliders so that it appears above them; its buttons follow in
    // the loop below.
    auto *presetRow = new QHBoxLayout;
    presetRow->setSpacing(8);
    layout->addLayout(presetRow);
    m_amplitude = makeRow(tr("Amplitude"), 1, 50, 5,
                          [](int v) { return tr("%1 mm").arg(v / 10.0, 0, 'f', 1); },
                          m_hapticsSection);
    m_frequency = makeRow(tr("Frequency"), 5, 80, 30, [](int v) { return tr("%1 Hz").arg(v); },
                          m_hapticsSection);
    m_hapticDuration = makeRow(tr("Duration"), 1, 30, 3, [](int v) { return tr("%1 s").arg(v); },
                               m_hapticsSection);
    for (const HapticPreset &preset : hapticPresets()) {
        QPushButton *button = cadrel::makeButton(tr(preset.name), false, m_hapticsSection);
        presetRow->addWidget(button, 1);
        m_presets.append(button);
        // A preset sets amplitude and frequency and leaves the duration alone. Impact, for
        // instance, puts the sliders at 40 and 8, that is 4.0 mm at 8 Hz.
        connect(button, &QPushButton::clicked, this, [this, preset] {
            m_amplitude->setValue(preset.amplitudeTenthMm);
            m_frequency->setValue(preset.hz);
        });
    }
    layout->addWidget(m_amplitude);
    layout->addWidget(m_frequency);
    layout->addWidget(m_hapticDuration);
    placeSection(m_hapticsSection, m_freeSection ? m_freeSection : m_run);
}

QWidget *MotionTestCard::fullSection()
{
    if (!m_fullSection)
        buildFullSection();
    return m_fullSection;
}

// The row is created along with its section, so the section is requested first. The other row
// getters follow the same pattern.
cadrel::SliderRow *MotionTestCard::totalTimeRow()
{
    fullSection();
    return m_totalTime;
}

QWidget *MotionTestCard::hapticsSection()
{
    if (!m_hapticsSection)
        buildHapticsSection();
    return m_hapticsSection;
}

// In the order of hapticPresets(), so the same index finds a button and its preset.
QList<QPushButton *> MotionTestCard::presetButtons()
{
    hapticsSection();
    return m_presets;
}

cadrel::SliderRow *MotionTestCard::amplitudeRow()
{
    hapticsSection();
    return m_amplitude;
}

cadrel::SliderRow *MotionTestCard::frequencyRow()
{
    hapticsSection();
    return m_frequency;
}

cadrel::SliderRow *MotionTestCard::hapticDurationRow()
{
    hapticsSection();
    return m_hapticDuration;
}

// The dot is a child of the button but in no layout, hence the fixed position. It starts
// transparent, and the pointer passed back lets the card colour it later.
QPushButton *MotionTestCard::makeActionButton(const QString &label, cadrel::Dot **dot,
                                              QWidget *parent)
{
    // Four blanks leave room for the state dot at the button's left.
    auto *button = new QPushButton(QStringLiteral("    ") + label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    *dot = new cadrel::Dot(button, 7);
    (*dot)->move(16, 16);
    (*dot)->setColor(Qt::transparent);
    return button;
}

void MotionTestCard::setTargets(const QStringList &labels, int index)
{
    // Refilling the list must not look like a choice by the user; the caller already knows the
    // index it passes.
    const QSignalBlocker block(m_targets);
    m_targets->setItems(labels);
    m_targets->setCurrentIndex(index, false);
}

void MotionTestCard::setActuatorCount(int count, int selectedActuator)
{
    // Stored before the early return, so that buildFreeSection() can apply the latest values when
    // the selector appears.
    m_actuatorCount = count;
    m_selectedActuator = selectedActuator;
    if (!m_actuators)
        return;
    QStringList items {tr("All")};
    for (int i = 1; i <= count; ++i)
        items << QString::number(i);
    const QSignalBlocker block(m_actuators);
    m_actuators->setItems(items);
    // All takes segment 0, so every actuator sits one further along: -1 maps to 0 and actuator 2
    // to segment 3.
    m_actuators->setCurrentIndex(selectedActuator + 1, false);
}

// Does nothing for an actuator that already has a row or a record, even if the stroke differs;
// fitAxisRanges() handles a changed stroke. The travel keeps 5 mm clear at both ends: a 100 mm
// stroke gives 5 to 95, starting at the reported position or, without one, at 50.
void MotionTestCard::ensureAxisRow(int actuator, int strokeMm, const QMap<int, int> &positions)
{
    if (m_axisRows.contains(actuator) || m_pendingAxisRows.contains(actuator))
        return;
    PendingAxisRow state;
    state.minimum = 5;
    // The lower bound of 5 keeps the range valid for short strokes: 8 mm would give a maximum of
    // 3, below the minimum, which std::clamp does not allow.
    state.maximum = std::max(5, strokeMm - 5);
    state.value = std::clamp(positions.value(actuator, strokeMm / 2), state.minimum, state.maximum);
    state.position = QStringLiteral("—");
    if (m_freeSection)
        addAxisRow(actuator, state);
    else
        m_pendingAxisRows.insert(actuator, state);
}

// Needs m_freeSection and m_axisColumn to exist. The start value is given to the slider before its
// signal is connected, so creating a row sends no move.
void MotionTestCard::addAxisRow(int actuator, const PendingAxisRow &state)
{
    AxisRow row;
    row.slider = makeRow(tr("Actuator %1").arg(actuator + 1), state.minimum, state.maximum,
                         state.value, [](int v) { return tr("%1 mm").arg(v); }, m_freeSection);
    row.positionLabel = new QLabel(state.position, row.slider);
    row.positionLabel->setTextFormat(Qt::PlainText);
    row.positionLabel->setFont(cadrel::monoFont(12, 400));
    cadrel::setTextTone(row.positionLabel, cadrel::TextTone::Faint);
    row.positionLabel->setFixedWidth(64);
    row.positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.positionLabel->setToolTip(tr("Live position reported by the controller"));
    row.slider->layout()->addWidget(row.positionLabel);
    row.slider->setEnabled(state.enabled);
    if (!state.visible)
        row.slider->hide();
    m_axisColumn->addWidget(row.slider);
    // The lambda finds its row by key because the local row is copied into the map only below. The
    // time is stamped before the move is sent, so a report arriving during that call already finds
    // the slider held.
    connect(row.slider, &cadrel::SliderRow::valueChanged, this, [this, actuator](int v) {
        m_axisRows[actuator].lastMovedMs = m_clock();
        m_controller->moveActuator(actuator, v);
    });
    m_axisRows.insert(actuator, row);
}

// Actuators are numbered from 0, so a count of 2 shows rows 0 and 1. Rows beyond it are hidden,
// not deleted, and keep their state for a later increase.
void MotionTestCard::showAxisRows(int count)
{
    for (auto it = m_axisRows.cbegin(); it != m_axisRows.cend(); ++it)
        it.value().slider->setVisible(it.key() < count);
    for (auto it = m_pendingAxisRows.begin(); it != m_pendingAxisRows.end(); ++it)
        it.value().visible = it.key() < count;
}

void MotionTestCard::fitAxisRanges(int strokeMm)
{
    for (PendingAxisRow &state : m_pendingAxisRows) {
        state.maximum = std::max(5, strokeMm - 5);
        state.value = std::clamp(state.value, state.minimum, state.maximum);
    }
    for (const AxisRow &row : std::as_const(m_axisRows)) {
        // Shrinking the range can push the slider's value down, say from 90 to 75 for an 80 mm
        // stroke. Unblocked, that change would be sent to the controller as a move.
        const QSignalBlocker block(row.slider->slider());
        row.slider->slider()->setRange(5, std::max(5, strokeMm - 5));
        row.slider->updateValueText();
    }
}

void MotionTestCard::setAxisRowsEnabled(bool enabled)
{
    // Records are updated too, so a row built later starts out with the current state.
    for (PendingAxisRow &state : m_pendingAxisRows)
        state.enabled = enabled;
    for (const AxisRow &row : std::as_const(m_axisRows))
        row.slider->setEnabled(enabled);
}

void MotionTestCard::updateAxisRows(const QMap<int, int> &mmByAxis, bool canMove)
{
    for (auto it = mmByAxis.cbegin(); it != mmByAxis.cend(); ++it) {
        // Nobody can hold a slider not yet built: it follows every report.
        if (m_pendingAxisRows.contains(it.key())) {
            PendingAxisRow &state = m_pendingAxisRows[it.key()];
            state.position = tr("%1 mm").arg(it.value());
            state.enabled = canMove;
            // The text keeps the true reading while the slider value is limited: a report of 2 mm
            // shows as 2 mm but puts the slider at 5.
            state.value = std::clamp(it.value(), state.minimum, state.maximum);
        }
    }
    const qint64 now = m_clock();
    for (auto it = mmByAxis.cbegin(); it != mmByAxis.cend(); ++it) {
        if (!m_axisRows.contains(it.key()))
            continue;
        const AxisRow &row = m_axisRows[it.key()];
        row.positionLabel->setText(tr("%1 mm").arg(it.value()));
        row.slider->setEnabled(canMove);
        // A negative stamp means the slider has not been moved. For HoldMs after a move, reports
        // that still show the old position must not pull the slider back.
        const bool recentlyMoved = row.lastMovedMs >= 0 && now - row.lastMovedMs < HoldMs;
        // The label and the enabled state above are refreshed even when the slider itself is left
        // alone.
        if (row.slider->slider()->isSliderDown() || recentlyMoved
            || row.slider->value() == it.value())
            continue;
        // Blocked, so following the report sends no move back.
        const QSignalBlocker block(row.slider->slider());
        row.slider->setValue(it.value());
        // With the slider's signals blocked, the row's text has to be refreshed by hand.
        row.slider->updateValueText();
    }
}

void MotionTestCard::showSections(bool dofParameters, bool free, bool fullSystem, bool haptics)
{
    m_dofSection->setVisible(dofParameters);
    // Only a section that should be shown gets built; one that does not exist yet needs no hiding.
    // The single-axis section needs no such test because the constructor makes it.
    if (free || m_freeSection)
        freeSection()->setVisible(free);
    if (fullSystem || m_fullSection)
        fullSection()->setVisible(fullSystem);
    if (haptics || m_hapticsSection)
        hapticsSection()->setVisible(haptics);
}

} // namespace rigvane
