#include "cadrelui/components/channelcell.h"

#include "cadrelui/components/fixedtextsize.h"
#include "cadrelui/components/vmeter.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace cadrel {

namespace {

const QString idleText = QStringLiteral("\u2014");

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

ChannelCell::ChannelCell(int channel, QWidget *parent)
    : QFrame(parent)
    , m_caption(new QLabel(QStringLiteral("CH%1").arg(channel), this))
    , m_meter(new VMeter(this, 10))
    , m_value(new QLabel(idleText, this))
{
    setProperty("tile", true);
    setFixedHeight(132);
    setMinimumWidth(60);

    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFont(cadrel::font(11.5, 600));
    m_meter->setRadius(5);
    m_meter->setColor(Tokens::accent);
    m_meter->setTrackColor(Tokens::line);
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setFont(cadrel::monoFont(11, 400));
    // Sized for its widest text, so a new value repaints the label and runs no layout.
    fixSizeForTexts(m_value, {QStringLiteral("0000")});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 12, 6, 10);
    layout->setSpacing(8);
    layout->addWidget(m_caption);
    layout->addWidget(m_meter, 1, Qt::AlignHCenter);
    layout->addWidget(m_value, 0, Qt::AlignHCenter);

    setActive(false);
}

void ChannelCell::setActive(bool active)
{
    if (m_active == int(active))
        return;
    m_active = int(active);
    setTextColor(m_caption, active ? Tokens::ink : Tokens::faint);
    setTextColor(m_value, active ? Tokens::muted : Tokens::faint);
}

void ChannelCell::showNumber(int number)
{
    if (number == m_number)
        return;
    m_number = number;
    m_value->setText(number >= 0 ? QString::number(number) : idleText);
}

void ChannelCell::setPulseWidth(int us)
{
    const bool active = us >= 0;
    setActive(active);
    showNumber(active ? us : -1);
    m_meter->setValue(active ? (us - 1000) / 1000.0 : 0.0);
}

void ChannelCell::setValue(int value)
{
    if (value < 0) {
        setPulseWidth(-1);
        return;
    }
    setActive(true);
    showNumber(value);
    m_meter->setValue(std::clamp(value / 2047.0, 0.0, 1.0));
}

} // namespace cadrel
