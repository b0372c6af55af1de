#include "app/mainwindow.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(tr("Quennel Cadrel"));
    resize(1280, 800);
}

MainWindow::~MainWindow() = default;
