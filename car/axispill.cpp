/*
 * Supplies the display name of a raw axis and the Qt style sheet of the small pill around it; both
 * functions are plain lookups without state.
 */
#include "car/axispill.h"

#include <QCoreApplication>

namespace rigvane {

QString axisPillStyleSheet(AxisPill pill)
{
    switch (pill) {
    case AxisPill::Detected:
        return QStringLiteral(
            "QLabel { background: #E3F6EC; color: #0D8A57; border-radius: 9px; padding: 3px 10px; "
            "font-family: 'Geist Mono'; font-size: 9.375pt; }");
    case AxisPill::Listening:
        return QStringLiteral(
            "QLabel { background: #FDF1DC; color: #B06F00; border-radius: 9px; padding: 3px 10px; "
            "font-size: 9.375pt; font-weight: 500; }");
    // Neutral leaves the switch for the shared return below, so a value outside the enum also gets
    // a usable sheet.
    case AxisPill::Neutral:
        break;
    }
    return QStringLiteral(
        "QLabel { background: #F3F5F8; color: #0F1720; border-radius: 9px; padding: 3px 10px; "
        "font-family: 'Geist Mono'; font-size: 9.375pt; }");
}

QString rawAxisName(int index)
{
    static const char *const names[] = {"lX", "lRx", "lRy", "lRz", "lY", "lZ", "Slider0", "Slider1"};
    // Index 5 gives lZ, while -1 and 8 both fall outside the table and give the translated text.
    if (index < 0 || index >= 8)
        return QCoreApplication::translate("rigvane::AxisConfigDialog", "Unknown");
    return QString::fromLatin1(names[index]);
}

} // namespace rigvane
