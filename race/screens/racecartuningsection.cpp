/*
 * Lays out the tuning rows once and afterwards only updates them. Clicks and steps leave through
 * the Actions callbacks, and nothing here changes the tuning itself. Values come back in when the
 * owner calls showTuning with the current RaceCarTuning, which must also happen once after
 * construction, because the constructor fills in no values. Updates touch a widget only where its
 * state differs, so showTuning can be called as often as needed.
 */
#include "race/screens/racecartuningsection.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/toggle.h"
#include "race/screens/racecarcontrols.h"
#include "race/screens/racecartuning.h"
#include "race/stationprotocol.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace sp = stationprotocol;

namespace {

QString dash()
{
    return QStringLiteral("\u2013");
}

template <typename Widget>
void setShown(Widget *widget, bool shown)
{
    // Asks for the widget's own visibility, not whether it is on screen. With isVisible(), a row
    // inside a dialog not yet shown would already count as hidden, the hide would be skipped, and
    // the row would appear together with the dialog.
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

void setEnabledIfChanged(QWidget *widget, bool enabled)
{
    if (widget->isEnabled() != enabled)
        widget->setEnabled(enabled);
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

RaceCarTuningSection::RaceCarTuningSection(Actions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("carTuning"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(cadrel::makeHairline(this));

    m_loading = cadrel::makeLabel(tr("Loading car settings\u2026"), "muted", this);
    m_loading->setObjectName(QStringLiteral("tuningLoading"));
    layout->addWidget(m_loading);

    // Steering trim: undo back to the centre found at opening, then the stepper.
    {
        auto *row = new QHBoxLayout;
        QLabel *caption = cadrel::makeLabel(tr("Steering center, applied live"), "muted", this);
        row->addWidget(settingRow(tr("Steering trim"), caption), 1);
        m_undo = cadrel::makeButton(tr("Undo"), false, this);
        m_undo->setObjectName(QStringLiteral("trimUndo"));
        m_undo->setProperty("ghost", true);
        row->addWidget(m_undo);
        // The stepper hands back its value label through m_trim, which showTuning writes to
        // without a null check. The other steppers do the same with their labels.
        QWidget *stepper = makeStepper(this, &m_trim, actions.trim);
        stepper->setObjectName(QStringLiteral("trimStepper"));
        row->addWidget(stepper);
        layout->addLayout(row);
        // The lambda keeps its own copy of the callback, since actions ends with the constructor.
        // It is called unchecked, and calling an empty std::function throws, so the owner has to
        // set every action.
        connect(m_undo, &QPushButton::clicked, this, [undo = actions.undo] { undo(); });
    }

    {
        auto *row = new QHBoxLayout;
        QLabel *caption
            = cadrel::makeLabel(tr("Lift off and the car slows gradually, like engine braking"), "muted", this);
        row->addWidget(settingRow(tr("Smooth deceleration"), caption), 1);
        m_smooth = new cadrel::Toggle(this);
        m_smooth->setObjectName(QStringLiteral("smoothDeceleration"));
        row->addWidget(m_smooth);
        layout->addLayout(row);
        // Listens to clicked, not toggled: setChecked in showTuning emits toggled only, so showing
        // a station's value is never sent back to it as a command.
        connect(m_smooth, &QAbstractButton::clicked, this,
                [smooth = actions.smoothDeceleration](bool on) { smooth(on); });
    }

    // A widget of its own rather than a bare layout, so that showTuning can disable the caption
    // and the stepper in one call.
    m_rateRow = new QWidget(this);
    m_rateRow->setObjectName(QStringLiteral("rateRow"));
    {
        auto *row = new QHBoxLayout(m_rateRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(cadrel::makeLabel(tr("Rate \u00b7 higher stops sooner"), "muted", m_rateRow));
        row->addStretch();
        QWidget *stepper = makeStepper(m_rateRow, &m_rate, actions.rate);
        stepper->setObjectName(QStringLiteral("rateStepper"));
        row->addWidget(stepper);
    }
    layout->addWidget(m_rateRow);

    {
        auto *row = new QHBoxLayout;
        m_ffbStatus = cadrel::makeLabel(QString(), "muted", this);
        m_ffbStatus->setObjectName(QStringLiteral("ffbStatus"));
        row->addWidget(settingRow(tr("Force feedback"), m_ffbStatus), 1);
        m_ffb = new cadrel::Toggle(this);
        m_ffb->setObjectName(QStringLiteral("ffbEnabled"));
        row->addWidget(m_ffb);
        layout->addLayout(row);
        connect(m_ffb, &QAbstractButton::clicked, this, [ffb = actions.forceFeedback](bool on) { ffb(on); });
    }

    m_ffbGrid = new QWidget(this);
    m_ffbGrid->setObjectName(QStringLiteral("ffbGrid"));
    {
        auto *grid = new QGridLayout(m_ffbGrid);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(cadrel::makeLabel(tr("Strength"), "muted", m_ffbGrid), 0, 0);
        QWidget *strength = makeStepper(m_ffbGrid, &m_strength, actions.strength);
        strength->setObjectName(QStringLiteral("strengthStepper"));
        grid->addWidget(strength, 0, 1, Qt::AlignRight);
        grid->addWidget(cadrel::makeLabel(tr("Centering"), "muted", m_ffbGrid), 1, 0);
        QWidget *centering = makeStepper(m_ffbGrid, &m_centering, actions.centering);
        centering->setObjectName(QStringLiteral("centeringStepper"));
        grid->addWidget(centering, 1, 1, Qt::AlignRight);
    }
    layout->addWidget(m_ffbGrid);
}

QWidget *RaceCarTuningSection::settingRow(const QString &title, QLabel *caption)
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(cadrel::makeLabel(title, "body", block));
    // The caption was made as a child of the section; it moves into the block so that title and
    // caption form one unit in the row.
    caption->setParent(block);
    caption->setWordWrap(true);
    column->addWidget(caption);
    return block;
}

void RaceCarTuningSection::showTuning(const RaceCarTuning &tuning)
{
    const QJsonObject &axis = tuning.axis();
    const bool loaded = tuning.loaded();
    // An absent centre reads as 0, which is also a valid centre. The loaded flag tells the two
    // apart, and the label shows a dash until the real value is known.
    const int center = axis.value(sp::KeySteeringCenter).toInt();
    setShown(m_loading, !loaded);
    setTextIfChanged(m_trim, loaded ? QString::number(center) : dash());
    // With an opening centre of 1000, a trim to 1010 brings Undo up, and stepping back to 1000
    // hides it again, since there is nothing left to undo.
    setShown(m_undo, loaded && tuning.initialCenter() >= 0 && center != tuning.initialCenter());

    const bool smooth = axis.value(sp::KeySmoothDeceleration).toBool(false);
    if (m_smooth->isChecked() != smooth)
        m_smooth->setChecked(smooth);
    setEnabledIfChanged(m_smooth, loaded);
    setTextIfChanged(m_rate, QString::number(axis.value(sp::KeyDecelRate).toInt(0)));
    setEnabledIfChanged(m_rateRow, loaded && smooth);

    const QJsonObject &ffb = tuning.ffb();
    const bool has = tuning.hasFfb();
    const bool capable = ffb.value(sp::KeyCapable).toBool(false);
    const bool on = ffb.value(sp::KeyEnabled).toBool(false);
    setEnabledIfChanged(m_ffb, has && capable);
    // The station may report the feature enabled with no capable wheel connected. The toggle then
    // reads off, in line with the status text below.
    if (m_ffb->isChecked() != (has && capable && on))
        m_ffb->setChecked(has && capable && on);
    QString status;
    if (!has)
        status = tr("This station doesn't report force feedback");
    else if (!capable)
        status = tr("No force-feedback wheel connected to this station");
    else if (on)
        status = tr("Road feel from the car");
    else
        status = tr("Off: the wheel uses its own centering");
    setTextIfChanged(m_ffbStatus, status);
    setShown(m_ffbGrid, has && capable);
    // Looking at the enabled flag alone is enough here, because the grid is hidden unless the
    // station reports a capable wheel. Switched off, the values stay readable but can't be
    // stepped.
    setEnabledIfChanged(m_ffbGrid, on);
    // The second percent sign has no digit after it, so arg leaves it as text: a strength of 0.65
    // shows as 65%.
    setTextIfChanged(m_strength, QStringLiteral("%1%").arg(tuning.ffbPercent(sp::KeyStrength)));
    setTextIfChanged(m_centering, QStringLiteral("%1%").arg(tuning.ffbPercent(sp::KeyCentering)));
}

} // namespace rigvane
