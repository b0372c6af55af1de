/*
 * Shows the platform settings as an editable working copy beside the set the controller holds.
 * showSettings loads a set into the widgets, settingsFromUi reads them back, and
 * refreshUnsavedState compares the result with the controller's set to switch Save and Revert.
 * Actuator positions live in m_workingSlots, which the combo boxes merely mirror. The code here
 * connects to no controller signal, so the refresh methods have to be called again when the link
 * or the board's state changes.
 */
#include "motion/motionsettingscard.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/lazypopupcombobox.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/components/sliderrow.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "motion/motionsystemcontroller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

// Refits a row's range without a change signal; a range that would be empty collapses onto
// its minimum instead.
void setRowRange(cadrel::SliderRow *row, int minimum, int maximum)
{
    // setRange pulls a value that falls outside the new range to its nearest end. With row and
    // slider both blocked no slot hears of that, so the text is refreshed by hand and callers must
    // recheck the unsaved state themselves.
    const QSignalBlocker blockRow(row);
    const QSignalBlocker blockSlider(row->slider());
    row->slider()->setRange(minimum, std::max(minimum, maximum));
    row->updateValueText();
}

QLabel *makeNote(QWidget *parent)
{
    QLabel *label = cadrel::makeLabel(QString(), "muted", parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Needs a non-null controller that outlives the card. The rows do not hold the stored settings
// until showSettings has run.
MotionSettingsCard::MotionSettingsCard(MotionSystemController *controller, QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
    , m_controller(controller)
{
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(18);

    auto *trailing = new QWidget(this);
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(10);
    m_unsaved = cadrel::makeLabel(QString(), "muted", trailing);
    trailingRow->addWidget(m_unsaved);
    m_revert = cadrel::makeButton(tr("Revert"), false, trailing);
    trailingRow->addWidget(m_revert);
    m_save = cadrel::makeButton(tr("Save"), true, trailing);
    trailingRow->addWidget(m_save);
    body->addLayout(cadrel::makeCardHeader(
        tr("Platform settings"), tr("Stored by the app and applied to the controller on connect"),
        trailing));

    // Has to exist before the first makeSettingRow call, which adds its row to this grid.
    m_grid = new cadrel::ResponsiveGrid(380, 16);
    body->addLayout(m_grid);
    m_stroke = makeSettingRow(tr("Actuator stroke"), 50, 300, tr("mm"));
    m_stroke->slider()->setSingleStep(10);
    m_stroke->slider()->setPageStep(50);
    m_stroke->setToolTip(tr("Full stroke of the fitted actuators (e.g. 150 or 200 mm). Sent to "
                            "the controller on connect; travel and park are limited to it."));
    m_intensity = makeSettingRow(tr("Intensity"), 10, 100, tr("%"));
    // The upper ends of travel and park are those of a 150 mm stroke (150 - 10 and 150 - 5);
    // onStrokeChanged and showSettings refit them to the actual stroke.
    m_travel = makeSettingRow(tr("Max travel"), 20, 140, tr("mm"));
    m_speed = makeSettingRow(tr("Max speed"), 10, 100, tr("%"));
    m_accel = makeSettingRow(tr("Acceleration"), 10, 100, tr("%"));
    m_park = makeSettingRow(tr("Park position"), 5, 145, tr("mm"));
    // makeSettingRow has already connected the stroke to refreshUnsavedState, which therefore runs
    // first, with the old ranges; onStrokeChanged repeats the check after refitting them.
    connect(m_stroke, &cadrel::SliderRow::valueChanged, this, &MotionSettingsCard::onStrokeChanged);
    connect(m_park, &cadrel::SliderRow::valueChanged, this, &MotionSettingsCard::parkChanged);

    auto *sleep = new QVBoxLayout;
    sleep->setSpacing(8);
    auto *sleepHead = new QHBoxLayout;
    sleepHead->setSpacing(12);
    auto *sleepText = new QVBoxLayout;
    sleepText->setSpacing(2);
    sleepText->addWidget(cadrel::makeLabel(tr("Sleep when idle"), "h2", this));
    QLabel *sleepHelp = makeNote(this);
    sleepHelp->setText(tr("After the time below with no motion, the rig lands on its bottom stop "
                          "and the servos switch off, so the motors go quiet. Any motion from the "
                          "game or a test wakes it right away. Needs the drives' enable (SON) "
                          "wired to the controller."));
    sleepText->addWidget(sleepHelp);
    sleepHead->addLayout(sleepText, 1);
    m_sleepToggle = new cadrel::Toggle(this);
    m_sleepToggle->setCursor(Qt::PointingHandCursor);
    sleepHead->addWidget(m_sleepToggle, 0, Qt::AlignTop);
    sleep->addLayout(sleepHead);
    m_sleepRow = new cadrel::SliderRow(tr("Sleep after"), 1, 120, 10, this);
    m_sleepRow->setFormatter([](int v) { return tr("%1 s").arg(v); });
    sleep->addWidget(m_sleepRow);
    m_sleepNote = makeNote(this);
    m_sleepNote->hide();
    sleep->addWidget(m_sleepNote);
    body->addLayout(sleep);
    connect(m_sleepToggle, &cadrel::Toggle::toggled, this, &MotionSettingsCard::onSleepToggled);
    // This row sits outside the grid and bypasses makeSettingRow, so it needs its own link to the
    // unsaved check.
    connect(m_sleepRow, &cadrel::SliderRow::valueChanged, this,
            &MotionSettingsCard::refreshUnsavedState);

    auto *positions = new QVBoxLayout;
    positions->setSpacing(8);
    positions->addWidget(cadrel::makeLabel(tr("Actuator positions"), "h2", this));
    QLabel *positionsHelp = makeNote(this);
    positionsHelp->setText(tr("Where each actuator sits on the rig. Buzz shakes one actuator "
                              "briefly so you can see which is which. Choosing a position another "
                              "actuator has swaps the two."));
    positions->addWidget(positionsHelp);
    // The rows get a container of their own so that rebuildPositionRows can replace them between
    // the help text and the note. It casts this layout back to QVBoxLayout, so the type must stay.
    m_positionsColumn = new QWidget(this);
    auto *column = new QVBoxLayout(m_positionsColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    positions->addWidget(m_positionsColumn);
    m_positionsNote = makeNote(this);
    positions->addWidget(m_positionsNote);
    body->addLayout(positions);

    connect(m_revert, &QPushButton::clicked, this, [this] {
        showSettings(m_controller->settings());
        cadrel::showToast(this, tr("Changes reverted"));
    });
}

cadrel::SliderRow *MotionSettingsCard::makeSettingRow(const QString &label, int minimum,
                                                      int maximum, const QString &unit)
{
    auto *row = new cadrel::SliderRow(label, minimum, maximum, minimum, this);
    // The number goes in first, so a unit of "%" is inserted last and 80 reads "80 %".
    row->setFormatter([unit](int v) { return QStringLiteral("%1 %2").arg(v).arg(unit); });
    connect(row, &cadrel::SliderRow::valueChanged, this, &MotionSettingsCard::refreshUnsavedState);
    m_grid->addWidget(row);
    return row;
}

void MotionSettingsCard::onStrokeChanged(int stroke)
{
    // A park left at mid-stroke stays there; any other park is only kept inside the stroke.
    const bool parkAtMid = m_park->value() == m_lastStroke / 2;
    // The mid-stroke test has to precede these calls, because refitting can itself move the park.
    // From 150 to 200 mm, a park of 75 moves to 100 while one of 60 stays; from 200 to 100 mm, a
    // park of 150 is cut to 95.
    setRowRange(m_travel, 20, stroke - 10);
    setRowRange(m_park, 5, stroke - 5);
    if (parkAtMid)
        m_park->setValue(stroke / 2);
    m_lastStroke = stroke;
    refreshUnsavedState();
    // The refit above is silent, so a park it moved would otherwise go unannounced.
    emit parkChanged();
}

void MotionSettingsCard::onSleepToggled(bool on)
{
    m_sleepRow->setEnabled(on);
    refreshUnsavedState();
}

void MotionSettingsCard::showSettings(const MotionSystemSettings &s)
{
    // The stroke and both ranges come before the travel and park values: with the range still
    // ending at 140, a stored travel of 180 would be cut to 140. The ranges are set here as well
    // because an unchanged stroke emits nothing and onStrokeChanged does not run. Signals fired on
    // the way compare a half-loaded form, which the last call settles.
    m_stroke->setValue(s.strokeMm);
    setRowRange(m_travel, 20, s.strokeMm - 10);
    setRowRange(m_park, 5, s.strokeMm - 5);
    m_lastStroke = s.strokeMm;
    m_intensity->setValue(s.intensity);
    m_travel->setValue(s.travelMm);
    m_speed->setValue(s.speedPct);
    m_accel->setValue(s.accelPct);
    m_park->setValue(s.parkMm);
    m_workingSlots = s.actuatorSlots;
    refreshPositionRows();
    {
        // With the toggle blocked onSleepToggled does not run, so the row's enabled state is set
        // here too.
        const QSignalBlocker block(m_sleepToggle);
        m_sleepToggle->setChecked(s.sleepEnabled);
        m_sleepToggle->animateKnob(s.sleepEnabled);
        m_sleepRow->setValue(s.sleepSeconds);
        m_sleepRow->setEnabled(s.sleepEnabled);
    }
    refreshSleepNote();
    refreshUnsavedState();
}

MotionSystemSettings MotionSettingsCard::settingsFromUi() const
{
    MotionSystemSettings s;
    s.strokeMm = m_stroke->value();
    s.intensity = m_intensity->value();
    s.travelMm = m_travel->value();
    s.speedPct = m_speed->value();
    s.accelPct = m_accel->value();
    s.parkMm = m_park->value();
    // Taken from the working map, not from the combo boxes, so a choice counts only once
    // chooseSlot has recorded it.
    s.actuatorSlots = m_workingSlots;
    s.sleepEnabled = m_sleepToggle->isChecked();
    s.sleepSeconds = m_sleepRow->value();
    return s;
}

void MotionSettingsCard::refreshUnsavedState()
{
    // Compared by value, so moving a slider back to its stored position clears the unsaved state.
    // A new setting has to be added to this comparison, to settingsFromUi and to showSettings.
    const MotionSystemSettings ui = settingsFromUi();
    const MotionSystemSettings stored = m_controller->settings();
    // A sleep time only counts while sleep is on in both: with it off the board never uses it.
    const bool dirty = ui.intensity != stored.intensity || ui.travelMm != stored.travelMm
        || ui.speedPct != stored.speedPct || ui.accelPct != stored.accelPct
        || ui.parkMm != stored.parkMm || ui.strokeMm != stored.strokeMm
        || ui.actuatorSlots != stored.actuatorSlots || ui.sleepEnabled != stored.sleepEnabled
        || (ui.sleepEnabled && stored.sleepEnabled && ui.sleepSeconds != stored.sleepSeconds);
    m_save->setEnabled(dirty);
    m_revert->setEnabled(dirty);
    if (dirty) {
        m_unsaved->setText(m_controller->isConnected() ? tr("Unsaved changes")
                                                       : tr("Unsaved — applies on connect"));
        m_unsaved->setStyleSheet(
            QStringLiteral("color: %1;").arg(cadrel::colorName(cadrel::Tokens::amberText)));
    } else {
        m_unsaved->setText(tr("All changes saved"));
        m_unsaved->setStyleSheet(
            QStringLiteral("color: %1;").arg(cadrel::colorName(cadrel::Tokens::faint)));
    }
}

void MotionSettingsCard::refreshSleepNote()
{
    const MotionSystemSettings stored = m_controller->settings();
    const bool connected = m_controller->isConnected();
    const QChar flag = m_controller->sleepFlag();
    QString note;
    // The order of the tests matters: an unsaved sleep edit outranks everything, then a missing
    // link, and only then does the board's flag count. Past this branch the form and the stored
    // sleep values agree.
    if (m_sleepToggle->isChecked() != stored.sleepEnabled
        || m_sleepRow->value() != stored.sleepSeconds) {
        note = tr("Save to apply");
    } else if (!connected) {
        note = stored.sleepEnabled ? tr("Sent to the controller on connect") : QString();
    } else if (flag == QLatin1Char('-')) {
        note = stored.sleepEnabled ? tr("Waiting for the controller…") : tr("Off — servos stay on");
    } else if (flag == QLatin1Char('a')) {
        note = tr("Awake — sleeps after %1 s without motion").arg(stored.sleepSeconds);
    } else if (flag == QLatin1Char('d')) {
        note = tr("Landing on the bottom stop…");
    } else if (flag == QLatin1Char('z')) {
        note = tr("Asleep — servos off. Motion wakes it.");
    } else if (stored.sleepEnabled) {
        note = tr("Controller does not report sleep — it may need the firmware update");
    }
    // An unknown flag while sleep is stored as off leaves the note empty, and an empty note is
    // hidden rather than keeping a blank line.
    m_sleepNote->setText(note);
    m_sleepNote->setVisible(!note.isEmpty());
}

void MotionSettingsCard::rebuildPositionRows(int count, int platformDof)
{
    // deleteLater leaves the old widgets alive until control returns to the event loop, so a
    // rebuild started from one of their own signals does not destroy the sender. count must not
    // exceed the length of m_workingSlots, which refreshPositionRows indexes by row.
    for (const PositionRow &row : std::as_const(m_positionRows))
        row.row->deleteLater();
    m_positionRows.clear();
    auto *column = static_cast<QVBoxLayout *>(m_positionsColumn->layout());
    for (int i = 0; i < count; ++i) {
        PositionRow row;
        row.row = new QWidget(m_positionsColumn);
        auto *h = new QHBoxLayout(row.row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        QLabel *label = cadrel::makeLabel(tr("Actuator %1").arg(i + 1), nullptr, row.row);
        label->setFont(cadrel::font(14, 500));
        label->setMinimumWidth(110);
        h->addWidget(label);
        row.combo = new cadrel::LazyPopupComboBox(row.row);
        row.combo->setCursor(Qt::PointingHandCursor);
        row.combo->setFixedHeight(36);
        row.combo->setMinimumWidth(240);
        // The item's data is the slot counted from 0, while the text counts from 1: "sim ch 3"
        // carries 2.
        for (int j = 0; j < count; ++j)
            row.combo->addItem(tr("%1  ·  sim ch %2")
                                   .arg(MotionSystemController::actuatorName(j, platformDof))
                                   .arg(j + 1),
                               j);
        h->addWidget(row.combo);
        row.buzz = new QPushButton(tr("Buzz"), row.row);
        row.buzz->setFixedHeight(36);
        row.buzz->setToolTip(tr("Shake actuator %1 for 2 s (2 mm at 8 Hz) to find it on the rig")
                                 .arg(i + 1));
        h->addWidget(row.buzz);
        h->addStretch(1);
        column->addWidget(row.row);
        QComboBox *combo = row.combo;
        // activated fires only for a user's pick, not for setCurrentIndex, so refreshing the rows
        // does not come back here.
        connect(combo, &QComboBox::activated, this,
                [this, i, combo](int index) { chooseSlot(i, combo->itemData(index).toInt()); });
        connect(row.buzz, &QPushButton::clicked, this, [this, i] { emit buzzRequested(i); });
        m_positionRows.append(row);
    }
    refreshPositionRows();
}

void MotionSettingsCard::chooseSlot(int actuator, int slot)
{
    // With slots 0,1,2,3,4,5, giving actuator 0 slot 2 makes actuator 2 take slot 0, and the map
    // becomes 2,1,0,3,4,5.
    if (actuator < 0 || actuator >= int(m_workingSlots.size()))
        return;
    // Whoever held that position takes this actuator's old one, so the map stays a permutation.
    for (size_t j = 0; j < m_workingSlots.size(); ++j) {
        if (int(j) != actuator && m_workingSlots[j] == slot)
            m_workingSlots[j] = m_workingSlots[size_t(actuator)];
    }
    // Written after the loop, which still needs this actuator's old slot to hand it over.
    m_workingSlots[size_t(actuator)] = slot;
    refreshPositionRows();
    refreshUnsavedState();
}

void MotionSettingsCard::fitActuatorSlots(int count)
{
    // Only the first count entries matter. With 4 actuators, a map starting 0,1,5,3 points at a
    // slot that does not exist and the whole map returns to identity, while 1,0,2,3,5,4 is kept.
    // Run this before the rows are rebuilt for fewer actuators, or findData finds no item for such
    // a slot and the combo box goes blank.
    for (int i = 0; i < count && i < int(m_workingSlots.size()); ++i) {
        if (m_workingSlots[size_t(i)] >= count) {
            m_workingSlots = {0, 1, 2, 3, 4, 5};
            return;
        }
    }
}

void MotionSettingsCard::refreshPositionRows()
{
    for (int i = 0; i < m_positionRows.size(); ++i) {
        QComboBox *combo = m_positionRows[i].combo;
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->findData(m_workingSlots[size_t(i)]));
    }
    const bool canBuzz = m_controller->isConnected() && !m_controller->isTestRunning()
        && m_controller->state() == QLatin1String("ready");
    for (const PositionRow &row : std::as_const(m_positionRows)) {
        row.buzz->setEnabled(canBuzz);
        row.buzz->setCursor(canBuzz ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    // Listeners run at once: they find the combo boxes and Buzz buttons up to date, but the note
    // below still has its previous text.
    emit positionsRefreshed();

    QString note;
    // An unsaved map is tested first, because the controller's confirmation can only concern
    // positions it was given, not the ones being edited.
    if (m_workingSlots != m_controller->settings().actuatorSlots)
        note = tr("Save to apply the new positions");
    else if (!m_controller->isConnected())
        note = tr("Sent to the controller on connect");
    else if (m_controller->isMapConfirmed())
        note = tr("Controller is using these positions — sim and tests follow them");
    else
        note = tr("Controller has not confirmed the positions — it may need the firmware update");
    m_positionsNote->setText(note);
}

} // namespace rigvane
