#pragma once

#include <QDialog>

namespace rigvane {

// The terms of use the user accepts once before driving or flying anything; the acceptance is
// remembered under "disclaimer/accepted".
class DisclaimerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DisclaimerDialog(QWidget *parent = nullptr);

    // True at once when the terms were accepted before; otherwise runs the dialog and returns
    // whether the user pressed "I Agree". Declining, closing or Escape leave the key as it was.
    static bool ensureAccepted(QWidget *parent);
    static bool isAccepted();

private:
    void onAgree();
};

} // namespace rigvane
