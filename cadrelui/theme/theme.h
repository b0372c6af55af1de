#pragma once

#include <QPalette>

class QApplication;
class QVariant;
class QWidget;

namespace cadrel {

// Installs the theme once at start, after the application object and its organisation and
// application names exist and before any widget is built: fonts, the light or dark colours,
// the Fusion style, palette, application font and the ":/theme/cadrel.qss" stylesheet.
void installTheme(QApplication &app);

// The theme asked for this start: "VEQCADREL_THEME" when set and not empty, else "ui/theme";
// only the exact text "dark" chooses the dark theme.
bool darkThemeRequested();

// The theme fixed by installTheme; false before it ran.
bool isDark();

// Stores the choice in "ui/theme"; the running process keeps its theme until the next start.
void saveTheme(bool dark);

// The palette of the current token values.
QPalette buildPalette();

// Sets a dynamic property and makes the stylesheet match it again; a null widget is ignored.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

// The text colours a label takes from the application's stylesheet: one rule serves every
// label of a tone, where a stylesheet of its own would give each its own style caches.
enum class TextTone { Ink, Muted, Faint };
void setTextTone(QWidget *label, TextTone tone);

} // namespace cadrel
