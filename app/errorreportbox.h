#pragma once

#include <QCoreApplication>

class QString;
class QWidget;

namespace rigvane {

// The box that tells the user of a controller error. Each error gets a box of its own that
// goes when it is dismissed; the box never blocks the code that reported the error, and its OK
// is never dead behind a modal dialog.
class ErrorReportBox
{
    Q_DECLARE_TR_FUNCTIONS(ErrorReportBox)

public:
    // Opens the box over the window, or over the modal dialog that runs, and returns at once.
    static void open(QWidget *window, const QString &error);
};

} // namespace rigvane
