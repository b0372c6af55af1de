/*
 * Runs a modal Yes/Cancel box and reports true for Yes alone; any other way out counts as a no.
 */
#include "racequestion.h"
#include "cadrelui/messagebox.h"


namespace rigvane {

bool askRaceQuestion(QWidget *parent, const QString &title, const QString &text)
{
    cadrel::MessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

} // namespace rigvane
