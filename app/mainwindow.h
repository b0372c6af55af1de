#pragma once

#include <QMainWindow>

// The application's main window: it owns the system and shows its pages.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;
};
