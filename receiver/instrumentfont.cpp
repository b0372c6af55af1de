/*
 * Builds fonts by pixel size and registers the family substitution once, on the first call, before
 * the QFont is made.
 */
#include "receiver/instrumentfont.h"

#include <QStringList>

namespace rigvane {

QString instrumentFamily()
{
    static const bool substituted = [] {
        if (!QFont::substitutes(QStringLiteral("Consolas")).contains(QStringLiteral("Geist Mono")))
            QFont::insertSubstitution(QStringLiteral("Consolas"), QStringLiteral("Geist Mono"));
        return true;
    }();
    Q_UNUSED(substituted)
    return QStringLiteral("Consolas");
}

QFont instrumentFont(int pixelSize, bool bold, bool italic)
{
    QFont font(instrumentFamily());
    // QFont needs a pixel size above 0, so 0 or less becomes 1.
    font.setPixelSize(qMax(1, pixelSize));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace rigvane
