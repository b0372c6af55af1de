#pragma once

#include <QLabel>

namespace cadrel {

// A label whose text the mouse can select. The text control that selection needs (a text
// document and its layout for the label) is made when the pointer first comes over the label,
// not for every such label on a page nobody points at.
class SelectableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit SelectableLabel(const QString &text, QWidget *parent = nullptr);

    bool isSelectable() const { return textInteractionFlags() & Qt::TextSelectableByMouse; }

protected:
    void enterEvent(QEnterEvent *event) override;
};

} // namespace cadrel
