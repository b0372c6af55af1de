/*
 * Converts a steering centre to a trim slider position and to its label text.
 */
#include "car/steeringtrim.h"

#include <QCoreApplication>

#include <algorithm>

namespace rigvane {

int SteeringTrim::trimForCenter(int center)
{
    // 1100 gives 76; 1700 is 676 above the middle and gives 512.
    return std::clamp(center - Middle, -Range, Range);
}

QString SteeringTrim::labelText(int center)
{
    const int offset = center - Middle;
    return QCoreApplication::translate("rigvane::SteeringTrim", "center %1  (%2%3)")
        .arg(center)
        .arg(offset >= 0 ? QStringLiteral("+") : QString())
        .arg(offset);
}

} // namespace rigvane
