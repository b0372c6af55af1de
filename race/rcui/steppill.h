#pragma once

#include <QAbstractButton>

namespace cadrel::race {

// One numbered step of a step bar; the active step is an ink pill.
class StepPill : public QAbstractButton
{
    Q_OBJECT

public:
    StepPill(int number, const QString &text, QWidget *parent);

    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number = 0;
    QString m_text;
    bool m_active = false;
};

} // namespace cadrel::race
