#pragma once

#include <QObject>

class QWidget;

namespace rigvane {

class CarPage;
class DebugConsole;
class RigvaneController;

// The car page's debug console: fed from the log, the transmitter's and the receiver's incoming
// lines, filtered from its card, and the Configure row's text kept in step with the card.
class DebugConsoleWiring : public QObject
{
    Q_OBJECT

public:
    // The window parents the input monitor's help and holds the Configure row's button.
    DebugConsoleWiring(RigvaneController *controller, CarPage *carPage, QWidget *window,
                       QObject *parent = nullptr);

    DebugConsole *console() const { return m_console; }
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
