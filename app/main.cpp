#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quennel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quennel Cadrel"));

    MainWindow window;
    window.show();
    return app.exec();
}
