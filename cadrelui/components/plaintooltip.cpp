#include "cadrelui/components/plaintooltip.h"

#include <QTextDocument>

namespace cadrel {

QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace cadrel
