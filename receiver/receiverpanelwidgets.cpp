/*
 * Builds the widgets that the receiver settings panel is laid out from and, for the HUD speed
 * combos, ties them to the stored settings. A user's pick travels from the combo's item data into
 * one field of a settings copy, which goes back to the manager. In the other direction
 * selectComboData() shows a stored value by looking it up in that same item data.
 */
#include "receiver/receiverpanelwidgets.h"

#include "cadrelui/components/dialogcards.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/theme/colorremap.h"
#include "receiver/receiverconfigmanager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

QPushButton *makeSmallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 12px; font-size: 9pt; }"));
    return button;
}

QLabel *makeSubheadingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        cadrel::remapColors(QStringLiteral("color: #0F1720; font-weight: 600; padding-top: 6px;")));
    return label;
}

QPushButton *makeInfoButton(QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("i"), parent);
    button->setProperty("iconRound", true);
    button->setFixedSize(24, 24);
    // The radius of 12 is half the 24-pixel side, which turns the square button into a circle.
    button->setStyleSheet(QStringLiteral("min-width:24px;max-width:24px;min-height:24px;max-height:24px;"
                                         "border-radius:12px;font-size:9pt;font-weight:600;"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *makeToggleRow(QWidget *parent, const QString &title, const QString &hint,
                       cadrel::Toggle **toggle, QPushButton **info)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setStyleSheet(cadrel::remapColors(QStringLiteral("color: #0F1720; font-weight: 500;")));
    titleLine->addWidget(titleLabel);
    // The button is created just when the caller passes somewhere to put it; otherwise the title
    // stands alone.
    if (info) {
        *info = makeInfoButton(row);
        titleLine->addWidget(*info);
    }
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    if (!hint.isEmpty())
        column->addWidget(makeHintLabel(hint, row));
    layout->addLayout(column, 1);

    auto *sw = new cadrel::Toggle(row);
    layout->addWidget(sw, 0, Qt::AlignVCenter);
    if (toggle)
        *toggle = sw;
    return row;
}

QComboBox *makeHudSpeedCombo(QWidget *card, QVBoxLayout *layout, const QString &caption,
                             HudSpeedRange range, const QString &unit,
                             ReceiverConfigManager *manager, int ReceiverSettings::*field)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(caption, card);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    row->addStretch(1);
    auto *combo = new QComboBox(card);
    for (int i = 0; i < range.count; ++i) {
        // With {10, 5, 29} the list runs from 10 to 10 + 28 × 5 = 150. The bare number is kept as
        // item data, so the unit can be translated without touching what is stored.
        const int value = range.base + i * range.step;
        combo->addItem(QStringLiteral("%1 %2").arg(value).arg(unit), value);
    }
    row->addWidget(combo);
    layout->addLayout(row);
    // activated fires on a user's pick and not on setCurrentIndex(), so showing a stored value
    // does not write it back. The settings are fetched anew at that moment, which keeps changes
    // made to other fields since the combo was built.
    QObject::connect(combo, &QComboBox::activated, card, [combo, manager, field](int index) {
        ReceiverSettings s = manager->settings();
        s.*field = combo->itemData(index).toInt();
        manager->setReceiverSettings(s);
    });
    return combo;
}

void selectComboData(QComboBox *combo, int value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace rigvane
