#pragma once

#include <QPushButton>

namespace cadrel {

class Spinner;

// A push button that, while an operation runs, is disabled and shows a small spinner before a
// busy text.
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit BusyButton(const QString &text, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    Spinner *spinner() const { return m_spinner; }

    // An empty text keeps the button's own text while busy. Asking for the present state does
    // nothing, not even change the busy text.
    void setBusy(bool busy, const QString &text = QString());
    // Busy for at most ms milliseconds; the timeout ends only the busy period it began.
    void setBusyFor(const QString &text, int ms);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_normalText;
    bool m_busy = false;
    quint64 m_busyPeriod = 0;
    Spinner *m_spinner;
};

} // namespace cadrel
