#include "car/contentscrollarea.h"

#include <QScrollBar>

namespace rigvane {

ContentScrollArea::ContentScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setObjectName(QStringLiteral("contentScroll"));
    content->setAutoFillBackground(false);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

QSize ContentScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    // Room for the scroll bar too, so a scrolled body never hides a column under it.
    return content->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0);
}

QSize ContentScrollArea::minimumSizeHint() const
{
    // Whatever does not fit scrolls.
    return QSize(120, 120);
}

} // namespace rigvane
