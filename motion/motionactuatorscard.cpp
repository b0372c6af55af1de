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
    bodyLayout()->addWidget(m_barsContainer, 1);
}

void MotionActuatorsCard::setPlatformDof(int dof)
{
    m_dofPill->setText(tr("%1DOF").arg(dof));
}

void MotionActuatorsCard::rebuildActuatorBars(int count, const QMap<int, int> &positions)
{
    QLayout *layout = m_barsContainer->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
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
        // Six narrow bars leave no room for "A5 YAW" on one line: the code goes under the name.
        // Room for two lines under every bar keeps the bars of one height and width.
        bar.nameLabel->setWordWrap(true);
        bar.nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Rich text lays its lines out a little looser than the font metrics say.
        bar.nameLabel->setFixedHeight(2 * bar.nameLabel->fontMetrics().lineSpacing() + 6);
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
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        setPosition(it.key(), it.value());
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
    const double park = parkMm < 0 ? -1.0 : std::clamp(parkMm / stroke, 0.0, 1.0);
    for (const ActuatorBar &bar : std::as_const(m_bars)) {
        bar.meter->setColor(fill);
        bar.meter->setMarker(park, cadrel::Tokens::red);
        bar.meter->setValue(bar.mm < 0 ? 0.0 : std::clamp(bar.mm / stroke, 0.0, 1.0));
        bar.valueLabel->setText(bar.mm < 0 ? QStringLiteral("—") : tr("%1 mm").arg(bar.mm));
    }
}

QString MotionActuatorsCard::positionCode(int slot, int platformDof)
{
    if (platformDof == 2)
        return QStringLiteral("CH%1").arg(slot + 1);
    static const char *const codes[] = {"FL", "FR", "RL", "RR", "YAW", "SRG"};
    if (slot < 0 || slot >= int(std::size(codes)))
        return QString();
    return QLatin1String(codes[slot]);
}

void MotionActuatorsCard::setCaptions(const std::array<int, 6> &actuatorSlots, int platformDof)
{
    for (int i = 0; i < m_bars.size() && i < int(actuatorSlots.size()); ++i) {
        const int slot = actuatorSlots[size_t(i)];
        const QString name = MotionSystemController::actuatorName(slot, platformDof);
        m_bars[i].meter->setToolTip(name);
        m_bars[i].nameLabel->setToolTip(name);
        m_bars[i].nameLabel->setText(
            QStringLiteral("A%1 <span style='color:%2; font-weight:500;'>%3</span>")
                .arg(i + 1)
                .arg(cadrel::colorName(cadrel::Tokens::faint),
                     positionCode(slot, platformDof).toHtmlEscaped()));
    }
}

} // namespace rigvane
