/*
 * Checks the sidebar's navigation items, its sliding highlight plate, collapsing, live dots and
 * logo. A plain sidebar has motion off in this environment and changes at once, while the subclass
 * below turns motion on so that the tests can inspect intermediate frames. Those tests fetch the
 * running animation right after the change that starts it and set its time by hand, so they need
 * not wait for it to play out. Expected plate positions are computed from the items' current
 * geometry, so they stay valid after the sidebar changes width.
 */
#include "testmain.h"
#include "paintspy.h"

#include "cadrelui/components/dot.h"
#include "cadrelui/logopixmap.h"
#include "cadrelui/navbutton.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/theme/tokens.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QVariantAnimation>

namespace {

// A sidebar that animates although the platform is headless.
class MovingSidebar : public cadrel::Sidebar
{
public:
    using cadrel::Sidebar::Sidebar;

protected:
    // This override alone decides whether an animate flag has any effect: with it true,
    // setCurrentIndex(3, true) starts a slide; in the plain sidebar the same call jumps.
    bool motionEnabled() const override { return true; }
};

// The plate reaches 14 pixels beyond the item on every side: an item at (20, 100) sized 196 x 40
// gives (6, 86) sized 224 x 68. The index must be that of a page item, as at() does not accept
// others.
QRect highlightTargetFor(cadrel::Sidebar &sidebar, int index)
{
    return sidebar.items().at(index)->geometry().adjusted(-14, -14, 14, 14);
}

// Ends whichever of the sidebar's animations is running at its last frame.
void finishAnimations(cadrel::Sidebar &sidebar)
{
    // Only direct children are searched, so animations owned by widgets deeper inside the sidebar
    // are left alone.
    for (QVariantAnimation *animation : sidebar.findChildren<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Setting the time to the full duration applies the end value and finishes the animation
        // within the call, so whatever waits for its end has happened when this returns. Idle
        // animations are skipped, as moving their time would apply stale values.
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    }
}

// Returns the first running one in child order, so a test should call it when a single animation
// is expected. The checks on duration then confirm that it is the intended one.
QVariantAnimation *runningAnimation(cadrel::Sidebar &sidebar)
{
    for (QVariantAnimation *animation : sidebar.findChildren<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (animation->state() == QAbstractAnimation::Running)
            return animation;
    }
    // Null is a result the tests rely on: it shows that a change jumped instead of animating.
    return nullptr;
}

} // namespace

class TestSidebar : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and data row, so an unexpected warning is caught in the row that
    // caused it.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void construction_showsItemsWithFirstActive()
    {
        cadrel::Sidebar sidebar(QStringLiteral("v1.2.3"));
        sidebar.resize(236, 800);
        sidebar.show();
        QCOMPARE(sidebar.width(), 236);
        QCOMPARE(sidebar.objectName(), QStringLiteral("sidebar"));
        QStringList texts;
        for (cadrel::NavButton *item : sidebar.items())
            texts << item->text();
        // The order matters beyond the texts: the indices used throughout these tests, and carried
        // by the navigate signal, are positions in this list, from 0 for Dashboard to 3 for Race
        // control.
        QCOMPARE(texts, (QStringList{"Dashboard", "Motion System", "Rigvane", "Race control"}));
        QCOMPARE(sidebar.currentIndex(), 0);
        QVERIFY(sidebar.items()[0]->isActive());
        QVERIFY(!sidebar.items()[1]->isActive());
        QVERIFY(!sidebar.infoItem()->isActive());
        // isVisible() is true only when the parents are shown too, which is why the sidebar is
        // shown first. The isHidden() checks elsewhere look just at the widget's own state.
        QVERIFY(sidebar.highlight()->isVisible());
        QCOMPARE(sidebar.highlight()->geometry(), highlightTargetFor(sidebar, 0));

        QCOMPARE(sidebar.versionLabel()->text(), QStringLiteral("v1.2.3"));
        QCOMPARE(sidebar.themeItem()->text(), QStringLiteral("Dark mode"));
        QCOMPARE(sidebar.themeItem()->iconKind(), cadrel::NavButton::Moon);
        QCOMPARE(sidebar.themeItem()->toolTip(), QStringLiteral("Switch to the dark theme"));
        QCOMPARE(sidebar.infoItem()->iconKind(), cadrel::NavButton::Info);
        QCOMPARE(sidebar.bigLogo()->pixmap().width(), 150);
        QCOMPARE(sidebar.smallLogo()->pixmap().width(), 36);
        QVERIFY(sidebar.smallLogo()->isHidden());
    }

    void clicks_emitRequests()
    {
        cadrel::Sidebar sidebar(QStringLiteral("v1"));
        QSignalSpy navigate(&sidebar, &cadrel::Sidebar::navigate);
        QSignalSpy info(&sidebar, &cadrel::Sidebar::infoRequested);
        QSignalSpy theme(&sidebar, &cadrel::Sidebar::themeToggleRequested);
        sidebar.items()[2]->click();
        sidebar.items()[3]->click();
        QCOMPARE(navigate.size(), 2);
        // Each spy entry is the argument list of one emission, so at(0) is the index of the
        // clicked item.
        QCOMPARE(navigate[0].at(0).toInt(), 2);
        QCOMPARE(navigate[1].at(0).toInt(), 3);
        // The sidebar only asks; the window decides what is current.
        QCOMPARE(sidebar.currentIndex(), 0);
        sidebar.infoItem()->click();
        sidebar.themeItem()->click();
        QCOMPARE(info.size(), 1);
        QCOMPARE(theme.size(), 1);
    }

    void currentIndex_outsideItems_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("infoActive");
        // All three rows hide the plate and deactivate every page item, but -1 alone activates the
        // information item. Row 4 is the first index past the last item, 3, and so tests the
        // boundary.
        QTest::newRow("-1 is the information page") << -1 << true;
        QTest::newRow("beyond the items") << 4 << false;
        QTest::newRow("far beyond") << 100 << false;
    }

    void currentIndex_outsideItems()
    {
        QFETCH(int, index);
        QFETCH(bool, infoActive);
        cadrel::Sidebar sidebar(QStringLiteral("v1"));
        sidebar.resize(236, 800);
        sidebar.show();
        sidebar.setCurrentIndex(index, true);
        // The animate flag was set, yet the plate must already be hidden, since motion is off in
        // this sidebar.
        QVERIFY(sidebar.highlight()->isHidden());
        for (cadrel::NavButton *item : sidebar.items())
            QVERIFY(!item->isActive());
        QCOMPARE(sidebar.infoItem()->isActive(), infoActive);

        // Back on a page item the highlight reappears on it at once.
        sidebar.setCurrentIndex(2, true);
        QVERIFY(!sidebar.highlight()->isHidden());
        QCOMPARE(sidebar.highlight()->geometry(), highlightTargetFor(sidebar, 2));
        QVERIFY(!sidebar.infoItem()->isActive());
    }

    void highlight_slidesWithMotion()
    {
        MovingSidebar sidebar(QStringLiteral("v1"));
        sidebar.resize(236, 800);
        sidebar.show();
        QCOMPARE(sidebar.highlight()->geometry(), highlightTargetFor(sidebar, 0));

        sidebar.setCurrentIndex(3, true);
        QVariantAnimation *slide = runningAnimation(sidebar);
        QVERIFY(slide);
        // The duration and start value show that this is the plate's slide and that it begins at
        // the item being left.
        QCOMPARE(slide->duration(), 360);
        QCOMPARE(slide->startValue().toRect(), highlightTargetFor(sidebar, 0));
        // This is half of the 360 ms. The check below asks only for a position strictly between
        // the two ends, so it does not depend on the easing curve.
        slide->setCurrentTime(180);
        const int midY = sidebar.highlight()->y();
        QVERIFY(midY > highlightTargetFor(sidebar, 0).y() && midY < highlightTargetFor(sidebar, 3).y());
        slide->setCurrentTime(360);
        QCOMPARE(sidebar.highlight()->geometry(), highlightTargetFor(sidebar, 3));

        // Without the animate flag it jumps.
        sidebar.setCurrentIndex(1, false);
        // No animation may be left running, or its next step would move the plate away from the
        // place it has just jumped to.
        QVERIFY(!runningAnimation(sidebar));
        QCOMPARE(sidebar.highlight()->geometry(), highlightTargetFor(sidebar, 1));
    }

    void collapse_withoutMotionJumps()
    {
        cadrel::Sidebar sidebar(QStringLiteral("v1"));
        sidebar.resize(236, 800);
        sidebar.show();
        sidebar.setCollapsed(true, true); // motion is off here: at once
        QCOMPARE(sidebar.width(), 76);
        QVERIFY(sidebar.isCollapsed());
        QVERIFY(sidebar.bigLogo()->isHidden());
        QVERIFY(sidebar.caption()->isHidden());
        QVERIFY(sidebar.versionLabel()->isHidden());
        QVERIFY(!sidebar.smallLogo()->isHidden());
        // Every kind of button has to follow the sidebar's state: page items, the information item
        // and the theme item.
        QVERIFY(sidebar.items()[0]->isCollapsed());
        QVERIFY(sidebar.infoItem()->isCollapsed());
        QVERIFY(sidebar.themeItem()->isCollapsed());

        sidebar.setCollapsed(true, false); // the same state: nothing
        QCOMPARE(sidebar.width(), 76);

        sidebar.setCollapsed(false, false);
        QCOMPARE(sidebar.width(), 236);
        QVERIFY(!sidebar.bigLogo()->isHidden());
        QVERIFY(!sidebar.caption()->isHidden());
        QVERIFY(!sidebar.versionLabel()->isHidden());
        QVERIFY(sidebar.smallLogo()->isHidden());
        QVERIFY(!sidebar.themeItem()->isCollapsed());
        // The items have been laid out again at the full width, so the plate must have followed
        // item 0 rather than kept its collapsed geometry.
        QCOMPARE(sidebar.highlight()->geometry(), highlightTargetFor(sidebar, 0));
    }

    void collapseButton_togglesAndWidthAnimates()
    {
        MovingSidebar sidebar(QStringLiteral("v1"));
        sidebar.resize(236, 800);
        sidebar.show();
        QCOMPARE(sidebar.collapseButton()->toolTip(), QStringLiteral("Collapse / expand the sidebar"));
        QCOMPARE(sidebar.collapseButton()->accessibleName(), QStringLiteral("Collapse / expand the sidebar"));

        sidebar.collapseButton()->click();
        QVERIFY(sidebar.isCollapsed());
        QVERIFY(sidebar.bigLogo()->isHidden()); // at once
        QVariantAnimation *width = runningAnimation(sidebar);
        QVERIFY(width);
        // Tells the width animation from the plate's slide, which lasts 360 ms.
        QCOMPARE(width->duration(), 300);
        width->setCurrentTime(150);
        // The strict bounds show that the width is really moving at half time, and has not jumped
        // to either end.
        QVERIFY(sidebar.width() < 236 && sidebar.width() > 76);
        finishAnimations(sidebar);
        QCOMPARE(sidebar.width(), 76);

        sidebar.collapseButton()->click();
        QVERIFY(!sidebar.isCollapsed());
        QVERIFY(sidebar.smallLogo()->isHidden());
        // The expanded contents wait for the end of the widening.
        QVERIFY(sidebar.bigLogo()->isHidden());
        // Collapsing switches the contents at once, but expanding does so only at the end: the big
        // logo alone is 150 pixels wide and would not fit while the sidebar is still near 76.
        QVERIFY(sidebar.items()[0]->isCollapsed());
        // Reaching the last frame is what brings back the big logo and the items' expanded form,
        // so the checks after this depend on it.
        finishAnimations(sidebar);
        QCOMPARE(sidebar.width(), 236);
        QVERIFY(!sidebar.bigLogo()->isHidden());
        QVERIFY(!sidebar.items()[0]->isCollapsed());
    }

    void liveDot_hiddenWhileCollapsed()
    {
        cadrel::Sidebar sidebar(QStringLiteral("v1"));
        sidebar.resize(236, 800);
        sidebar.show();
        cadrel::Dot *dot = sidebar.items()[1]->liveDot();
        QVERIFY(dot->isHidden());
        sidebar.setItemLive(1, true);
        QVERIFY(!dot->isHidden());
        QVERIFY(dot->isPulsing());
        QCOMPARE(dot->color(), cadrel::Tokens::green);
        // The dot lies 18 pixels in from the item's right edge, at y = (40 - 6) / 2 = 17. For an
        // item 200 pixels wide that is (182, 17).
        QCOMPARE(dot->pos(), QPoint(sidebar.items()[1]->width() - 18, (40 - 6) / 2));

        sidebar.setCollapsed(true, false);
        QVERIFY(dot->isHidden());
        // Marking an item live while collapsed must not bring the dot back; the live state is kept
        // and takes effect once the sidebar expands.
        sidebar.setItemLive(1, true);
        QVERIFY(dot->isHidden());
        sidebar.setCollapsed(false, false);
        QVERIFY(!dot->isHidden());

        sidebar.setItemLive(1, false);
        QVERIFY(dot->isHidden());
        // Hiding is not enough: the pulse has to stop as well when the item is no longer live.
        QVERIFY(!dot->isPulsing());
        // Indices outside the page items are ignored.
        sidebar.setItemLive(-1, true);
        // There are four page items, so 4 is the first index past the end. The loop then shows
        // that neither call lit the dot of another item.
        sidebar.setItemLive(4, true);
        for (cadrel::NavButton *item : sidebar.items())
            QVERIFY(item->liveDot()->isHidden());
    }

    // The live dot of the current item rests on the plate's solid colour: it paints that under
    // itself, so a pulse step repaints the dot alone, and looks as it did. Off the plate (another
    // item, or the plate still sliding) it stays see-through.
    void liveDot_onThePlateRepaintsAlone()
    {
        MovingSidebar sidebar(QStringLiteral("v1"));
        sidebar.resize(236, 800);
        sidebar.setCurrentIndex(2, false);
        sidebar.setItemLive(2, true);
        // A second live item that is not current serves as the counterexample: its dot is off the
        // plate and must get no colour beneath it.
        sidebar.setItemLive(1, true);
        QVERIFY(cadreltest::PaintSpy::showSettled(&sidebar));
        cadrel::NavButton *current = sidebar.items()[2];
        cadrel::Dot *dot = current->liveDot();
        QCOMPARE(dot->underColor(), cadrel::Tokens::inverse);
        // With this attribute Qt takes the widget to fill its whole area and does not paint what
        // lies beneath first. It is valid only while the dot really paints the plate's colour
        // under itself.
        QVERIFY(dot->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(!sidebar.items()[1]->liveDot()->underColor().isValid());
        QVERIFY(!sidebar.items()[1]->liveDot()->testAttribute(Qt::WA_OpaquePaintEvent));

        cadreltest::PaintSpy spy;
        spy.watch(dot);
        spy.watch(current);
        spy.watch(sidebar.highlight());
        spy.watch(&sidebar);
        dot->setPhase(0.5);
        // The repaint is delivered later through the event loop, so this waits for it. Further
        // events are then processed before the zero counts are checked, so that a late repaint of
        // the item, plate or sidebar would show up.
        QTRY_COMPARE(spy.paints(dot), 1);
        QCoreApplication::processEvents();
        QCOMPARE(spy.paints(current), 0);
        QCOMPARE(spy.paints(sidebar.highlight()), 0);
        QCOMPARE(spy.paints(&sidebar), 0);
        // It looks as the see-through dot over the plate does, pixel for pixel.
        const QRect onSidebar(dot->mapTo(&sidebar, QPoint(0, 0)), dot->size());
        // Grabbing from the sidebar, not from the dot, includes whatever lies under the dot, so
        // both ways of painting can be compared as they appear on screen.
        const QImage opaque = sidebar.grab(onSidebar).toImage();
        dot->setUnderColor(QColor());
        QVERIFY(!dot->testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage seeThrough = sidebar.grab(onSidebar).toImage();
        QCOMPARE(opaque, seeThrough);
        // Puts back what was cleared for the comparison; otherwise the later check that sliding
        // removes the colour would pass without the sidebar having done anything.
        dot->setUnderColor(cadrel::Tokens::inverse);

        // Sliding to another item, no dot rests on the plate until it is under it.
        cadrel::Dot *other = sidebar.items()[0]->liveDot();
        sidebar.setItemLive(0, true);
        sidebar.setCurrentIndex(0, true);
        QVariantAnimation *slide = runningAnimation(sidebar);
        QVERIFY(slide);
        // At 20 of 360 ms the plate has left item 2 but not yet settled on item 0, so neither dot
        // may count on a solid colour beneath it.
        slide->setCurrentTime(20);
        QVERIFY(!dot->underColor().isValid());
        QVERIFY(!other->underColor().isValid());
        slide->setCurrentTime(360);
        QCOMPARE(other->underColor(), cadrel::Tokens::inverse);
        QVERIFY(!dot->underColor().isValid());
        QVERIFY(!dot->testAttribute(Qt::WA_OpaquePaintEvent));
        // Without a current page item the plate is hidden.
        sidebar.setCurrentIndex(-1, false);
        QVERIFY(!other->underColor().isValid());
    }

    void logo_greyTakesInverseAndRedStays()
    {
        const QPixmap cropped = cadrel::logoPixmap(36, true);
        QCOMPARE(cropped.width(), 36);
        const QImage source(QStringLiteral(":/images/quennel-logo.png"));
        QVERIFY(!source.isNull());

        // At the source's own width nothing is scaled, so pixels compare one to one.
        const QImage logo = cadrel::logoPixmap(source.width(), false).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(logo.size(), source.size());
        int grey = 0;
        int red = 0;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QColor before = source.pixelColor(x, y);
                // Partly transparent edge pixels are left out, since their colours can shift by
                // rounding when a pixmap stores them multiplied by alpha; opaque pixels compare
                // exactly.
                if (before.alpha() != 255)
                    continue;
                const QColor after = logo.pixelColor(x, y);
                // The saturation of the source pixel sorts it: below 0.3 it counts as grey and
                // must become the inverse colour, otherwise it counts as red and must be
                // unchanged.
                if (before.hsvSaturationF() < 0.3f) {
                    ++grey;
                    QCOMPARE(after.rgb(), cadrel::Tokens::inverse.rgb());
                } else {
                    ++red;
                    QCOMPARE(after.rgb(), before.rgb());
                }
            }
        }
        // Guards against an empty comparison: if hardly any opaque pixels fell into one of the
        // groups, the loop would have proved little or nothing about it.
        QVERIFY(grey > 100);
        QVERIFY(red > 100);

        // Cropped to the mark: the mark is square, the whole logo is wide.
        QVERIFY(qAbs(cropped.height() - 36) <= 1);
        const QPixmap whole = cadrel::logoPixmap(150, false);
        QCOMPARE(whole.width(), 150);
        // Less than half the width, so the uncropped logo must be more than twice as wide as it is
        // high, while the cropped mark may miss a square by one pixel of rounding.
        QVERIFY(whole.height() < 75);
    }
};

// The class is declared in a source file with Q_OBJECT, so the moc output has to be included here,
// after the class definition.
CADREL_TEST_MAIN(TestSidebar)

#include "tst_sidebar.moc"
