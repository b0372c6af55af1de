#pragma once

#include <QObject>

class QWidget;

namespace rigvane {

class CarPage;
class DebugConsole;
class RigvaneController;

// The car page's debug console: fed from the log, the transmitter's and the receiver's incoming
// lines from the start, shown and filtered in its card once the car page is built, and the
// Configure row's text kept in step with the card.
class DebugConsoleWiring : public QObject
{
    Q_OBJECT

public:
    // The window parents the input monitor's help and holds the Configure row's button.
    DebugConsoleWiring(RigvaneController *controller, QWidget *window, QObject *parent = nullptr);

    // The page's card shows the lines kept so far and every later one; once only.
    void attachCarPage(CarPage *carPage);

    DebugConsole *console() const { return m_console; }
    // False while the car page is not built: its card starts hidden.
    bool isPanelVisible() const;
    void togglePanel();
    void showInputMonitorInfo();

private:
    void syncToggleText();

    CarPage *m_carPage = nullptr;
    QWidget *m_window = nullptr;
    DebugConsole *m_console = nullptr;
};

} // namespace rigvane
