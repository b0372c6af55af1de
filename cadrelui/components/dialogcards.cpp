/*
 * Builds dialog cards and their labels: cards and headings carry a name or property for a
 * stylesheet to match, while a hint is given a style of its own.
 */
#include "cadrelui/components/dialogcards.h"

#include "cadrelui/theme/colorremap.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

namespace {

void markAsDialogCard(QFrame *card)
{
    card->setObjectName(QStringLiteral("card"));
    card->setProperty("dlgCard", true);
}

} // namespace

QFrame *makeDialogCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    markAsDialogCard(card);
    return card;
}

QVBoxLayout *styleAsDialogCard(QFrame *card, int spacing)
{
    markAsDialogCard(card);
    // The layout installs itself on the card, so the card must not have one yet; Qt refuses a
    // second.
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    return layout;
}

QLabel *makeHeadingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", QStringLiteral("h2"));
    return label;
}

QLabel *makeHintLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Hints often carry what the receiver or the manager said.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The colour is remapped once, as the label is made, and the resulting string is what the
    // label keeps.
    label->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #5B6675; font-size: 9pt;")));
    return label;
}

} // namespace rigvane
