#pragma once

#include "cadrelui/theme/theme.h"

#include <QApplication>

namespace cadreltest {

// The theme is fixed per process, so a test that checks both themes is built twice; the dark
// executable defines CADREL_DARK_THEME.
#ifdef CADREL_DARK_THEME
inline constexpr bool TestThemeIsDark = true;
#else
inline constexpr bool TestThemeIsDark = false;
#endif

// Installs the executable's theme; call it before the first widget is built.
inline void installTestTheme()
{
    qputenv("VEQCADREL_THEME", TestThemeIsDark ? "dark" : "light");
    cadrel::installTheme(*qApp);
}

} // namespace cadreltest
