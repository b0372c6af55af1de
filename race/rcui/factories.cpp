/*
 * Builds the labels, cards, buttons and rows of the race screens, each created under the given
 * parent and styled from the palette. Colours are written into the style sheets at creation, so a
 * later palette change does not reach the sheets set here. Every label goes through one helper
 * that fixes its text format. The layout helper does the reverse and takes a layout's contents
 * apart, so that it can be filled again.
 */
#include "factories.h"

#include "palette.h"
#include "racefont.h"
#include "stylesheets.h"

#include "cadrelui/components/card.h"
#include "cadrelui/theme/tokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace cadrel::race {

using cadrel::colorName;

namespace {

// Sets the format before the text, so markup in a name is shown as typed; a QLabel left at its
// default format would guess and could render it as rich text.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

} // namespace

QLabel *label(const QString &text, qreal pixelSize, const QColor &color, QWidget *parent, int weight)
{
    QLabel *l = plain(text, parent);
    styleLabel(l, pixelSize, weight, color, true);
    return l;
}

QLabel *plainLabel(const QString &text, qreal pixelSize, int weight, const QColor &color, QWidget *parent)
{
    QLabel *l = plain(text, parent);
    styleLabel(l, pixelSize, weight, color, false);
    return l;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    QLabel *l = plain(text.toUpper(), parent);
    l->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; font-weight: 600; letter-spacing: 1px; color: %1; "
                                    "background: transparent; border: none; }")
                         .arg(colorName(palette().muted)));
    return l;
}

QFrame *card(QWidget *parent, int radius)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("rcCard"));
    // The selector names the object, so the border and background stay off the frames and labels
    // placed inside the card, since QLabel is itself a QFrame.
    frame->setStyleSheet(QStringLiteral("QFrame#rcCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(colorName(palette().card), colorName(palette().line))
                             .arg(radius));
    // Only a fully opaque card colour qualifies; with a translucent one, what lies behind the card
    // shows through.
    if (palette().card.alpha() == 255)
        cadrel::setOpaqueBody(frame, radius);
    return frame;
}

QFrame *separator(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFixedHeight(1);
    frame->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }").arg(colorName(palette().line)));
    return frame;
}

QPushButton *button(const QString &text, const QString &kind, int height, qreal fontSize, QWidget *parent,
                    int radius)
{
    auto *b = new QPushButton(text, parent);
    b->setFixedHeight(height);
    styleButton(b, kind, fontSize, radius, 600, false);
    return b;
}

QPushButton *choiceButton(const QString &text, int height, QWidget *parent, bool big)
{
    const Palette &p = palette();
    auto *b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setFixedHeight(height);
    b->setCursor(Qt::PointingHandCursor);
    // Ink is the text colour when unchecked and the background when checked, so %2 occurs in both
    // rules. The last rule is needed for a button both checked and disabled, which would otherwise
    // get muted text on the ink background.
    const QString sheet = QStringLiteral(
        "QPushButton { %1 color: %2; background: %3; border: 1px solid %4; border-radius: 12px; padding: 0 8px; %7 }"
        "QPushButton:checked { color: %5; background: %2; border: 1px solid %2; }"
        "QPushButton:disabled { color: %6; }"
        "QPushButton:checked:disabled { color: %5; background: %6; border: 1px solid %6; }");
    // All seven values go into one arg() call, which replaces them in a single pass, so a percent
    // sign in an inserted text is not taken for a placeholder.
    b->setStyleSheet(sheet.arg(big ? fontCss(26, 700, true) : fontCss(16, 600, false), colorName(p.ink),
                               colorName(p.card), colorName(p.stroke), colorName(p.onInk), colorName(p.muted),
                               heightCss(b, 1)));
    return b;
}

QWidget *labelledRow(int number, const QString &text, QWidget *parent, QLabel **textLabel)
{
    const Palette &p = palette();
    auto *row = new QWidget(parent);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    QLabel *badge = plain(QString::number(number), row);
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of 14 on the 28 by 28 label makes the badge a full circle.
    badge->setStyleSheet(QStringLiteral("QLabel { %1 color: %2; background: %3; border: none; border-radius: 14px; }")
                             .arg(fontCss(18, 700, true), colorName(p.onInk), colorName(p.ink)));
    box->addWidget(badge);
    QLabel *body = plain(text, row);
    styleLabel(body, 18, 600, p.ink, false);
    // The stretch gives the text all the width left beside the badge.
    box->addWidget(body, 1);
    if (textLabel)
        *textLabel = body;
    return row;
}

void clearLayout(QLayout *layout)
{
    if (!layout)
        return;
    // takeAt() hands the item over to the caller, which is why each one is deleted at the end of
    // the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleting an item does not delete its widget. The widget goes once control is back in the
        // event loop, so a button's own click handler can clear the layout that holds it.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // For a nested layout the item is the layout itself, so it must be emptied before the
        // delete below destroys it.
        if (QLayout *nested = item->layout())
            clearLayout(nested);
        delete item;
    }
}

} // namespace cadrel::race
