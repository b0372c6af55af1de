#include "cadrelui/theme/wheelguard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace cadrel {

namespace {

bool isSettingControl(const QObject *object)
{
    if (qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object))
        return true;
    return qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object);
}

// Offers the wheel to each parent in turn, as Qt does for a widget that ignores it, until one
// takes it.
void passToParents(QWidget *widget, const QWheelEvent *wheel)
{
    QPointF position = wheel->position();
    for (QWidget *child = widget; child->parentWidget() && !child->isWindow();
         child = child->parentWidget()) {
        position = child->mapToParent(position);
        QWheelEvent copy(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                         wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                         wheel->source());
        QCoreApplication::sendEvent(child->parentWidget(), &copy);
        if (copy.isAccepted())
            return;
    }
}

} // namespace

WheelGuard::WheelGuard(QObject *parent)
    : QObject(parent)
{
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    if (!isSettingControl(watched))
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Polish) {
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    passToParents(widget, static_cast<QWheelEvent *>(event));
    // Handled here either way: Qt must not offer it to the parents a second time.
    event->accept();
    return true;
}

} // namespace cadrel
