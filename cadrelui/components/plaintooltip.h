#pragma once

#include <QString>
#include <QTextDocument>

namespace cadrel {

// A tool tip reads its text as markup when it looks like markup; text from outside (a device's
// name, a label the car sent) must show as it is, so only such a text is turned into markup
// that says it literally.
// The mode says how the markup keeps the text's spaces.
QString plainToolTip(const QString &text, Qt::WhiteSpaceMode mode = Qt::WhiteSpaceNormal);

} // namespace cadrel
