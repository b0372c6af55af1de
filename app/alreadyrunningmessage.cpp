#include "app/alreadyrunningmessage.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace rigvane {

void showAlreadyRunningMessage()
{
    const QString text = QCoreApplication::translate(
        "rigvane::AlreadyRunning", "Quennel Cadrel is already running. Look for it in the taskbar.");
    qInfo("Quennel Cadrel: another instance already runs; this one does not start.");
    QMessageBox::information(nullptr, QStringLiteral("Quennel Cadrel"), text, QMessageBox::Ok);
}

} // namespace rigvane
