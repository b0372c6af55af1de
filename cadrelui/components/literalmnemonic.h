#pragma once

#include <QString>

namespace cadrel {

// A button's or a menu entry's text takes "&" as the mark of its shortcut; text from outside (a
// profile's or a device's name) must show its ampersands as they are.
QString literalMnemonic(QString text);

} // namespace cadrel
