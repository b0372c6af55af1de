#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace rigvane::helistyle {

// A muted hint line in the helicopter dialogs' fixed look.
QLabel *hintLabel(const QString &text, QWidget *parent, bool wrap = true);
// A value read-out in the monospaced face, found by its object name.
QLabel *valueLabel(const QString &text, const QString &name, QWidget *parent);

} // namespace rigvane::helistyle
