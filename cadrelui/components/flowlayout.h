#pragma once

#include <QLayout>
#include <QList>

namespace cadrel {

// Places items left to right and wraps them onto new lines like words. An item stays at its size
// hint, unless it was added as a column: columns share their line's width by their stretch
// factors, each at least its minimum width, and a column that no longer fits beside the others
// moves to the next line, where it takes the whole width. A nested layout takes its line's
// height; a widget keeps its own, aligned to the top.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    void addColumn(QWidget *widget, int stretch, int minimumWidth);
    void addColumn(QLayout *layout, int stretch, int minimumWidth);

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

    int horizontalSpacing() const { return m_horizontalSpacing; }
    int verticalSpacing() const { return m_verticalSpacing; }

private:
    struct Entry
    {
        QLayoutItem *item = nullptr;
        bool column = false;
        int stretch = 0;
        int minimumWidth = 0;
    };

    // The width an entry asks for on its line: a column its minimum, any other item its hint.
    static int baseWidth(const Entry &entry);
    QList<Entry> placedEntries() const;
    // Places the items in the rectangle (only measures when testOnly) and returns the height used.
    int doLayout(const QRect &rect, bool testOnly) const;
    // One line from its left edge: returns its height.
    int placeLine(const QList<Entry> &line, int left, int top, int width, bool testOnly) const;

    QList<Entry> m_entries;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace cadrel
