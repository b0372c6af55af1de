/*
 * Paints a translucent shadow colour over its parent window, with a strength set from outside
 * through setProgress. An event filter on the window keeps the two the same size.
 */
#include "cadrelui/dimoverlay.h"

#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace cadrel {

DimOverlay::DimOverlay(QWidget *window)
    : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
}

void DimOverlay::setProgress(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

bool DimOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Only reacts to the resize; the window still handles the event itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DimOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor dim = Tokens::shadow;
    // Half progress in the light theme gives an alpha of 0.14.
    dim.setAlphaF(float((isDark() ? 0.5 : 0.28) * m_progress));
    painter.fillRect(rect(), dim);
}

} // namespace cadrel
