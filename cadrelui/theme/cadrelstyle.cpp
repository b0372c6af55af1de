/*
 * Wraps a base style and answers the hint for dialog button icons with 0; QProxyStyle passes the
 * other hints on to the base.
 */
#include "cadrelui/theme/cadrelstyle.h"

#include <QStyleFactory>

namespace cadrel {

CadrelStyle::CadrelStyle(QStyle *base)
    : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int CadrelStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const
{
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace cadrel
