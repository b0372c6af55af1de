#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace cadreltest {

// Counts the layout requests a widget and every ancestor up to its window receive while it
// lives: a value widget whose new text asks for room shows as a request.
class LayoutRequestCounter : public QObject
{
public:
    explicit LayoutRequestCounter(QWidget *widget)
    {
        for (QWidget *w = widget; w; w = w->parentWidget())
            w->installEventFilter(this);
    }

    int requests() const { return m_requests; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_requests += event->type() == QEvent::LayoutRequest;
        return false;
    }

private:
    int m_requests = 0;
};

} // namespace cadreltest
