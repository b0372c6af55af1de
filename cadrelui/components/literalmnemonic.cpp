/*
 * Doubles each ampersand, so "R&D" becomes "R&&D"; a second pass would double them again.
 */
#include "cadrelui/components/literalmnemonic.h"

namespace cadrel {

QString literalMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace cadrel
