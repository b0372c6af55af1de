#pragma once

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace rigvane {

struct RaceStation;

// The stop and resume button of one car: enabled only for a car station; the resume text on
// green while it is stopped, the stop text on red while it drives, "Unavailable" or
// "Offline" on grey otherwise. Touches the button only where its state changed.
void setCarButtonState(QPushButton *button, const RaceStation &station, const QString &stopText,
                       const QString &resumeText);
// Sets text, enabled and the stylesheet's "txState" of a car button, each only when it differs.
void applyCarButton(QPushButton *button, bool enabled, const QString &text, const char *txState);

// A "−" value "+" row; the buttons call step with −1 and +1. The value label is handed out
// through valueLabel.
QWidget *makeStepper(QWidget *parent, QLabel **valueLabel, std::function<void(int)> step);

} // namespace rigvane
