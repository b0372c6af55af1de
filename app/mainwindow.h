#pragma once

#include <QMainWindow>

namespace rigvane {
class RigvaneController;
}

// The application's main window: it owns the system and shows its pages.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    rigvane::RigvaneController *controller() const { return m_controller; }

private:
    rigvane::RigvaneController *m_controller = nullptr;
};
