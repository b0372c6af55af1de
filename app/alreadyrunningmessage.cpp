#include "app/alreadyrunningmessage.h"
#include "app/applog.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace rigvane {

void showAlreadyRunningMessage()
{
    const QString text = QCoreApplication::translate(
        "rigvane::AlreadyRunning", "Quennel Cadrel is already running. Look for it in the taskbar.");
    qCInfo(lcApp, "Quennel Cadrel: another instance already runs; this one does not start.");
    QMessageBox::information(nullptr, QStringLiteral("Quennel Cadrel"), text, QMessageBox::Ok);
}

} // namespace rigvane
