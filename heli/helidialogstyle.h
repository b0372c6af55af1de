#pragma once

#include <QLatin1String>

namespace rigvane::helistyle {

// The helicopter dialogs keep one fixed light look whatever the theme: the colours they write
// into their own style sheets, and the calibration bars.
inline constexpr QLatin1String Text("#0F1720");
inline constexpr QLatin1String Muted("#5B6675");
inline constexpr QLatin1String Line("#E6EAF0");
inline constexpr QLatin1String Inset("#F7F9FB");
inline constexpr QLatin1String ProgressBar(
    "QProgressBar{background:#F3F5F8;border:1px solid #E6EAF0;border-radius:5px;}"
    "QProgressBar::chunk{background:#0F1720;border-radius:5px;}");

// A muted, word-wrapped hint line.
inline constexpr QLatin1String Hint("color: #5B6675; font-size: 9pt;");
// The OK and Cancel buttons of the fly-settings and arming dialogs.
inline constexpr QLatin1String ButtonBox(
    "QPushButton{background:#E6EAF0;color:#0F1720;border:1px solid #E6EAF0;border-radius:6px;"
    "padding:6px 14px;}QPushButton:hover{border:1px solid #0F1720;}");

} // namespace rigvane::helistyle
