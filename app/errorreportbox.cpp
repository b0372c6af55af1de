#include "app/errorreportbox.h"

#include "cadrelui/messagebox.h"

#include <QApplication>

namespace rigvane {

void ErrorReportBox::open(QWidget *window, const QString &error)
{
    // open() returns at once: every error gets a box of its own that goes when it is
    // dismissed. While a modal dialog runs, a box of the window would be blocked by it (its OK
    // dead, the box over the dialog): the box then belongs to that dialog.
    QWidget *owner = QApplication::activeModalWidget();
    // An error box already up owns no other: closing it would take the newer report with it.
    while (owner && owner->property("errorReport").toBool())
        owner = owner->parentWidget();
    auto *box = new cadrel::MessageBox(QMessageBox::Warning, tr("Rigvane Error"), error, QMessageBox::Ok,
                                owner ? owner : window);
    box->setProperty("errorReport", true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->open();
}

} // namespace rigvane
