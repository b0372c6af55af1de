/*
 * Builds a modal box with three buttons and turns the one clicked into an Answer; nothing is saved
 * or restarted here, the caller acts on the result.
 */
#include "app/themeswitchbox.h"
#include "cadrelui/messagebox.h"

#include <QCoreApplication>
#include <QPushButton>

namespace rigvane {

namespace {
QString tr(const char *text)
{
    // The context must match the one in the translation files, because this free function has no
    // class to supply it.
    return QCoreApplication::translate("rigvane::ThemeSwitchBox", text);
}
} // namespace

ThemeSwitchBox::Answer ThemeSwitchBox::ask(QWidget *parent, bool dark, bool transmitting)
{
    cadrel::MessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(dark ? tr("Switch to light mode") : tr("Switch to dark mode"));
    QString text = tr("The Cadrel restarts to change its colours.");
    if (transmitting)
        text += QStringLiteral("\n\n") + tr("Transmission is running and will stop.");
    box.setText(text);
    QPushButton *restart = box.addButton(tr("Restart now"), QMessageBox::AcceptRole);
    QPushButton *nextTime = box.addButton(tr("Next time"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(restart);
    box.exec();
    if (box.clickedButton() == restart)
        return RestartNow;
    if (box.clickedButton() == nextTime)
        return NextStart;
    return Cancel;
}

} // namespace rigvane
