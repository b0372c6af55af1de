#pragma once

#include <QString>

namespace rigvane {

// The version the sidebar and the info page show, as "v%1".
inline QString applicationVersion()
{
    return QStringLiteral("1.3.9");
}

} // namespace rigvane
