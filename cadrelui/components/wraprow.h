#pragma once

#include <QLayout>
#include <QList>

namespace cadrel {

// A few items side by side with stretch factors; one item per line once their minimum widths no
// longer fit.
class WrapRow : public QLayout
{
public:
    explicit WrapRow(int spacing, QWidget *parent = nullptr);
    ~WrapRow() override;

    void addWidget(QWidget *widget, int stretch = 1, int minimumWidth = 0);
    void addLayout(QLayout *layout, int stretch = 1, int minimumWidth = 0);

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
    struct Entry
    {
        QLayoutItem *item;
        int stretch;
        int minimumWidth;
    };

    QList<Entry> placedEntries() const;
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<Entry> m_entries;
    int m_spacing;
};

} // namespace cadrel
