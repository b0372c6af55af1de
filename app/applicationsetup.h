#pragma once

class QApplication;
class QTranslator;

namespace rigvane {

// What the program sets up on its application object before the first window: the names that
// select the settings store, the icon, the theme, the screen fit, the log routing and the
// first translation that loads (into the given translator, which must outlive the program).
void setUpApplication(QApplication &app, QTranslator &translator);

} // namespace rigvane
