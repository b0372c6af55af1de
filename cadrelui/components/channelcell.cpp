#include "cadrelui/components/channelcell.h"

#include "cadrelui/components/fixedtextsize.h"
#include "cadrelui/components/vmeter.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QLayoutItem>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace cadrel {

namespace {

const QString idleText = QStringLiteral("\u2014");
constexpr Qt::Alignment TextAlignment = Qt::AlignCenter;

// The size a plain label would ask for with this text and font, and the size a value label
// fixed for its widest text would have: measured on a label that is made and dropped at once,
// so the tile keeps the labels' geometry without holding them.
QSize labelSize(const QString &text, const QFont &font, const QStringList &widestTexts = {})
{
    QLabel label(text);
    label.setAlignment(TextAlignment);
    label.setFont(font);
    if (widestTexts.isEmpty())
        return label.sizeHint();
    fixSizeForTexts(&label, widestTexts);
    return label.size();
}

// Where a label stood in the layout, holding its place without a widget. Not a spacer: the
// layout puts its spacing only between items that are not.
class TextPlace : public QLayoutItem
{
public:
    TextPlace(const QSize &hint, bool fixed)
        : m_hint(hint)
        , m_fixed(fixed)
    {
    }

    QSize sizeHint() const override { return m_hint; }
    QSize minimumSize() const override { return m_hint; }
    QSize maximumSize() const override
    {
        return m_fixed ? m_hint : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override { m_geometry = rect; }
    QRect geometry() const override { return m_geometry; }
    bool isEmpty() const override { return false; }

private:
    QSize m_hint;
    bool m_fixed;
    QRect m_geometry;
};

} // namespace

ChannelCell::ChannelCell(int channel, QWidget *parent)
    : QFrame(parent)
    , m_captionText(QStringLiteral("CH%1").arg(channel))
    , m_valueText(idleText)
    , m_captionFont(cadrel::font(11.5, 600))
    , m_valueFont(cadrel::monoFont(11, 400))
    , m_meter(new VMeter(this, 10))
{
    setProperty("tile", true);
    setFixedHeight(132);
    setMinimumWidth(60);

    m_meter->setRadius(5);
    m_meter->setColor(Tokens::accent);
    m_meter->setTrackColor(Tokens::line);

    // The caption spans the row as a label with no alignment of its own in the layout would;
    // the value keeps the fixed size its label had, centred.
    const QSize caption = labelSize(m_captionText, m_captionFont);
    m_valueSize = labelSize(idleText, m_valueFont, {QStringLiteral("0000")});
    m_captionItem = new TextPlace(caption, false);
    m_valueItem = new TextPlace(m_valueSize, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 12, 6, 10);
    layout->setSpacing(8);
    layout->addItem(m_captionItem);
    layout->addWidget(m_meter, 1, Qt::AlignHCenter);
    layout->addItem(m_valueItem);

    setActive(false);
}

QColor ChannelCell::captionColor() const
{
    return m_active == 1 ? Tokens::ink : Tokens::faint;
}

QColor ChannelCell::valueColor() const
{
    return m_active == 1 ? Tokens::muted : Tokens::faint;
}

QRect ChannelCell::captionRect() const
{
    return m_captionItem->geometry();
}

QRect ChannelCell::valueRect() const
{
    // The place takes the whole row; the label stood centred in it at its own size, as the
    // layout places a widget aligned to the centre.
    const QRect row = m_valueItem->geometry();
    return QRect(row.left() + (row.width() - m_valueSize.width()) / 2, row.top(),
                 m_valueSize.width(), m_valueSize.height());
}

void ChannelCell::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const auto drawText = [&](const QRect &rect, const QFont &font, const QColor &color,
                              const QString &text) {
        if (!event->region().intersects(rect))
            return;
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, color);
        painter.save();
        painter.setClipRect(rect);
        painter.setFont(font);
        style()->drawItemText(&painter, rect, int(TextAlignment) | Qt::TextForceLeftToRight, colours,
                              isEnabled(), text, QPalette::WindowText);
        painter.restore();
    };
    drawText(captionRect(), m_captionFont, captionColor(), m_captionText);
    drawText(valueRect(), m_valueFont, valueColor(), m_valueText);
}

void ChannelCell::setActive(bool active)
{
    if (m_active == int(active))
        return;
    m_active = int(active);
    update(captionRect());
    update(valueRect());
}

void ChannelCell::showNumber(int number)
{
    if (number == m_number)
        return;
    m_number = number;
    m_valueText = number >= 0 ? QString::number(number) : idleText;
    update(valueRect());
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
