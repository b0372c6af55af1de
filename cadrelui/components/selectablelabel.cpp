#include "cadrelui/components/selectablelabel.h"

namespace cadrel {

SelectableLabel::SelectableLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void SelectableLabel::enterEvent(QEnterEvent *event)
{
    // Before any press or drag: from here on it is a selectable label like any other.
    if (!isSelectable())
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel::enterEvent(event);
}

} // namespace cadrel
