#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

namespace cadreltest {

// Counts the paints, and the style changes, each watched widget receives: a repaint or a
// re-polish that shows nothing new shows as a count.
class PaintSpy : public QObject
{
public:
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
