/*
 * Holds the widgets and state rules that car screens share: the stop and resume button and the "−"
 * value "+" stepper. setCarButtonState() picks text, colour state and enabled flag from a station,
 * and applyCarButton() writes them to the button.
 */
#include "race/screens/racecarcontrols.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "race/control/racestation.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace rigvane {

namespace {

// Free functions have no class tr(), so the context is named here; the translations are looked up
// under "RaceCarControls".
QString tr(const char *text)
{
    return QCoreApplication::translate("RaceCarControls", text);
}

QPushButton *stepButton(const QString &text, QWidget *parent)
{
    QPushButton *button = cadrel::makeButton(text, false, parent);
    button->setFixedSize(36, 36);
    button->setFont(cadrel::font(18, 600));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0; }"));
    return button;
}

} // namespace

// Each value is compared first, so a caller on a refresh timer can repeat the call without
// touching an unchanged button. A property that was not set yet reads as an empty string, so the
// first state is written.
void applyCarButton(QPushButton *button, bool enabled, const QString &text, const char *txState)
{
    if (button->isEnabled() != enabled)
        button->setEnabled(enabled);
    if (button->text() != text)
        button->setText(text);
    const QString state = QString::fromLatin1(txState);
    if (button->property("txState").toString() != state)
        cadrel::setStyleProperty(button, "txState", state);
}

void setCarButtonState(QPushButton *button, const RaceStation &station, const QString &stopText,
                       const QString &resumeText)
{
    // Support is tested first: an unsupported station ends up locked whether or not it counts as
    // stopped.
    if (stationSupported(station)) {
        if (stationStopped(station))
            applyCarButton(button, true, resumeText, "go");
        else
            applyCarButton(button, true, stopText, "stop");
        return;
    }
    applyCarButton(button, false,
                   station.state == RaceStation::UpdateFirmware ? tr("Unavailable") : tr("Offline"), "locked");
}

QWidget *makeStepper(QWidget *parent, QLabel **valueLabel, std::function<void(int)> step)
{
    auto *stepper = new QWidget(parent);
    auto *row = new QHBoxLayout(stepper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPushButton *minus = stepButton(QStringLiteral("\u2212"), stepper);
    auto *value = new QLabel(stepper);
    value->setFont(cadrel::font(15, 600));
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumWidth(60);
    value->setTextFormat(Qt::PlainText);
    QPushButton *plus = stepButton(QStringLiteral("+"), stepper);
    minus->setObjectName(QStringLiteral("stepMinus"));
    plus->setObjectName(QStringLiteral("stepPlus"));
    row->addWidget(minus);
    row->addWidget(value);
    row->addWidget(plus);
    // Each connection holds its own copy of step and has the stepper as its context, so it ends
    // when the stepper is destroyed. Whatever step captures must live at least as long as the
    // stepper.
    QObject::connect(minus, &QPushButton::clicked, stepper, [step] { step(-1); });
    QObject::connect(plus, &QPushButton::clicked, stepper, [step] { step(1); });
    // A caller that doesn't need the label may pass null.
    if (valueLabel)
        *valueLabel = value;
    return stepper;
}

} // namespace rigvane
