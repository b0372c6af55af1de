#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QPushButton;

namespace cadrel::race {

// A row of exclusive segments; a click on the checked one picks it again.
class SegBar : public QFrame
{
    Q_OBJECT

public:
    SegBar(const QStringList &labels, int buttonHeight, QWidget *parent, int buttonWidth = 0, bool onCard = false);

    int current() const { return m_current; }
    const QList<QPushButton *> &buttons() const { return m_buttons; }

    // Checks the segment without emitting picked; an index outside the list unchecks all.
    void setCurrent(int index);

signals:
    void picked(int index);

private:
    QList<QPushButton *> m_buttons;
    int m_current = -1;
};

} // namespace cadrel::race
