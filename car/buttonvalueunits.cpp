#include "car/buttonvalueunits.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace rigvane {

namespace {

// Stored values come from profile files and may be anything; widen before multiplying and
// bring the result back into int range.
int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

} // namespace

int ButtonValueUnits::percentToCrsf(int percent)
{
    return toInt((qint64(percent) * CrsfMax + 50) / 100);
}

int ButtonValueUnits::crsfToPercent(int value)
{
    return toInt((qint64(value) * 100 + 1023) / CrsfMax);
}

} // namespace rigvane
