#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace cadreltest {

// Reads a laid-out widget tree for the faults a user sees at once: two visible sibling widgets
// on top of each other, a child that sticks out of its parent (clipped), and a label smaller
// than its text needs. Each problem is one readable line; an empty list means a clean layout.
// Lay the tree out (show it, or activate its layouts) before asking.
QStringList overlapProblems(QWidget *root);

// "QLabel 'Strength'" or "QSlider#strengthSlider": how a problem line names a widget.
QString describeWidget(const QWidget *widget);

} // namespace cadreltest
