#pragma once

class QWidget;

namespace rigvane {

// The question the theme switch asks: the theme is fixed for a run, so switching it means a
// restart now or the other theme from the next start.
class ThemeSwitchBox
{
public:
    enum Answer { Cancel, RestartNow, NextStart };

    // Runs the box modally. `dark` is the running theme; `transmitting` adds the warning that
    // transmission will stop. Closing the box counts as Cancel.
    static Answer ask(QWidget *parent, bool dark, bool transmitting);
};

} // namespace rigvane
