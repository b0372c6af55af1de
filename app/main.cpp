#include "mainwindow.h"

#include "cadrelui/theme/theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quennel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quennel Cadrel"));
    // The theme reads its choice from the settings, so it comes after the names and before any widget.
    cadrel::installTheme(app);

    MainWindow window;
    window.show();
    return app.exec();
}
