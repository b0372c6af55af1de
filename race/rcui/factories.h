#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace cadrel::race {

// Labels are plain text: station, driver and race names come from other machines.
QLabel *label(const QString &text, qreal pixelSize, const QColor &color, QWidget *parent, int weight = 700);
QLabel *plainLabel(const QString &text, qreal pixelSize, int weight, const QColor &color, QWidget *parent);
QLabel *caption(const QString &text, QWidget *parent);

QFrame *card(QWidget *parent, int radius = 16);
QFrame *separator(QWidget *parent);

QPushButton *button(const QString &text, const QString &kind, int height, qreal fontSize, QWidget *parent,
                    int radius = 12);
QPushButton *choiceButton(const QString &text, int height, QWidget *parent, bool big = false);

// A round number badge followed by a text; the text label is handed back through textLabel.
QWidget *labelledRow(int number, const QString &text, QWidget *parent, QLabel **textLabel = nullptr);

// Empties a layout: widgets are deleted later, nested layouts emptied first, items at once.
void clearLayout(QLayout *layout);

} // namespace cadrel::race
