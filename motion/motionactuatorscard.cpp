/*
 * Shows one column per actuator, with a bar, a caption and a value, and keeps the last positions
 * in m_bars. rebuildActuatorBars() replaces the columns and gives them bare "A1" style captions,
 * so setCaptions() has to follow for the position codes. setPosition() only stores a number, which
 * updateBars() paints later. How captions are laid out depends on both their text and the
 * container's width, so fitCaptions() runs after a rebuild, after new captions and on a resize.
 */
#include "motion/motionactuatorscard.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/vmeter.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "motion/motionsystemcontroller.h"
#include "cadrelui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

MotionActuatorsCard::MotionActuatorsCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    m_dofPill = new cadrel::Pill(this);
    m_dofPill->setDotVisible(false);
    m_dofPill->setHeight(26);
    m_dofPill->setTone(1);
    bodyLayout()->addLayout(cadrel::makeCardHeader(tr("Actuators"),
                                                   tr("Live position from the controller"),
                                                   m_dofPill));
    m_barsContainer = new QWidget(this);
    m_barsContainer->setMinimumHeight(240);
    auto *layout = new QHBoxLayout(m_barsContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    // The container is watched, not the card, because its width is what the bars share.
    m_barsContainer->installEventFilter(this);
    bodyLayout()->addWidget(m_barsContainer, 1);
}

void MotionActuatorsCard::setPlatformDof(int dof)
{
    m_dofPill->setText(tr("%1DOF").arg(dof));
}

void MotionActuatorsCard::rebuildActuatorBars(int count, const QMap<int, int> &positions)
{
    QLayout *layout = m_barsContainer->layout();
    // takeAt() hands the item over, so it is deleted here. The column widget goes through
    // deleteLater(), which takes its child labels and meter with it once control is back in the
    // event loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old entries point into columns about to be deleted, so they must go before anything
    // walks the list again.
    m_bars.clear();
    layout->setSpacing(12);
    for (int i = 0; i < count; ++i) {
        auto *column = new QWidget(m_barsContainer);
        auto *v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        ActuatorBar bar;
        bar.meter = new cadrel::VMeter(column, 0);
        bar.meter->setMinimumWidth(28);
        bar.meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        bar.meter->setTrackColor(cadrel::Tokens::bg);
        bar.meter->setRadius(12);
        bar.meter->setInset(4);
        bar.meter->setAnimated(true);
        v->addWidget(bar.meter, 1);
        bar.nameLabel = new QLabel(QStringLiteral("A%1").arg(i + 1), column);
        // Rich text only for the page's own caption codes; nothing from the wire lands here.
        bar.nameLabel->setTextFormat(Qt::RichText);
        bar.nameLabel->setAlignment(Qt::AlignCenter);
        // One line where the bar is wide enough; six bars on a narrow card would cut "A5 YAW",
        // so there the code goes under the name (fitCaptions).
        bar.nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bar.nameLabel->setFont(cadrel::font(12.5, 600));
        v->addWidget(bar.nameLabel);
        bar.valueLabel = new QLabel(QStringLiteral("—"), column);
        bar.valueLabel->setTextFormat(Qt::PlainText);
        bar.valueLabel->setAlignment(Qt::AlignCenter);
        bar.valueLabel->setFont(cadrel::monoFont(11.5, 400));
        cadrel::setTextTone(bar.valueLabel, cadrel::TextTone::Faint);
        v->addWidget(bar.valueLabel);
        static_cast<QHBoxLayout *>(layout)->addWidget(column, 1);
        m_bars.append(bar);
    }
    // Brings known positions into the new bars, which start at -1. The labels keep their dash
    // until updateBars() runs.
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        setPosition(it.key(), it.value());
    // A rebuild need not change the container's size, so no resize event can be relied on to fit
    // the new captions.
    fitCaptions(m_barsContainer->width());
}

bool MotionActuatorsCard::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only looks at the resize and passes the event on, so the container still handles
    // it itself.
    if (watched == m_barsContainer && event->type() == QEvent::Resize)
        fitCaptions(static_cast<QResizeEvent *>(event)->size().width());
    return cadrel::Card::eventFilter(watched, event);
}

void MotionActuatorsCard::fitCaptions(int containerWidth)
{
    if (m_bars.isEmpty())
        return;
    // The bars share the width equally.
    const int count = int(m_bars.size());
    const int spacing = m_barsContainer->layout()->spacing();
    // For six bars in 400 px with a spacing of 12, each gets (400 - 60) / 6 = 56 px. The lower
    // bound of 1 covers a container narrower than its gaps.
    const int width = std::max(1, (containerWidth - spacing * (count - 1)) / count);
    int needed = 0;
    for (const ActuatorBar &bar : std::as_const(m_bars)) {
        // An earlier call may have left wrapping on, and the size hint would then describe the
        // wrapped text instead of the single line.
        bar.nameLabel->setWordWrap(false);
        needed = std::max(needed, bar.nameLabel->sizeHint().width());
    }
    if (needed <= width) {
        for (const ActuatorBar &bar : std::as_const(m_bars)) {
            // Undoes the setFixedHeight() of an earlier narrow layout, which pins both the minimum
            // and the maximum.
            bar.nameLabel->setMinimumHeight(0);
            bar.nameLabel->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        return;
    }
    // Wrapped, every caption gets the height the tallest needs, so the bars stay of one height.
    int height = 0;
    for (const ActuatorBar &bar : std::as_const(m_bars)) {
        bar.nameLabel->setWordWrap(true);
        height = std::max(height, bar.nameLabel->heightForWidth(width));
    }
    for (const ActuatorBar &bar : std::as_const(m_bars))
        bar.nameLabel->setFixedHeight(height);
}

void MotionActuatorsCard::setPosition(int actuator, int mm)
{
    if (actuator >= 0 && actuator < m_bars.size())
        m_bars[actuator].mm = mm;
}

void MotionActuatorsCard::updateBars(const QColor &fill, int strokeMm, int parkMm)
{
    // A board that echoes a stroke of 0 must not make the bars divide by it.
    const double stroke = std::max(1, strokeMm);
    // Positions become fractions of the stroke: a park of 30 mm on a stroke of 100 sits at 0.3. A
    // negative park is passed on as -1 and not clamped to 0, which would put the marker at the
    // bottom.
    const double park = parkMm < 0 ? -1.0 : std::clamp(parkMm / stroke, 0.0, 1.0);
    for (const ActuatorBar &bar : std::as_const(m_bars)) {
        bar.meter->setColor(fill);
        bar.meter->setMarker(park, cadrel::Tokens::red);
        // An unreported position draws an empty bar with a dash. One beyond the stroke fills the
        // bar, but the label still gives the reported number, such as 150 mm on a stroke of 100.
        bar.meter->setValue(bar.mm < 0 ? 0.0 : std::clamp(bar.mm / stroke, 0.0, 1.0));
        bar.valueLabel->setText(bar.mm < 0 ? QStringLiteral("—") : tr("%1 mm").arg(bar.mm));
    }
}

QString MotionActuatorsCard::positionCode(int slot, int platformDof)
{
    // A two-actuator rig numbers its channels from 1, so slot 0 is "CH1". This comes before the
    // range check, which applies to the named positions only.
    if (platformDof == 2)
        return QStringLiteral("CH%1").arg(slot + 1);
    static const char *const codes[] = {"FL", "FR", "RL", "RR", "YAW", "SRG"};
    // An unknown slot gives an empty code, so the caption shows just the actuator's number.
    if (slot < 0 || slot >= int(std::size(codes)))
        return QString();
    return QLatin1String(codes[slot]);
}

void MotionActuatorsCard::setCaptions(const std::array<int, 6> &actuatorSlots, int platformDof)
{
    // Stops at the shorter of the two lists, so bars beyond the six slots keep the caption from
    // the rebuild.
    for (int i = 0; i < m_bars.size() && i < int(actuatorSlots.size()); ++i) {
        const int slot = actuatorSlots[size_t(i)];
        const QString name = MotionSystemController::actuatorName(slot, platformDof);
        m_bars[i].meter->setToolTip(name);
        m_bars[i].nameLabel->setToolTip(name);
        // The number goes in through its own arg() call because the form with several arguments
        // takes strings only.
        m_bars[i].nameLabel->setText(
            QStringLiteral("A%1 <span style='color:%2; font-weight:500;'>%3</span>")
                .arg(i + 1)
                .arg(cadrel::colorName(cadrel::Tokens::faint),
                     positionCode(slot, platformDof).toHtmlEscaped()));
    }
    // New text can need more or less room at an unchanged width.
    fitCaptions(m_barsContainer->width());
}

} // namespace rigvane
