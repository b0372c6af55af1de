/*
 * Swaps the light palette's hex colours in a style sheet for their dark partners. remapColors
 * walks the matches once, looks each up in the pairs of darkColorMap and copies the text between
 * them as it stands; outside the dark theme the sheet comes back unchanged.
 */
#include "cadrelui/theme/colorremap.h"

#include "cadrelui/theme/theme.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace cadrel {

const QList<QPair<QString, QString>> &darkColorMap()
{
    static const QList<QPair<QString, QString>> map = [] {
        // The first of a pair is the key and must have six upper-case digits, the form remapColors
        // compares with.
        const char *const pairs[][2] = {
            {"#F3F5F8", "#0B1016"}, {"#FFFFFF", "#141B23"}, {"#F7F9FB", "#1A222C"},
            {"#E6EAF0", "#26303B"}, {"#D5DCE5", "#34404D"}, {"#E1E6ED", "#2E3946"},
            {"#CFD6DF", "#3C4856"}, {"#EEF1F5", "#1F2832"}, {"#D9DEE6", "#3A4553"},
            {"#0F1720", "#E8EDF3"}, {"#5B6675", "#A3AEBC"}, {"#8A94A3", "#76818F"},
            {"#A7B0BC", "#4E5866"}, {"#3B4552", "#C3CCD7"}, {"#26313D", "#C9D2DD"},
            {"#0B7FD0", "#7FD3FF"}, {"#E3F2FC", "#0F2A3D"}, {"#CDEBFF", "#16405C"},
            {"#C81F24", "#FF8487"}, {"#FDE8E8", "#3A1619"}, {"#F4C7C8", "#5A2226"},
            {"#0D8A57", "#46D99C"}, {"#E3F6EC", "#0E2E22"}, {"#BFE8D3", "#1D5A40"},
            {"#B06F00", "#FFBE55"}, {"#FDF1DC", "#33260C"}, {"#FFFAF0", "#2A2210"},
            {"#E9EDF2", "#27313C"}, {"#CDD5E1", "#3A4553"}, {"#F5F5F5", "#1A222C"},
            {"#ECECEC", "#222B36"}, {"#E6E6E6", "#26303B"}, {"#D4D4D4", "#3A4553"},
        };
        QList<QPair<QString, QString>> list;
        list.reserve(int(std::size(pairs)));
        for (const auto &pair : pairs)
            list.append({QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1])});
        return list;
    }();
    return map;
}

QString remapColors(const QString &styleSheet)
{
    if (!isDark() || styleSheet.isEmpty())
        return styleSheet;

    // The word boundary rejects longer runs of digits, so #FFFFFF80 is left whole.
    static const QRegularExpression hexColor(
        QStringLiteral("#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})\\b"));
    const QList<QPair<QString, QString>> &map = darkColorMap();

    QString result;
    result.reserve(styleSheet.size());
    qsizetype copiedUpTo = 0;
    QRegularExpressionMatchIterator it = hexColor.globalMatch(styleSheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(styleSheet).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        copiedUpTo = match.capturedEnd();

        const QString written = match.captured(0);
        // Brings both spellings to the key's form: #fa0 becomes #FA0 and then #FFAA00.
        QString key = written.toUpper();
        if (key.size() == 4)
            key = QStringLiteral("#%1%1%2%2%3%3").arg(key.mid(1, 1), key.mid(2, 1), key.mid(3, 1));

        auto found = std::find_if(map.cbegin(), map.cend(),
                                  [&key](const auto &pair) { return pair.first == key; });
        // A colour without a partner keeps its own spelling. Replacements are not searched again,
        // so none is mapped twice.
        result += found != map.cend() ? found->second : written;
    }
    result += QStringView(styleSheet).mid(copiedUpTo);
    return result;
}

} // namespace cadrel
