/*
 * Draws a combo box with its text cut to the room the style leaves, and offers the full text as a
 * tool tip when it was cut. Painting and tool tip both use elided(), so they agree on what is
 * shown; the tip is worked out again when the text or the size changes. On request the size hints
 * come from a character count instead of the entries.
 */
#include "cadrelui/components/elidedcombobox.h"

#include "cadrelui/components/plaintooltip.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <cmath>

namespace cadrel {

ElidedComboBox::ElidedComboBox(QWidget *parent)
    : LazyPopupComboBox(parent)
{
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateToolTip(); });
}

QString ElidedComboBox::fullText() const
{
    return currentIndex() < 0 && !placeholderText().isEmpty() ? placeholderText() : currentText();
}

QString ElidedComboBox::elided(const QString &text, const QStyleOptionComboBox &option) const
{
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width();
    // The icon shares the edit field with the text: a 120 px field with a 16 px icon leaves 100
    // px.
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return fontMetrics().elidedText(text, Qt::ElideRight, room);
}

QString ElidedComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return elided(fullText(), option);
}

void ElidedComboBox::setSizedByContentsLength(bool on)
{
    if (m_sizedByContentsLength == on)
        return;
    m_sizedByContentsLength = on;
    updateGeometry();
}

QSize ElidedComboBox::sizeHint() const
{
    return m_sizedByContentsLength ? contentsLengthSize() : QComboBox::sizeHint();
}

QSize ElidedComboBox::minimumSizeHint() const
{
    return m_sizedByContentsLength ? contentsLengthSize() : QComboBox::minimumSizeHint();
}

QSize ElidedComboBox::contentsLengthSize() const
{
    const QFontMetrics metrics = fontMetrics();
    const QSize icon = iconSize();
    // With a length of 18, an X of 8 px and an icon 16 px wide this asks for 164 px, before the
    // style adds its own parts. The icon's room is counted even if no entry has one, and the
    // entries' texts play no part.
    QSize contents(minimumContentsLength() * metrics.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4,
                   qMax(int(std::ceil(QFontMetricsF(metrics).height())), 14) + 2);
    contents.setHeight(qMax(contents.height(), icon.height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        // The placeholder's colour replaces ButtonText in this option only; the widget's own
        // palette stays as it is.
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    // An editable box shows its text in a line edit of its own, so nothing is cut here.
    if (!isEditable())
        option.currentText = elided(option.currentText, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidedComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    updateToolTip();
}

// m_ownToolTip remembers the last tip set here, which is how a foreign one is told apart; an empty
// tip counts as free to take.
void ElidedComboBox::updateToolTip()
{
    // A tool tip somebody else set stays theirs.
    if (!toolTip().isEmpty() && toolTip() != m_ownToolTip)
        return;
    const QString full = fullText();
    // The text may be a device's own name: it shows as it is, never read as markup.
    m_ownToolTip = !isEditable() && shownText() != full ? plainToolTip(full) : QString();
    setToolTip(m_ownToolTip);
}

} // namespace cadrel
