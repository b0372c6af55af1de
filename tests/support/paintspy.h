#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace cadreltest {

// Counts the paints, and the style changes, each watched widget receives: a repaint or a
// re-polish that shows nothing new shows as a count.
class PaintSpy : public QObject
{
public:
    // Shows a widget and lets it finish what its first show paints, so that only what comes
    // after counts; false when it never reached the screen.
    static bool showSettled(QWidget *widget)
    {
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget))
            return false;
        widget->repaint();
        QCoreApplication::processEvents();
        return true;
    }

    void watch(QWidget *widget) { widget->installEventFilter(this); }
    int paints(const QObject *widget) const { return m_paints.value(widget); }
    int styleChanges(const QObject *widget) const { return m_styleChanges.value(widget); }
    void clear()
    {
        m_paints.clear();
        m_styleChanges.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        else if (event->type() == QEvent::StyleChange)
            ++m_styleChanges[watched];
        return false;
    }

private:
    QHash<const QObject *, int> m_paints;
    QHash<const QObject *, int> m_styleChanges;
};

} // namespace cadreltest
