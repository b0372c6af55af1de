#pragma once

#include <QWidget>

namespace cadrel::race {

// A status dot followed by a one-line text in the status colour, elided to fit.
class StatusLine : public QWidget
{
public:
    StatusLine(QWidget *parent, int fontSize = 13);

    QString text() const { return m_text; }
    int kind() const { return m_kind; }
    void setStatus(const QString &text, int kind);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int dotDiameter() const { return m_fontSize < 14 ? 8 : 10; }

    QString m_text;
    int m_kind = 2;
    int m_fontSize = 13;
};

} // namespace cadrel::race
