/*
 * Checks the geometry, size hints and item ownership of FlowLayout, ResponsiveGrid and WrapRow
 * without showing a window. Boxes with known sizes go into a layout, setGeometry() is called on it
 * directly, and the resulting rectangles are compared with values worked out by hand. Kind and the
 * helper functions let one test body run over several layouts through data rows. Widgets hang
 * below a parent on the stack, which deletes them when the test ends.
 */
#include "testmain.h"

#include "cadrelui/components/flowlayout.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/components/wraprow.h"

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

// A widget with a chosen size hint and minimum size, optionally as high as a fixed area needs.
class Box : public QWidget
{
public:
    Box(QSize hint, QSize minimum = QSize(0, 0), int area = 0)
        : m_hint(hint)
        , m_minimum(minimum)
        , m_area(area)
    {
    }

    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_minimum; }
    bool hasHeightForWidth() const override { return m_area > 0; }
    // The height falls as the width grows: an area of 8000 is 50 high at width 160. qMax() keeps a
    // width of 0 from dividing by zero, and -1 is Qt's answer for a widget without height for
    // width.
    int heightForWidth(int width) const override { return m_area > 0 ? m_area / qMax(1, width) : -1; }

private:
    QSize m_hint;
    QSize m_minimum;
    int m_area;
};

// Flow: items at their size hints; Columns: the same layout with every item a column; Wrap: a
// WrapRow.
enum class Kind { Flow, Grid, Columns, Wrap };

// A layout built with a parent widget installs itself there and belongs to it, so callers never
// delete the result. Flow gets different spacings, 10 between items and 6 between lines.
QLayout *makeLayout(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::Flow:
        return new cadrel::FlowLayout(parent, 10, 6);
    case Kind::Grid:
        return new cadrel::ResponsiveGrid(50, 10, parent);
    case Kind::Columns:
        return new cadrel::FlowLayout(parent, 10, 10);
    case Kind::Wrap:
        return new cadrel::WrapRow(10, parent);
    }
    // Every enumerator returns above, so only a value outside the enum gets here.
    return nullptr;
}

// The casts are unchecked, so kind must be the one the layout was made with. Columns and wrap
// entries get stretch 1 and minimum width 0, which makes them share the width evenly and never
// stack.
void add(Kind kind, QLayout *layout, QWidget *widget)
{
    if (kind == Kind::Columns)
        static_cast<cadrel::FlowLayout *>(layout)->addColumn(widget, 1, 0);
    else if (kind == Kind::Wrap)
        static_cast<cadrel::WrapRow *>(layout)->addWidget(widget, 1, 0);
    else
        layout->addWidget(widget);
}

// A column layout of the kind (Columns or Wrap) with the spacing, and its way to add columns.
QLayout *makeRow(Kind kind, int spacing, QWidget *parent)
{
    // The two classes have no common pointer type of their own, so one branch is cast to QLayout
    // to give the conditional a type. With a null parent the caller has to install the layout on a
    // widget.
    return kind == Kind::Wrap ? static_cast<QLayout *>(new cadrel::WrapRow(spacing, parent))
                              : new cadrel::FlowLayout(parent, spacing, spacing);
}

// Hides that the two classes name the same operation differently. As in add(), kind must match the
// layout.
void addColumn(Kind kind, QLayout *row, QWidget *widget, int stretch, int minimumWidth)
{
    if (kind == Kind::Wrap)
        static_cast<cadrel::WrapRow *>(row)->addWidget(widget, stretch, minimumWidth);
    else
        static_cast<cadrel::FlowLayout *>(row)->addColumn(widget, stretch, minimumWidth);
}

// The overload for a nested layout, which the row takes over as one of its columns.
void addColumn(Kind kind, QLayout *row, QLayout *layout, int stretch, int minimumWidth)
{
    if (kind == Kind::Wrap)
        static_cast<cadrel::WrapRow *>(row)->addLayout(layout, stretch, minimumWidth);
    else
        static_cast<cadrel::FlowLayout *>(row)->addColumn(layout, stretch, minimumWidth);
}

} // namespace

// Lets Kind be a column type in the test data tables. The macro specialises a template of the
// global namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Kind)

class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void gridColumns_followWidth_data()
    {
        QTest::addColumn<int>("minimumColumnWidth");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");

        // n columns need n * 68 + (n - 1) * 8 pixels: 144 for two and 220 for three. The rows test
        // one pixel below each limit and the limit itself.
        QTest::newRow("68/8 at 143") << 68 << 8 << 0 << 143 << 1;
        QTest::newRow("68/8 at 144") << 68 << 8 << 0 << 144 << 2;
        QTest::newRow("68/8 at 219") << 68 << 8 << 0 << 219 << 2;
        QTest::newRow("68/8 at 220") << 68 << 8 << 0 << 220 << 3;
        // At least one column remains, even when it cannot have its minimum width.
        QTest::newRow("68/8 narrower than one column") << 68 << 8 << 0 << 20 << 1;
        // A cap of 0 means no cap. By width alone 3008 / 76 gives 39 columns here, and the cap
        // cuts them to 8.
        QTest::newRow("68/8 wide, capped at 8") << 68 << 8 << 8 << 3000 << 8;
        QTest::newRow("68/8 wide, uncapped") << 68 << 8 << 0 << 1000 << 13;
        QTest::newRow("cap above what fits") << 68 << 8 << 8 << 250 << 3;
        // A minimum of 0 behaves like one pixel, so width 7 gives 7 columns and nothing is divided
        // by zero.
        QTest::newRow("zero width and spacing") << 0 << 0 << 0 << 7 << 7;
    }

    void gridColumns_followWidth()
    {
        QFETCH(int, minimumColumnWidth);
        QFETCH(int, spacing);
        QFETCH(int, maxColumns);
        QFETCH(int, width);
        QFETCH(int, columns);

        QWidget parent;
        auto *grid = new cadrel::ResponsiveGrid(minimumColumnWidth, spacing, &parent);
        grid->setMaxColumns(maxColumns);
        // Twenty items are more than the largest expected count, 13, so the first row is always
        // full and counting its items gives the number of columns.
        QList<Box *> boxes;
        for (int i = 0; i < 20; ++i) {
            boxes.append(new Box(QSize(10, 30)));
            grid->addWidget(boxes.last());
        }
        grid->setGeometry(QRect(0, 0, width, 1000));

        int onFirstRow = 0;
        for (Box *box : boxes)
            onFirstRow += box->y() == 0 ? 1 : 0;
        QCOMPARE(onFirstRow, columns);
        // Division rounded up: 20 items in 3 columns make (20 + 2) / 3 = 7 rows, which are 7 * 30
        // + 6 * 8 = 258 high.
        const int rows = (20 + columns - 1) / columns;
        QCOMPARE(grid->heightForWidth(width), rows * 30 + (rows - 1) * spacing);
    }

    void grid_equalColumnsAndRowHeights()
    {
        // At width 500 three columns fit, since 3 * 120 + 2 * 10 = 380 and a fourth would need
        // 510. Each is (500 - 20) / 3 = 160 wide.
        QWidget parent;
        auto *grid = new cadrel::ResponsiveGrid(120, 10, &parent);
        // Heights 40, 70 (minimum), 20 in the first row; an area item on the second.
        auto *a = new Box(QSize(10, 40));
        auto *b = new Box(QSize(10, 20), QSize(0, 70));
        auto *c = new Box(QSize(10, 20));
        auto *d = new Box(QSize(10, 5), QSize(0, 0), 160 * 50);
        for (QWidget *w : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(c),
                           static_cast<QWidget *>(d)})
            grid->addWidget(w);
        grid->setGeometry(QRect(0, 0, 500, 400));

        // The row is as high as its most demanding item, here b with its minimum of 70, and all
        // three items are stretched to that height.
        QCOMPARE(a->geometry(), QRect(0, 0, 160, 70));
        QCOMPARE(b->geometry(), QRect(170, 0, 160, 70));
        QCOMPARE(c->geometry(), QRect(340, 0, 160, 70));
        // Height for width at the column width: 8000 / 160.
        QCOMPARE(d->geometry(), QRect(0, 80, 160, 50));
        QCOMPARE(grid->heightForWidth(500), 70 + 10 + 50);
    }

    void grid_roundsColumnEdges()
    {
        // Column edges are rounded from the real column width, so widths differ by a pixel.
        QWidget parent;
        auto *grid = new cadrel::ResponsiveGrid(20, 5, &parent);
        QList<Box *> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes.append(new Box(QSize(1, 10)));
            grid->addWidget(boxes.last());
        }
        grid->setMaxColumns(3);
        grid->setGeometry(QRect(7, 3, 101, 50)); // four fit, capped at 3: cw = (101 - 10) / 3
        // The columns start at 0, 35.33 and 70.67 and end at 30.33, 65.67 and 101. Rounding the
        // edges instead of one width makes the last column end exactly at 101: 30 + 5 + 31 + 5 +
        // 30.
        QCOMPARE(boxes[0]->geometry(), QRect(7, 3, 30, 10));
        QCOMPARE(boxes[1]->geometry(), QRect(7 + 35, 3, 31, 10)); // round(35.33) .. round(65.67)
        QCOMPARE(boxes[2]->geometry(), QRect(7 + 71, 3, 30, 10)); // round(70.67) .. round(101)
    }

    void grid_sizeHints()
    {
        QWidget parent;
        auto *grid = new cadrel::ResponsiveGrid(300, 12, &parent);
        // The minimum width is 240 although one column asks for 300, so the grid can be made
        // narrower than a column's minimum.
        QCOMPARE(grid->minimumSize(), QSize(240, 0));
        grid->addWidget(new Box(QSize(10, 40), QSize(0, 25)));
        // One item hints 300 + 12 = 312 and two hint 2 * 300 + 12 = 612, so the second adds no
        // further spacing.
        QCOMPARE(grid->sizeHint(), QSize(312, 40));
        auto *hidden = new Box(QSize(10, 90), QSize(0, 90));
        grid->addWidget(hidden);
        hidden->hide();
        // Two items (one hidden) ask for two columns; the hidden one adds no height.
        QCOMPARE(grid->sizeHint(), QSize(612, 40));
        // The hidden item's minimum height of 90 is left out; only the visible 25 counts.
        QCOMPARE(grid->minimumSize(), QSize(240, 25));
    }

    void hiddenWidgets_leaveNoGap_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("flow") << Kind::Flow;
        QTest::newRow("grid") << Kind::Grid;
        QTest::newRow("columns") << Kind::Columns;
        QTest::newRow("wrap row") << Kind::Wrap;
    }

    void hiddenWidgets_leaveNoGap()
    {
        QFETCH(Kind, kind);
        QWidget parent;
        QLayout *layout = makeLayout(kind, &parent);
        auto *first = new Box(QSize(60, 20));
        auto *hidden = new Box(QSize(60, 20));
        auto *third = new Box(QSize(60, 20));
        add(kind, layout, first);
        add(kind, layout, hidden);
        add(kind, layout, third);
        // Hiding comes after adding, so the layout has to look at visibility when it places its
        // items.
        hidden->hide();
        const QRect area(0, 0, 400, 200);
        layout->setGeometry(area);

        // Compare with the same layout that never had the hidden widget.
        QWidget reference;
        // In the flow layout the third box belongs at x = 60 + 10 = 70; room kept for the hidden
        // one would push it to 140.
        QLayout *expected = makeLayout(kind, &reference);
        auto *refFirst = new Box(QSize(60, 20));
        auto *refThird = new Box(QSize(60, 20));
        add(kind, expected, refFirst);
        add(kind, expected, refThird);
        expected->setGeometry(area);

        QCOMPARE(first->geometry(), refFirst->geometry());
        QCOMPARE(third->geometry(), refThird->geometry());
        QCOMPARE(layout->heightForWidth(400), expected->heightForWidth(400));
    }

    void emptyAndOutOfRange_data()
    {
        // Rows go into the table of the test that is being prepared, so calling the other data
        // function shares its four kinds.
        hiddenWidgets_leaveNoGap_data();
    }

    void emptyAndOutOfRange()
    {
        QFETCH(Kind, kind);
        QWidget parent;
        QLayout *layout = makeLayout(kind, &parent);
        QCOMPARE(layout->heightForWidth(300), 0);
        QVERIFY(layout->hasHeightForWidth());
        add(kind, layout, new Box(QSize(10, 10)));
        // Qt walks a layout by raising the index until itemAt() returns null, so an index out of
        // range has to give null.
        QCOMPARE(layout->itemAt(-1), nullptr);
        QCOMPARE(layout->itemAt(1), nullptr);
        // A failed takeAt() must leave the items alone, which the count below confirms.
        QCOMPARE(layout->takeAt(layout->count()), nullptr);
        QCOMPARE(layout->takeAt(-1), nullptr);
        QCOMPARE(layout->count(), 1);
        // takeAt() hands the item to the caller, who must delete it. The widget in it still
        // belongs to the parent.
        std::unique_ptr<QLayoutItem> taken(layout->takeAt(0));
        QVERIFY(taken);
        QCOMPARE(layout->count(), 0);
    }

    void deletingLayout_deletesItemsButNotWidgets()
    {
        QWidget parent;
        auto *row = new cadrel::FlowLayout(&parent, 4, 4);
        // A QPointer turns null when its object is deleted, so it shows who survived the layout.
        QPointer<Box> box = new Box(QSize(10, 10));
        row->addColumn(box, 1, 20);
        auto *nested = new QHBoxLayout;
        QPointer<QHBoxLayout> nestedGuard = nested;
        row->addColumn(nested, 1, 20);
        // Adding the box made it a child of the layout's widget. That is why it outlives the row,
        // while the nested layout belongs to the row and goes with it.
        QCOMPARE(box->parentWidget(), &parent);
        delete row;
        QVERIFY(box);
        QVERIFY(!nestedGuard);
    }

    void flow_wrapsLikeWords()
    {
        QWidget parent;
        auto *flow = new cadrel::FlowLayout(&parent, 10, 6);
        // Left 5, top 4, right 5, bottom 3: top and bottom differ, so swapping them would show in
        // the results.
        flow->setContentsMargins(5, 4, 5, 3);
        auto *a = new Box(QSize(100, 20));
        auto *b = new Box(QSize(100, 30));
        auto *c = new Box(QSize(100, 20));
        auto *wide = new Box(QSize(400, 25));
        for (QWidget *w : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(c),
                           static_cast<QWidget *>(wide)})
            flow->addWidget(w);
        // Inner width 210: two of 100 with 10 between fit exactly.
        const QRect area(0, 0, 220, 300);
        flow->setGeometry(area);

        // The first line is 30 high because of b, while a keeps its own 20. The next lines start
        // at 4 + 30 + 6 = 40 and 40 + 20 + 6 = 66.
        QCOMPARE(a->geometry(), QRect(5, 4, 100, 20));
        QCOMPARE(b->geometry(), QRect(115, 4, 100, 30));
        QCOMPARE(c->geometry(), QRect(5, 40, 100, 20));
        // Wider than the line: alone on its own line, overflowing it.
        QCOMPARE(wide->geometry(), QRect(5, 66, 400, 25));
        QCOMPARE(flow->heightForWidth(220), 66 + 25 + 3);
        // One pixel narrower and the second item wraps.
        QCOMPARE(flow->heightForWidth(219), 4 + 20 + 6 + 30 + 6 + 20 + 6 + 25 + 3);

        // The hint sets all items on one line, 730 wide and as high as the tallest. It leaves out
        // the margins, which heightForWidth() includes.
        QCOMPARE(flow->sizeHint(), QSize(100 + 10 + 100 + 10 + 100 + 10 + 400, 30));
        // A flow of fixed items asks for no extra room; rows with columns expand horizontally.
        QCOMPARE(flow->expandingDirections(), Qt::Orientations());
    }

    void flow_minimumIsLargestItemPlusMargins()
    {
        QWidget parent;
        auto *flow = new cadrel::FlowLayout(&parent, 10, 6);
        flow->setContentsMargins(2, 3, 4, 5);
        flow->addWidget(new Box(QSize(50, 20), QSize(40, 60)));
        flow->addWidget(new Box(QSize(300, 20), QSize(120, 10)));
        auto *hidden = new Box(QSize(300, 20), QSize(10, 10));
        flow->addWidget(hidden);
        hidden->hide();
        // Width and height come from different items, 120 from the second and 60 from the first.
        // The margins add 2 + 4 and 3 + 5.
        QCOMPARE(flow->minimumSize(), QSize(120 + 6, 60 + 8));
        QCOMPARE(flow->sizeHint(), QSize(50 + 10 + 300, 60)); // hints grow to minimums
    }

    void columns_stackBelowMinimums_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        // Two minimums of 200 and the spacing of 12 need 412, so 411 is the widest row that still
        // stacks.
        for (const Kind kind : {Kind::Columns, Kind::Wrap}) {
            const char *name = kind == Kind::Wrap ? "wrap row" : "flow columns";
            QTest::addRow("%s, 411 stacks", name) << kind << 411 << true;
            QTest::addRow("%s, 412 side by side", name) << kind << 412 << false;
            QTest::addRow("%s, 600 side by side", name) << kind << 600 << false;
        }
    }

    void columns_stackBelowMinimums()
    {
        QFETCH(Kind, kind);
        QFETCH(int, width);
        QFETCH(bool, stacked);
        QWidget parent;
        QLayout *row = makeRow(kind, 12, &parent);
        auto *a = new Box(QSize(10, 30));
        auto *b = new Box(QSize(10, 50));
        addColumn(kind, row, a, 1, 200);
        addColumn(kind, row, b, 1, 200);
        row->setGeometry(QRect(0, 0, width, 300));

        if (stacked) {
            QCOMPARE(a->geometry(), QRect(0, 0, width, 30));
            QCOMPARE(b->geometry(), QRect(0, 42, width, 50));
            QCOMPARE(row->heightForWidth(width), 30 + 12 + 50);
        } else {
            // Equal stretch halves what the spacing leaves: 200 each at width 412 and 294 each at
            // 600. The second column takes the remainder, so an odd pixel would go to it.
            const int firstWidth = (width - 12) / 2;
            QCOMPARE(a->geometry(), QRect(0, 0, firstWidth, 30));
            QCOMPARE(b->geometry(), QRect(firstWidth + 12, 0, width - 12 - firstWidth, 50));
            QCOMPARE(row->heightForWidth(width), 50);
        }
        // A wrap row's hint counts a spacing after every entry, the last one too.
        QCOMPARE(row->sizeHint().width(), kind == Kind::Wrap ? 200 + 12 + 200 + 12 : 200 + 12 + 200);
        QCOMPARE(row->expandingDirections(), Qt::Horizontal);
        // The hinted width of 424 is above the limit of 412, so the height matches the
        // side-by-side arrangement.
        if (kind == Kind::Wrap)
            QCOMPARE(row->sizeHint().height(), row->heightForWidth(424));
    }

    void columns_lastTakesTheRest_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("flow columns") << Kind::Columns;
        QTest::newRow("wrap row") << Kind::Wrap;
    }

    void columns_lastTakesTheRest()
    {
        QFETCH(Kind, kind);
        QWidget parent;
        QLayout *row = makeRow(kind, 0, &parent);
        auto *a = new Box(QSize(10, 20));
        auto *b = new Box(QSize(10, 20));
        addColumn(kind, row, a, 1, 0);
        addColumn(kind, row, b, 0, 60);
        row->setGeometry(QRect(0, 0, 100, 50));
        // Only a has stretch, so its share is the full 100, and b as the last column gets the
        // remaining 0. A last column's minimum helps decide about stacking but does not secure its
        // width.
        QCOMPARE(a->width(), 100);
        QCOMPARE(b->width(), 0);

        // The others' minimums can take more than there is: the last gets nothing, never less.
        QLayout *row2 = makeRow(kind, 0, nullptr);
        auto *x = new Box(QSize(10, 20));
        auto *y = new Box(QSize(10, 20));
        auto *z = new Box(QSize(10, 20));
        // This row was made without a parent. Installing it on the holder first means the boxes
        // added below get a parent at once.
        auto *holder = new QWidget(&parent);
        holder->setLayout(row2);
        // The minimums add up to 90, which fits into 100, so the columns stay side by side and the
        // shares can overrun.
        addColumn(kind, row2, x, 1, 0);
        addColumn(kind, row2, y, 1, 90); // x: 50, y: max(90, 50) = 90, z: 100 - 140
        addColumn(kind, row2, z, 0, 0);
        row2->setGeometry(QRect(0, 0, 100, 50));
        QCOMPARE(x->width(), 50);
        QCOMPARE(y->width(), 90);
        QCOMPARE(z->width(), 0);
    }

    void columns_nestedLayoutTakesLineHeight_data()
    {
        columns_lastTakesTheRest_data();
    }

    void columns_nestedLayoutTakesLineHeight()
    {
        QFETCH(Kind, kind);
        QWidget parent;
        QLayout *row = makeRow(kind, 8, &parent);
        auto *tall = new Box(QSize(10, 80));
        auto *nested = new QVBoxLayout;
        nested->setContentsMargins(0, 0, 0, 0);
        auto *inner = new Box(QSize(10, 20));
        nested->addWidget(inner);
        auto *shortBox = new Box(QSize(10, 20));
        addColumn(kind, row, tall, 1, 50);
        addColumn(kind, row, nested, 1, 50);
        addColumn(kind, row, shortBox, 1, 50);
        // Starting at (10, 20) checks that columns are placed relative to the given rectangle: x
        // is 10, then 10 + 100 + 8, then 118 + 100 + 8.
        row->setGeometry(QRect(10, 20, 316, 200)); // a = 300: 100 each

        QCOMPARE(tall->geometry(), QRect(10, 20, 100, 80));
        // The nested layout is stretched to the 80 of the tallest column, although its own content
        // needs only 20.
        QCOMPARE(nested->geometry(), QRect(118, 20, 100, 80));
        // A widget keeps its own height, aligned to the top.
        QCOMPARE(shortBox->geometry(), QRect(226, 20, 100, 20));
    }
};

CADREL_TEST_MAIN(TestLayouts)

#include "tst_layouts.moc"
