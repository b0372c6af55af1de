#include "mainwindow.h"

#include "core/rigvanecontroller.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(tr("Quennel Cadrel"));
    // The drive core lives as long as the window; pages connect to it as they are built.
    m_controller = new rigvane::RigvaneController(this);
    resize(1280, 800);
}

MainWindow::~MainWindow() = default;
