#pragma once

#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace rigvane {

// The card, heading and hint pieces the receiver pages and firmware dialogs are built from.

// A frame drawn by the stylesheet as a card inside a dialog; the caller gives it a layout.
QFrame *makeDialogCard(QWidget *parent);
// Makes a frame (a card class of its own) such a card and gives it its column: margins 16,
// the given spacing.
QVBoxLayout *styleAsDialogCard(QFrame *card, int spacing);
// The card's heading (role "h2"), plain text.
QLabel *makeHeadingLabel(const QString &text, QWidget *parent);
// The small word-wrapped hint under controls, plain text.
QLabel *makeHintLabel(const QString &text, QWidget *parent);

} // namespace rigvane
