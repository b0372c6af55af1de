#pragma once

#include "cadrelui/components/layoutitems.h"

#include <QLayout>
#include <QList>

namespace cadrel {

// A few items side by side that share the row's width by their stretch factors, each at least
// its minimum width; when the minimum widths and the spacing no longer fit, one item per line,
// each the whole width. In a row a nested layout takes the row's height; a widget keeps its own,
// aligned to the top.
class WrapRow : public QLayout
{
public:
    explicit WrapRow(int spacing = 16, QWidget *parent = nullptr);
    ~WrapRow() override;

    void addWidget(QWidget *widget, int stretch, int minimumWidth);
    void addLayout(QLayout *layout, int stretch, int minimumWidth);

    // Stretch 1, minimum width 0.
    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    using Entry = LayoutColumn;

    QList<Entry> placedEntries() const;
    // Places the items in the rectangle (only measures when testOnly) and returns the height used.
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<Entry> m_entries;
    int m_spacing;
};

} // namespace cadrel
