/*
 * Builds the two text labels of a card, each from a plain themed label that then gets its own font
 * and, for descriptions, wrapping and a muted tone.
 */
#include "app/cardtext.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/theme.h"

#include <QLabel>

namespace rigvane {

QLabel *makeCardTitle(const QString &text, qreal pixelSize, qreal letterSpacing)
{
    QLabel *label = cadrel::makeLabel(text);
    QFont font = cadrel::font(pixelSize, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(font);
    return label;
}

QLabel *makeCardDescription(const QString &text, qreal pixelSize, int lineHeightPercent)
{
    QLabel *label = cadrel::makeLabel(text);
    if (lineHeightPercent != 100) {
        // Line height needs rich text; the text is the program's own, escaped all the same.
        label->setTextFormat(Qt::RichText);
        // The text goes in last, so a "%1" inside it stays as written. A height of 140 gives
        // "line-height:140%;"; at 100 this step is skipped and the label keeps its own format.
        label->setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                           .arg(lineHeightPercent)
                           .arg(text.toHtmlEscaped()));
    }
    label->setWordWrap(true);
    label->setFont(cadrel::font(pixelSize, 400));
    cadrel::setTextTone(label, cadrel::TextTone::Muted);
    return label;
}

} // namespace rigvane
