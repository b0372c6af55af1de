#include "cadrelui/components/surfacefill.h"

#include "cadrelui/theme/tokens.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace cadrel {

namespace {

// Paints the surface under the part of its widget about to be painted, before the widget's
// own paint: the widget, marked opaque, then covers every pixel it repaints.
class SurfaceFiller : public QObject
{
public:
    explicit SurfaceFiller(QWidget *widget)
        : QObject(widget)
    {
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            auto *widget = static_cast<QWidget *>(watched);
            // A style sheet rule with a background (the application's "QLabel { background:
            // transparent; }") turns the mark off at every polish: the next repaint then stops
            // here again.
            if (!widget->testAttribute(Qt::WA_OpaquePaintEvent))
                widget->setAttribute(Qt::WA_OpaquePaintEvent);
            QPainter painter(widget);
            painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), Tokens::surface);
        }
        return false;
    }
};

} // namespace

void setSurfaceFill(QWidget *widget)
{
    if (!widget || widget->property("cadrelSurfaceFill").toBool())
        return;
    widget->setProperty("cadrelSurfaceFill", true);
    new SurfaceFiller(widget);
}

} // namespace cadrel
