/*
 * Builds a translated text and shows it in an information box that has no parent, so no window has
 * to exist first.
 */
#include "app/alreadyrunningmessage.h"
#include "cadrelui/messagebox.h"

#include <QCoreApplication>

namespace rigvane {

void showAlreadyRunningMessage()
{
    const QString text = QCoreApplication::translate(
        "rigvane::AlreadyRunning", "Quennel Cadrel is already running. Look for it in the taskbar.");
    cadrel::MessageBox::information(nullptr, QStringLiteral("Quennel Cadrel"), text, QMessageBox::Ok);
}

} // namespace rigvane
