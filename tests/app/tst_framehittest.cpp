/*
 * Checks on plain rectangles how frameHitTest sorts a screen point into a resize zone, the title
 * bar or the content, and how frameZoneEdges turns a zone into Qt edges. The point and the window
 * rectangle are in screen coordinates, while the title bar and the point handed to the button
 * callback are relative to the window's top-left corner. Tables feed the zone and edge tests, and
 * many points sit on the last pixel inside a band or the first one outside it.
 */
#include "testmain.h"

#include "app/framehittest.h"

using rigvane::FrameZone;

// Lets the test tables store and fetch a FrameZone. The macro has to stand outside any namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(rigvane::FrameZone)

class TestFrameHitTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every row of a table as well, so the check is in force for each
    // of them.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // A 1000 x 700 window at (100, 50) in screen coordinates, border 8, a title bar across the
    // top 40 pixels whose buttons take its right 120 pixels.
    void zones_data()
    {
        // The window covers x 100 to 1099 and y 50 to 749. With a border of 8 the bands are x 100
        // to 107 and 1092 to 1099, y 50 to 57 and 742 to 749.
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("hasTitleBar");
        QTest::addColumn<FrameZone>("zone");

        QTest::newRow("top-left corner") << QPoint(100, 50) << false << true << FrameZone::TopLeft;
        QTest::newRow("top-left inner edge") << QPoint(107, 57) << false << true << FrameZone::TopLeft;
        QTest::newRow("top-right corner") << QPoint(1099, 50) << false << true << FrameZone::TopRight;
        QTest::newRow("top-right band starts") << QPoint(1092, 57) << false << true << FrameZone::TopRight;
        QTest::newRow("bottom-left") << QPoint(100, 749) << false << true << FrameZone::BottomLeft;
        QTest::newRow("bottom-right") << QPoint(1099, 749) << false << true << FrameZone::BottomRight;
        QTest::newRow("left") << QPoint(100, 400) << false << true << FrameZone::Left;
        QTest::newRow("right") << QPoint(1095, 400) << false << true << FrameZone::Right;
        QTest::newRow("top over title bar") << QPoint(500, 52) << false << true << FrameZone::Top;
        // The resize band wins over a button: y 52 is only 2 pixels into the window, so the top
        // edge stays draggable along its whole width.
        QTest::newRow("top over a title button") << QPoint(1050, 52) << false << true << FrameZone::Top;
        QTest::newRow("bottom") << QPoint(500, 742) << false << true << FrameZone::Bottom;
        QTest::newRow("just inside the left band") << QPoint(108, 400) << false << true << FrameZone::Client;
        QTest::newRow("just inside the bottom band") << QPoint(500, 741) << false << true << FrameZone::Client;
        QTest::newRow("title bar") << QPoint(500, 70) << false << true << FrameZone::Caption;
        // 89 - 50 = 39 is the last of the bar's 40 rows; the next point, y 90, gives 40 and falls
        // into the content.
        QTest::newRow("title bar's last row") << QPoint(500, 89) << false << true << FrameZone::Caption;
        QTest::newRow("below title bar") << QPoint(500, 90) << false << true << FrameZone::Client;
        // 1000 - 100 = 900 lies in the button area, which starts at 880; in the next row 979 - 100
        // = 879 just misses it and drags the window.
        QTest::newRow("title button") << QPoint(1000, 70) << false << true << FrameZone::Client;
        QTest::newRow("left of the buttons") << QPoint(979, 70) << false << true << FrameZone::Caption;
        QTest::newRow("no title bar") << QPoint(500, 70) << false << false << FrameZone::Client;
        // A maximised window has no resize band: its edges belong to the title bar and content.
        QTest::newRow("maximised top-left") << QPoint(100, 50) << true << true << FrameZone::Caption;
        QTest::newRow("maximised top button") << QPoint(1099, 50) << true << true << FrameZone::Client;
        QTest::newRow("maximised left") << QPoint(100, 400) << true << true << FrameZone::Client;
        QTest::newRow("maximised bottom") << QPoint(500, 749) << true << true << FrameZone::Client;
    }
    void zones()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, maximised);
        QFETCH(bool, hasTitleBar);
        QFETCH(FrameZone, zone);

        const QRect window(100, 50, 1000, 700);
        // Relative to the window, unlike the rectangle above. A null rectangle stands for a window
        // without a title bar.
        const QRect titleBar = hasTitleBar ? QRect(0, 0, 1000, 40) : QRect();
        // Stays at -1 when the callback is never asked, since a point inside the title bar has no
        // negative x.
        QPoint askedAbout(-1, -1);
        const auto onButton = [&](const QPoint &p) {
            askedAbout = p;
            return p.x() >= 880;
        };
        QCOMPARE(rigvane::frameHitTest(point, window, 8, maximised, titleBar, onButton), zone);
        // Caption is only right if the callback was asked and said no, so its point is checked in
        // any case. Client can also be reached without asking, so there it is checked only if a
        // point was recorded. For (500, 70) the callback must get (400, 20).
        if (zone == FrameZone::Caption || (zone == FrameZone::Client && askedAbout.x() >= 0))
            QCOMPARE(askedAbout, point - window.topLeft());
    }

    // The band follows the border it is given, so a larger display scaling widens it.
    void border_widensTheBand()
    {
        const QRect window(0, 0, 800, 600);
        // x 10 is outside a band of 0 to 7 but inside one of 0 to 11.
        QCOMPARE(rigvane::frameHitTest({10, 300}, window, 8, false, {}, {}), FrameZone::Client);
        QCOMPARE(rigvane::frameHitTest({10, 300}, window, 12, false, {}, {}), FrameZone::Left);
        // With 12 pixels the right band starts at 800 - 12 = 788 and the bottom one at 588, so
        // this is the first column of the corner.
        QCOMPARE(rigvane::frameHitTest({788, 595}, window, 12, false, {}, {}), FrameZone::BottomRight);
    }

    void edges_data()
    {
        QTest::addColumn<FrameZone>("zone");
        QTest::addColumn<int>("edges");
        // Client and caption resize nothing, so their edge set is empty.
        QTest::newRow("client") << FrameZone::Client << 0;
        QTest::newRow("caption") << FrameZone::Caption << 0;
        QTest::newRow("left") << FrameZone::Left << int(Qt::LeftEdge);
        QTest::newRow("right") << FrameZone::Right << int(Qt::RightEdge);
        QTest::newRow("top") << FrameZone::Top << int(Qt::TopEdge);
        QTest::newRow("bottom") << FrameZone::Bottom << int(Qt::BottomEdge);
        QTest::newRow("top-left") << FrameZone::TopLeft << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("top-right") << FrameZone::TopRight << int(Qt::TopEdge | Qt::RightEdge);
        QTest::newRow("bottom-left") << FrameZone::BottomLeft << int(Qt::BottomEdge | Qt::LeftEdge);
        QTest::newRow("bottom-right") << FrameZone::BottomRight << int(Qt::BottomEdge | Qt::RightEdge);
    }
    void edges()
    {
        QFETCH(FrameZone, zone);
        QFETCH(int, edges);
        // Compares the whole set, so an extra edge fails just as a missing one does.
        QCOMPARE(int(rigvane::frameZoneEdges(zone)), edges);
    }
};

CADREL_TEST_GUILESS_MAIN(TestFrameHitTest)
#include "tst_framehittest.moc"
