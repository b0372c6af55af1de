#pragma once

#include "cadrelui/components/card.h"

#include <QColor>

class QPushButton;
class QTextEdit;

namespace cadrel {
class Pill;
}

namespace rigvane {

// The motion page's controller log: time-stamped rows, newest on top, coloured by what they
// report, trimmed to the last few hundred.
class MotionLogCard : public cadrel::Card
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 300;

    explicit MotionLogCard(QWidget *parent = nullptr);

    void appendLog(const QString &text);
    void clear();
    // The bullet colour of a row: errors red, releases and homing amber, success green.
    static QColor rowColor(const QString &text);

    int count() const { return m_count; }
    QTextEdit *view() const { return m_view; }
    cadrel::Pill *countPill() const { return m_pill; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *showButton() const { return m_show; }

private:
    void toggleView();

    QTextEdit *m_view = nullptr;
    cadrel::Pill *m_pill = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_show = nullptr;
    int m_count = 0;
};

} // namespace rigvane
