#include "app/alreadyrunningmessage.h"
#include "app/applog.h"
#include "cadrelui/messagebox.h"

#include <QCoreApplication>

namespace rigvane {

void showAlreadyRunningMessage()
{
    const QString text = QCoreApplication::translate(
        "rigvane::AlreadyRunning", "Quennel Cadrel is already running. Look for it in the taskbar.");
    qCInfo(lcApp, "Quennel Cadrel: another instance already runs; this one does not start.");
    cadrel::MessageBox::information(nullptr, QStringLiteral("Quennel Cadrel"), text, QMessageBox::Ok);
}

} // namespace rigvane
