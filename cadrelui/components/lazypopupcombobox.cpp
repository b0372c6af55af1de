#include "cadrelui/components/lazypopupcombobox.h"

#include <QAbstractItemView>
#include <QEvent>

namespace cadrel {

LazyPopupComboBox::LazyPopupComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

bool LazyPopupComboBox::hasPopup() const
{
    // The popup is the box's one child that is a window of its own.
    for (QObject *child : children()) {
        if (child->isWidgetType() && static_cast<QWidget *>(child)->isWindow())
            return true;
    }
    return false;
}

void LazyPopupComboBox::showPopup()
{
    // The font QComboBox would have handed to the popup, given now that it is made.
    if (m_popupFontPending) {
        m_popupFontPending = false;
        view()->window()->setFont(font());
    }
    QComboBox::showPopup();
}

void LazyPopupComboBox::changeEvent(QEvent *event)
{
    // The font the style sheet gives at the first polish: QComboBox would hand it to the popup,
    // making it. The popup gets it when first shown instead, and the size hint this skips
    // dropping has not been taken before the first polish or is taken again at the first show
    // (the default size policy); an editable box's line edit and other policies keep Qt's path.
    if (event->type() == QEvent::FontChange && !testAttribute(Qt::WA_WState_Polished)
        && !isEditable() && sizeAdjustPolicy() == AdjustToContentsOnFirstShow && !hasPopup()) {
        m_popupFontPending = true;
        QWidget::changeEvent(event);
        return;
    }
    if (event->type() == QEvent::FontChange)
        m_popupFontPending = false;
    QComboBox::changeEvent(event);
}

} // namespace cadrel
