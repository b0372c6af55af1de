#pragma once

#include <QLayout>
#include <QList>

namespace cadrel {

// Places items in equal columns whose number follows the available width: as many columns of at
// least the minimum column width as fit, optionally capped.
class ResponsiveGrid : public QLayout
{
public:
    explicit ResponsiveGrid(int minimumColumnWidth, int spacing, QWidget *parent = nullptr);
    ~ResponsiveGrid() override;

    // Upper bound of the column count; 0 or less means none.
    void setMaxColumns(int columns);
    int maxColumns() const { return m_maxColumns; }
    // The number of columns at a width.
    int columnsFor(int width) const;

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
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> m_items;
    int m_minimumColumnWidth;
    int m_spacing;
    int m_maxColumns = 0;
};

} // namespace cadrel
