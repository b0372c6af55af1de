/*
 * Walks a widget tree and reports, as readable lines, children that stick out of their parent,
 * siblings that overlap and labels too small for their text. overlapProblems() starts the
 * recursive probe(), which adds its findings to one list. It judges the geometry of the moment, so
 * the tree must be shown and laid out beforehand. The root is only a starting point and is not
 * checked itself.
 */
#include "layoutprobe.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFocusFrame>
#include <QLabel>
#include <QRubberBand>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTabWidget>
#include <QWidget>

namespace cadreltest {

namespace {

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Widgets that sit over their siblings by design.
bool floatsOverSiblings(const QWidget *widget)
{
    // The cadrel classes are matched by name, which needs none of their headers; renaming one ends
    // its exemption without a build error.
    return qobject_cast<const QFocusFrame *>(widget) || qobject_cast<const QSizeGrip *>(widget)
        || qobject_cast<const QRubberBand *>(widget)
        || widget->inherits("cadrel::DimOverlay") || widget->inherits("cadrel::Toast")
        || widget->inherits("cadrel::ShadowLayer");
}

// The scrolled content is larger than the viewport it is seen through; that is not clipping.
bool scrollsInside(const QWidget *parent)
{
    // A viewport's parent widget is its scroll area, so the area is looked for one level above the
    // scrolled content's parent.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

QList<QWidget *> visibleChildren(const QWidget *parent)
{
    QList<QWidget *> children;
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // A window's geometry is in screen coordinates and cannot be compared with its siblings'.
        // Under a hidden ancestor isVisible() is false, so a root that is not shown yields no
        // problems.
        if (child->isWindow() || !child->isVisible() || child->geometry().isEmpty())
            continue;
        children.append(child);
    }
    return children;
}

void checkLabel(const QLabel *label, QStringList *problems)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    const QSize size = label->size();
    const QSize needed = label->minimumSizeHint();
    // Wrapped text has no single width it needs, so the height it takes at the label's present
    // width decides.
    if (label->wordWrap()) {
        const int height = label->heightForWidth(size.width());
        if (size.height() < height)
            problems->append(QStringLiteral("%1 is %2 px high, its wrapped text needs %3")
                                 .arg(describeWidget(label))
                                 .arg(size.height())
                                 .arg(height));
        return;
    }
    if (size.width() < needed.width() || size.height() < needed.height())
        problems->append(QStringLiteral("%1 is %2x%3, its text needs %4x%5")
                             .arg(describeWidget(label))
                             .arg(size.width())
                             .arg(size.height())
                             .arg(needed.width())
                             .arg(needed.height()));
}

void probe(const QWidget *parent, QStringList *problems)
{
    const QList<QWidget *> children = visibleChildren(parent);
    // rect() starts at 0,0, the same coordinates the children's geometry() uses.
    const QRect inside = parent->rect();
    // A tab widget lays its page a pixel into (and, without tabs, over) its tab bar by design.
    const bool ownGeometry = !qobject_cast<const QTabWidget *>(parent);
    for (int i = 0; i < children.size(); ++i) {
        const QWidget *a = children.at(i);
        if (!ownGeometry) {
            // Only the tab widget's direct children skip the checks; the widgets within a page are
            // checked as usual.
            probe(a, problems);
            continue;
        }
        // Sharing an edge is fine: in a parent 100 wide, a child 100 wide fits at x 0 and is
        // clipped at x 1. Scrolled content is excused from this test, but not from the overlap
        // test.
        if (!scrollsInside(parent) && !floatsOverSiblings(a) && !inside.contains(a->geometry()))
            problems->append(QStringLiteral("%1 at %2 is clipped by %3 (%4)")
                                 .arg(describeWidget(a), rectText(a->geometry()),
                                      describeWidget(parent), rectText(inside)));
        // Starting after i compares each pair once, so an overlap is not reported twice.
        for (int j = i + 1; j < children.size(); ++j) {
            const QWidget *b = children.at(j);
            if (floatsOverSiblings(a) || floatsOverSiblings(b))
                continue;
            // Neighbours that merely touch do not intersect: with x 0 and width 50 the last column
            // is 49, and the next widget may start at 50.
            if (a->geometry().intersects(b->geometry()))
                problems->append(QStringLiteral("%1 at %2 overlaps %3 at %4 in %5")
                                     .arg(describeWidget(a), rectText(a->geometry()),
                                          describeWidget(b), rectText(b->geometry()),
                                          describeWidget(parent)));
        }
        if (const auto *label = qobject_cast<const QLabel *>(a))
            checkLabel(label, problems);
        // Goes on even below a widget that was just reported, so one cramped container can lead to
        // several lines.
        probe(a, problems);
    }
}

} // namespace

QString describeWidget(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    QString caption;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        caption = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        caption = button->text();
    // Folds line breaks and runs of spaces, keeping the description on one line, such as
    // QLabel#title 'Speed'.
    caption = caption.simplified();
    if (caption.size() > 40)
        caption = caption.left(40) + QStringLiteral("…");
    if (!caption.isEmpty())
        text += QStringLiteral(" '%1'").arg(caption);
    return text;
}

QStringList overlapProblems(QWidget *root)
{
    QStringList problems;
    // A null root gives an empty list, the same as a layout without problems.
    if (root)
        probe(root, &problems);
    return problems;
}

} // namespace cadreltest
