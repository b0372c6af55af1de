#pragma once

#include <QSize>
#include <QStringList>

class QLabel;

namespace cadrel {

// Gives a value label the size of the widest of its possible texts in its present font and
// style (at least minimum), keeping its text. A fixed size lets a new value repaint the label
// alone: a widget whose size cannot change asks no layout for room.
void fixSizeForTexts(QLabel *label, const QStringList &widestTexts, const QSize &minimum = QSize());

} // namespace cadrel
