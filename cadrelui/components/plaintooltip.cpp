/*
 * Escapes text that Qt might take for markup and returns other text unchanged.
 */
#include "cadrelui/components/plaintooltip.h"

#include <QTextDocument>

namespace cadrel {

QString plainToolTip(const QString &text, Qt::WhiteSpaceMode mode)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, mode) : text;
}

} // namespace cadrel
