#pragma once

#include "profiles/receiversettings.h"

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace cadrel {
class Toggle;
}

namespace rigvane {

class ReceiverConfigManager;

// The small pieces the receiver settings panel is assembled from; each returns a child of the
// parent it is given.

// The compact button of the receiver pages.
QPushButton *makeSmallButton(const QString &text, QWidget *parent);
// A bold line that opens a group of controls inside a card.
QLabel *makeSubheadingLabel(const QString &text, QWidget *parent);
// The round "i" button that opens an explanation.
QPushButton *makeInfoButton(QWidget *parent);
// A title over an optional hint on the left and a switch on the right; the switch (and the info
// button when one is asked for) are handed back.
QWidget *makeToggleRow(QWidget *parent, const QString &title, const QString &hint,
                       cadrel::Toggle **toggle, QPushButton **info = nullptr);

// The values a HUD speed combo offers: base + i × step for i below count.
struct HudSpeedRange
{
    int base = 0;
    int step = 1;
    int count = 0;
};

// Adds a caption and a combo of the range's values (shown with the unit) to the card, and
// writes the chosen value into that HUD field of the receiver settings when the user picks one.
QComboBox *makeHudSpeedCombo(QWidget *card, QVBoxLayout *layout, const QString &caption,
                             HudSpeedRange range, const QString &unit,
                             ReceiverConfigManager *manager, int ReceiverSettings::*field);

// Selects the item whose data is value, or the first item when none is.
void selectComboData(QComboBox *combo, int value);

} // namespace rigvane
