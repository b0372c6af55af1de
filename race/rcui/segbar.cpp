/*
 * Builds a framed row of checkable buttons and keeps one of them checked. Clicks pass through
 * setCurrent() before picked is emitted, so a listener already sees the new current().
 */
#include "segbar.h"

#include "palette.h"
#include "stylesheets.h"

#include "cadrelui/theme/tokens.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace cadrel::race {

using cadrel::colorName;

SegBar::SegBar(const QStringList &labels, int buttonHeight, QWidget *parent, int buttonWidth, bool onCard)
    : QFrame(parent)
{
    const Palette &p = cadrel::race::palette();
    setObjectName(QStringLiteral("rcSeg"));
    // The selector names this frame, so the border and background do not spread to the buttons
    // inside.
    setStyleSheet(QStringLiteral("QFrame#rcSeg { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(colorName(onCard ? p.page : p.card), colorName(p.line)));
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(3, 3, 3, 3);
    box->setSpacing(2);
    const QString sheet = QStringLiteral(
        "QPushButton { font-size: %1px; font-weight: 600; color: %2; background: transparent; border: none; "
        "border-radius: 9px; padding: 0 6px; %5 }QPushButton:checked { color: %3; background: %2; }"
        "QPushButton:disabled { color: %4; }QPushButton:checked:disabled { color: %3; background: %4; }");
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(labels.at(i), this);
        button->setCheckable(true);
        button->setFixedHeight(buttonHeight);
        if (buttonWidth > 0)
            button->setFixedWidth(buttonWidth);
        button->setCursor(Qt::PointingHandCursor);
        // heightCss() works from the button's height, so setFixedHeight() has to come first.
        button->setStyleSheet(sheet.arg(QString::number(buttonHeight >= 52 ? 16 : 15), colorName(p.ink),
                                        colorName(p.onInk), colorName(p.muted), heightCss(button, 0)));
        // Without a fixed width, equal stretch lets the segments share the row.
        box->addWidget(button, buttonWidth > 0 ? 0 : 1);
        m_buttons.append(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // A click on the checked button has just unchecked it; setCurrent() checks it again.
            setCurrent(i);
            emit picked(i);
        });
    }
}

void SegBar::setCurrent(int index)
{
    // The index is stored as given: with three segments, setCurrent(5) unchecks them all and
    // current() returns 5.
    m_current = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == index);
}

} // namespace cadrel::race
