#include "racefont.h"

#include <QFontDatabase>
#include <QStringList>

// The faces are compiled into the engine library with the TV board's page; a static library
// drops a resource nobody names, so the kit names it too.
static void initRaceFontResources()
{
    Q_INIT_RESOURCE(tvboard);
}

namespace cadrel::race {

QString raceFamily()
{
    static QString family;
    if (family.isEmpty()) {
        initRaceFontResources();
        const char *files[] = {":/web/tv/BarlowCondensed-Medium.ttf", ":/web/tv/BarlowCondensed-SemiBold.ttf",
                               ":/web/tv/BarlowCondensed-Bold.ttf"};
        for (const char *file : files) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
        if (family.isEmpty())
            family = QStringLiteral("Arial Narrow");
    }
    return family;
}

QFont raceFont(qreal pixelSize, int weight)
{
    QFont font(raceFamily());
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QString fontCss(qreal pixelSize, int weight, bool race)
{
    QString css = QStringLiteral("font-size: %1px; font-weight: %2;").arg(pixelSize).arg(weight);
    if (race)
        css += QStringLiteral(" font-family: \"%1\";").arg(raceFamily());
    return css;
}

} // namespace cadrel::race
