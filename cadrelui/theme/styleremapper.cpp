/*
 * Watches style changes throughout the application and swaps light colours for dark ones in a
 * widget's own stylesheet, setting the text again only when the rewrite changed it.
 */
#include "cadrelui/theme/styleremapper.h"

#include "cadrelui/theme/colorremap.h"

#include <QEvent>
#include <QWidget>

namespace cadrel {

namespace {

// The walk starts at the widget itself, so one property on a container covers everything inside
// it.
bool keepsOwnColors(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property("cadrelKeepColors").toBool())
            return true;
    }
    return false;
}

} // namespace

StyleRemapper::StyleRemapper(QObject *parent)
    : QObject(parent)
{
}

bool StyleRemapper::eventFilter(QObject *watched, QEvent *event)
{
    // Sees every event of the application: leave at once for all but a widget's style change.
    if (event->type() != QEvent::StyleChange || m_rewriting || !watched->isWidgetType())
        return false;

    auto *widget = static_cast<QWidget *>(watched);
    const QString own = widget->styleSheet();
    if (own.isEmpty() || keepsOwnColors(widget))
        return false;

    const QString remapped = remapColors(own);
    if (remapped == own)
        return false;

    // setStyleSheet can send another StyleChange before it returns; the flag makes that nested
    // call leave at once.
    m_rewriting = true;
    widget->setStyleSheet(remapped);
    m_rewriting = false;
    return false;
}

} // namespace cadrel
