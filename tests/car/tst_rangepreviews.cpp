/*
 * Checks two preview widgets by painting them into an image and reading single pixels at computed
 * places. The static geometry functions are tested with plain numbers first, and the paint tests
 * then use the same numbers to know where a colour must begin or end. Everything is laid out for a
 * width of 400 pixels, so a change to margins or column widths in the widgets moves the sample
 * points too. The last test leaves painting aside and checks the height inside a real layout.
 */
#include "cadrelui/theme/tokens.h"
#include "car/crsfrangepreview.h"
#include "car/steeringrangepreview.h"
#include "testmain.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>

using rigvane::CrsfRangePreview;
using rigvane::SteeringRangePreview;

namespace {

QImage render(QWidget &widget, int width, int height)
{
    widget.resize(width, height);
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is cleared first. DrawChildren without
    // DrawWindowBackground then leaves unpainted pixels at alpha 0, which the tests use to prove
    // that nothing was drawn there.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Antialiased edges blend; the middle of a shape is its own colour.
bool near(const QColor &a, const QColor &b)
{
    // Alpha is not compared, so places that must stay empty are checked through alpha() instead.
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

const QColor kReverse(229, 38, 43);
const QColor kNeutral(76, 194, 255);
const QColor kForward(18, 166, 106);

} // namespace

class TestRangePreviews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void crsfGeometry_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("fill");
        // The fill is value / 2047 of the track, rounded down: 286 * 992 / 2047 is 138.6 and gives
        // 138.
        QTest::newRow("neutral 992") << 992 << 138;
        QTest::newRow("full 2047") << 2047 << 286;
        QTest::newRow("reverse 172") << 172 << 24;
        QTest::newRow("zero") << 0 << 0;
    }

    void crsfGeometry()
    {
        QFETCH(int, value);
        QFETCH(int, fill);
        QCOMPARE(CrsfRangePreview::trackWidth(400), 286);
        QCOMPARE(CrsfRangePreview::fillWidth(286, value), fill);
    }

    void crsfPaint_eachRowFilledToItsValueAt400px()
    {
        CrsfRangePreview preview;
        QCOMPARE(preview.fullReverse(), 172);
        QCOMPARE(preview.neutral(), 992);
        QCOMPARE(preview.fullForward(), 1811);
        // The forward value is 2047 instead of the default 1811, so the third bar fills the whole
        // track and tests its right end.
        preview.setValues(172, 992, 2047);
        const QImage image = render(preview, 400, 80);

        // The track starts at x = 62 and ends at 348, which leaves 52 of the 400 pixels for the
        // numbers.
        const int trackEnd = 62 + 286;
        struct Row
        {
            int y;
            int fillEnd;
            QColor colour;
        };
        // Rows are 22 pixels high and sampled at their middle, 11 pixels down. The fills end at x
        // = 86, 200 and 348.
        const Row rows[] = {{0 + 11, 62 + 24, kReverse}, {22 + 11, 62 + 138, kNeutral}, {44 + 11, trackEnd, kForward}};
        for (const Row &row : rows) {
            QVERIFY2(near(image.pixelColor(64, row.y), row.colour), qPrintable(QString::number(row.y)));
            QVERIFY2(near(image.pixelColor(row.fillEnd - 3, row.y), row.colour), qPrintable(QString::number(row.y)));
            // A full bar has no unfilled track after it, so this check is skipped for the third
            // row. The 3-pixel distance on both sides keeps clear of the blended edge.
            if (row.fillEnd < trackEnd - 4)
                QVERIFY(near(image.pixelColor(row.fillEnd + 3, row.y), cadrel::Tokens::subtle));
            // Nothing of the bar reaches into the value column.
            QCOMPARE(image.pixelColor(trackEnd + 3, row.y).alpha(), 0);
        }
        // The numbers are drawn in full: ink in the value column, none in the last pixel column.
        for (int row = 0; row < 3; ++row) {
            bool inked = false;
            for (int y = row * 22; y < row * 22 + 22; ++y) {
                QCOMPARE(image.pixelColor(399, y).alpha(), 0);
                for (int x = 352; x < 399; ++x)
                    inked = inked || image.pixelColor(x, y).alpha() > 0;
            }
            QVERIFY(inked);
        }
    }

    void steeringPaint_markersAtTheirValuesAt400px()
    {
        SteeringRangePreview preview;
        // The position runs over 396 pixels and not the full 400, so a marker at the maximum still
        // fits. Samples are taken 2 pixels further right: 198 is read at x = 200, and 396 at x =
        // 398.
        QCOMPARE(SteeringRangePreview::markerX(396, 1024), 198);
        QCOMPARE(SteeringRangePreview::markerX(396, 0), 0);
        QCOMPARE(SteeringRangePreview::markerX(396, 2047), 396);
        const QImage image = render(preview, 400, 30);
        // Markers span y 1..13; the track runs 4..10, so y = 2 shows markers only.
        QVERIFY(near(image.pixelColor(200, 2), kForward));
        QVERIFY(near(image.pixelColor(2, 2), kNeutral));
        QVERIFY(near(image.pixelColor(398, 2), kNeutral));
        QCOMPARE(image.pixelColor(100, 2).alpha(), 0);

        preview.setValues(500, 1300, 1500);
        const QImage moved = render(preview, 400, 30);
        const int xl = SteeringRangePreview::markerX(396, 500);
        const int xc = SteeringRangePreview::markerX(396, 1300);
        const int xr = SteeringRangePreview::markerX(396, 1500);
        QVERIFY(near(moved.pixelColor(xl + 2, 2), kNeutral));
        QVERIFY(near(moved.pixelColor(xc + 2, 2), kForward));
        QVERIFY(near(moved.pixelColor(xr + 2, 2), kNeutral));
        // The old centre marker must be gone from x = 200; the new ones stand at roughly 97, 251
        // and 290.
        QCOMPARE(moved.pixelColor(200, 2).alpha(), 0);
        // The selected range tints the track between the markers only.
        QVERIFY(moved.pixelColor(xl + 40, 7) != moved.pixelColor(xl - 40, 7));
        // y = 7 is the middle of the track. Both points lie 40 pixels outside the outer markers
        // and must share the untinted colour.
        QCOMPARE(moved.pixelColor(xr + 40, 7), moved.pixelColor(xl - 40, 7));
    }

    void steeringHeight_staysThirtyPixelsInALayout()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *preview = new SteeringRangePreview(&host);
        layout->addWidget(preview);
        // The preview is the only widget in the layout, so one without a fixed height could be
        // stretched to fill the host, both here and after the growth to 900.
        host.resize(500, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(preview->height(), 30);
        host.resize(500, 900);
        QCoreApplication::processEvents();
        QCOMPARE(preview->height(), 30);
        QCOMPARE(preview->minimumSizeHint(), QSize(200, 30));
    }
};

CADREL_TEST_MAIN(TestRangePreviews)
#include "tst_rangepreviews.moc"
