/*
 * Tests each UTF-16 unit against a fixed ASCII set, so accented letters and non-Latin digits are
 * refused along with blanks and empty text.
 */
#include "firmware/plainversion.h"

namespace rigvane {

bool isPlainVersion(const QString &version)
{
    if (version.isEmpty() || version.size() > 32)
        return false;
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '.' || u == '_' || u == '+' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace rigvane
