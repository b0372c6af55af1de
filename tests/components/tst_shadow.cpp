/*
 * Checks how shadows are built and drawn: shadowImage returns a nine-slice image with its slice
 * and pad, gaussianBlurAlpha softens alpha in place, and drawShadow moves and spreads a rectangle
 * and paints its shadow. The tests mostly start from a transparent image and read single alphas
 * back, so the alpha they find came from the call under test. Expected positions are worked out
 * from rectangle, spread, offset and pad. The cache is not emptied between tests, so its size is
 * compared with a starting count and not with a fixed number.
 */
#include "testmain.h"

#include "cadrelui/components/shadow.h"

#include <QPainter>

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill the alphas read back later would
    // be arbitrary.
    image.fill(Qt::transparent);
    return image;
}

int maxAlpha(const QImage &image)
{
    // Starting from 0 makes an image without pixels give the same answer as a fully clear one.
    int result = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result = qMax(result, qAlpha(image.pixel(x, y)));
    return result;
}

// The rectangle of pixels with any alpha; empty when nothing was drawn.
QRect paintedBounds(const QImage &image)
{
    // A null QRect adds nothing to a union, so the first painted pixel sets the bounds alone and
    // the origin is not drawn in with it.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// Pre-blurred shadow images, their cache, the blur and the nine-slice drawing.
class TestShadow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each data row as well as before each plain test, so the guard is
    // set anew for every row.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void shadowImage_sizes_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("pad");
        // The rows fit pad = blur + 1, slice = radius + 2 × blur + 2 and side = 2 × slice + 1.
        // Radius 18 with blur 2 gives pad 3, slice 18 + 4 + 2 = 24 and side 49.
        QTest::newRow("card contact") << 18 << 2 << 49 << 24 << 3;
        QTest::newRow("hovered card, radius spread to 0") << 0 << 40 << 165 << 82 << 41;
        QTest::newRow("no blur") << 5 << 0 << 15 << 7 << 1;
    }

    void shadowImage_sizes()
    {
        QFETCH(int, radius);
        QFETCH(int, blur);
        QFETCH(int, side);
        QFETCH(int, slice);
        QFETCH(int, pad);
        const cadrel::ShadowNineSlice &s = cadrel::shadowImage(radius, blur, qRgba(0, 0, 0, 40));
        QCOMPARE(s.image.size(), QSize(side, side));
        QCOMPARE(s.image.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(s.slice, slice);
        QCOMPARE(s.pad, pad);
        // The nine-slice middle strip is one pixel wide.
        QCOMPARE(side - 2 * s.slice, 1);
    }

    void shadowImage_oneEntryPerKey()
    {
        // Other tests may have filled the cache already, so growth is counted from here. The keys
        // below must stay unused by the other tests: an entry made earlier would be found again
        // and the count would not grow.
        const int before = cadrel::shadowCacheSize();
        const cadrel::ShadowNineSlice &first = cadrel::shadowImage(11, 7, qRgba(10, 20, 30, 50));
        // The copy shares its pixels and so its cacheKey(). An equal key further down means the
        // same image came back, not an equal one that was blurred again.
        const QImage firstImage = first.image;
        QCOMPARE(cadrel::shadowCacheSize(), before + 1);

        QCOMPARE(cadrel::shadowImage(11, 7, qRgba(10, 20, 30, 50)).image.cacheKey(), firstImage.cacheKey());
        QCOMPARE(cadrel::shadowCacheSize(), before + 1);

        // Only the alpha differs: a second entry.
        cadrel::shadowImage(11, 7, qRgba(10, 20, 30, 51));
        QCOMPARE(cadrel::shadowCacheSize(), before + 2);
        // A new radius and a new blur each add an entry, which brings the growth from two to four.
        cadrel::shadowImage(12, 7, qRgba(10, 20, 30, 50));
        cadrel::shadowImage(11, 8, qRgba(10, 20, 30, 50));
        QCOMPARE(cadrel::shadowCacheSize(), before + 4);
    }

    void shadowImage_withoutBlurIsSharpAndTinted()
    {
        const QRgb color = qRgba(200, 0, 0, 255);
        const cadrel::ShadowNineSlice &s = cadrel::shadowImage(5, 0, color);
        const QImage &image = s.image;
        // Radius 5 without blur gives a side of 15, so the middle is column 7, well away from the
        // rounded corners.
        const int middle = image.width() / 2;
        // Shape from pad 1 to side - 1; outside it nothing, its edge row fully covered.
        QCOMPARE(qAlpha(image.pixel(middle, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(middle, 1)), 255);
        QCOMPARE(qAlpha(image.pixel(0, middle)), 0);
        // pixel() returns the stored premultiplied value; at alpha 255 that equals the plain
        // colour, so the two can be compared directly.
        QCOMPARE(image.pixel(middle, middle), color);
        // The radius rounds the corner: its outermost pixel stays clear.
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
    }

    void blur_smallSigmaLeavesImageUnchanged()
    {
        QImage image = transparentImage(9, 9);
        // The pixels carry colour on purpose. A blur that really runs clears the colour channels,
        // as the next test shows, so equality here means the image was not touched at all.
        image.setPixel(4, 4, qRgba(30, 60, 90, 120));
        image.setPixel(0, 0, qRgba(255, 255, 255, 255));
        const QImage original = image.copy();
        cadrel::gaussianBlurAlpha(image, 0.1);
        QCOMPARE(image, original);
        cadrel::gaussianBlurAlpha(image, 0.0);
        QCOMPARE(image, original);
    }

    void blur_spreadsADotSymmetricallyKeepingItsMass()
    {
        QImage image = transparentImage(21, 21);
        // The dot is 10 pixels from each edge and the blur reaches 6, so no edge pixel is repeated
        // and the sum of the alphas is not disturbed.
        image.setPixel(10, 10, qRgba(255, 255, 255, 255));
        cadrel::gaussianBlurAlpha(image, 2.0);

        int sum = 0;
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 21; ++x) {
                const QRgb px = image.pixel(x, y);
                // The white dot's colour does not survive the blur: alpha alone is left. Joining
                // the channels with OR checks all three for zero at once.
                QCOMPARE(qRed(px) | qGreen(px) | qBlue(px), 0);
                sum += qAlpha(px);
            }
        }
        // Each of the 441 pixels rounds by at most a half.
        QVERIFY2(qAbs(sum - 255) <= 30, qPrintable(QString::number(sum)));
        for (int d = 1; d <= 6; ++d) {
            const int right = qAlpha(image.pixel(10 + d, 10));
            QCOMPARE(qAlpha(image.pixel(10 - d, 10)), right);
            QCOMPARE(qAlpha(image.pixel(10, 10 + d)), right);
            // Equal neighbours are allowed, because the small alphas far from the dot can round to
            // the same number.
            QVERIFY(right <= qAlpha(image.pixel(10 + d - 1, 10)));
        }
        QVERIFY(qAlpha(image.pixel(10, 10)) < 255);
        // The kernel reaches 3 sigma: nothing beyond 6 pixels.
        QCOMPARE(qAlpha(image.pixel(10 + 7, 10)), 0);
    }

    void blur_repeatsEdgePixels()
    {
        QImage image(12, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0, 0, 0, 255));
        // Sigma 3 reaches 9 pixels, more than the 8 rows there are, so even the pixel at (6, 4)
        // takes samples from beyond the edge.
        cadrel::gaussianBlurAlpha(image, 3.0);
        // Clamped sampling: a uniform image stays uniform up to its corners.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(image.pixel(11, 7)), 255);
        QCOMPARE(qAlpha(image.pixel(6, 4)), 255);
    }

    void drawShadow_sharpShadowCoversTheMovedAndSpreadRect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("dy");
        QTest::addColumn<qreal>("spread");
        QTest::addColumn<QRect>("covered");
        // The covered rectangle is the given one grown by spread on each side and moved down by
        // dy. For the last row, 10 − 2 = 8 across, 10 − 2 + 3 = 11 down, and 30 + 4 by 20 + 4.
        QTest::newRow("plain") << QRectF(10, 10, 30, 20) << 0.0 << 0.0 << QRect(10, 10, 30, 20);
        QTest::newRow("moved down") << QRectF(10, 10, 30, 20) << 6.0 << 0.0 << QRect(10, 16, 30, 20);
        QTest::newRow("shrunk by negative spread") << QRectF(10, 10, 30, 20) << 0.0 << -4.0 << QRect(14, 14, 22, 12);
        QTest::newRow("grown and moved") << QRectF(10, 10, 30, 20) << 3.0 << 2.0 << QRect(8, 11, 34, 24);
    }

    void drawShadow_sharpShadowCoversTheMovedAndSpreadRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, dy);
        QFETCH(qreal, spread);
        QFETCH(QRect, covered);

        QImage image = transparentImage(60, 60);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            // Radius 0 after spread and blur 0: a hard-edged, square shadow.
            cadrel::drawShadow(&p, rect, -spread, dy, 0, spread, QColor(0, 0, 0, 200));
        }
        // The bounds catch paint outside the expected rectangle; the corner pixels below catch a
        // rounded or faded corner inside it.
        QCOMPARE(paintedBounds(image), covered);
        QCOMPARE(qAlpha(image.pixel(covered.center())), 200);
        QCOMPARE(qAlpha(image.pixel(covered.topLeft())), 200);
        QCOMPARE(qAlpha(image.pixel(covered.bottomRight())), 200);
    }

    // A shadow repainted band by band under a clip (as the shadow layer repaints the parts the
    // backdrop asks for) is the shadow drawn whole, in every band: no slice that reaches a band
    // is left out, whether the band cuts a corner, an edge, or the middle.
    void drawShadow_clippedBandsMatchTheWholeShadow_data()
    {
        QTest::addColumn<QList<QRect>>("bands");
        // Bands must lie inside the 200 × 160 image and must not overlap within a row: a pixel
        // painted twice would add up its alpha and differ from the whole shadow.
        QTest::newRow("a thin band across") << QList<QRect>{QRect(0, 60, 200, 8)};
        QTest::newRow("corners and edges") << QList<QRect>{QRect(0, 0, 40, 40), QRect(150, 100, 50, 60),
                                                           QRect(90, 0, 10, 160)};
        QTest::newRow("inside the middle only") << QList<QRect>{QRect(80, 70, 20, 10)};
    }
    void drawShadow_clippedBandsMatchTheWholeShadow()
    {
        QFETCH(QList<QRect>, bands);
        // With the spread of −6 and the offset of 8 used below, the shape is 128 × 78 at (36, 44),
        // and the blur fades outwards from there.
        const QRectF rect(30, 30, 140, 90);
        const QColor color(0, 0, 0, 90);
        QImage whole = transparentImage(200, 160);
        {
            QPainter p(&whole);
            cadrel::drawShadow(&p, rect, 18, 8, 22, -6, color);
        }
        QImage banded = transparentImage(200, 160);
        {
            QPainter p(&banded);
            for (const QRect &band : std::as_const(bands)) {
                // setClipRect() replaces the clip of the band before, so each pass paints inside
                // its own band.
                p.setClipRect(band);
                cadrel::drawShadow(&p, rect, 18, 8, 22, -6, color);
            }
        }
        bool anyShadow = false;
        for (const QRect &band : std::as_const(bands)) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = band.left(); x <= band.right(); ++x) {
                    QCOMPARE(banded.pixel(x, y), whole.pixel(x, y));
                    anyShadow = anyShadow || qAlpha(whole.pixel(x, y)) > 0;
                }
            }
        }
        // If all bands missed the shadow, the loop would compare clear pixels with clear pixels
        // and prove nothing.
        QVERIFY(anyShadow);
    }

    void drawShadow_emptyAfterSpreadDrawsNothing()
    {
        QImage image = transparentImage(40, 40);
        {
            QPainter p(&image);
            // A spread of −6 makes the 10 px side 10 − 12 = −2, and −5 makes it exactly 0. Neither
            // may leave a blurred smear, although the blur is 3.
            cadrel::drawShadow(&p, QRectF(10, 10, 10, 10), 4, 2, 3, -6, QColor(0, 0, 0, 255));
            cadrel::drawShadow(&p, QRectF(10, 10, 10, 10), 4, 2, 3, -5, QColor(0, 0, 0, 255));
        }
        QVERIFY(paintedBounds(image).isEmpty());
    }

    void drawShadow_negativeRadiusAfterSpreadIsSquare()
    {
        QImage image = transparentImage(60, 60);
        {
            QPainter p(&image);
            // Radius 4 − 6 = −2 counts as 0. The rectangle shrinks to 28 × 28 at (16, 16), so its
            // last pixel is 16 + 28 − 1 = 43.
            cadrel::drawShadow(&p, QRectF(10, 10, 40, 40), 4, 0, 0, -6, QColor(0, 0, 0, 255));
        }
        QCOMPARE(paintedBounds(image), QRect(16, 16, 28, 28));
        QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
        QCOMPARE(qAlpha(image.pixel(43, 43)), 255);
    }

    void drawShadow_smallRectShrinksCornersInsteadOfOverlapping()
    {
        // Slice 24 against a destination 6 + 2 × 3 = 12 px wide: overlapping corners would add up
        // their alpha beyond the colour's.
        QImage image = transparentImage(60, 60);
        {
            QPainter p(&image);
            cadrel::drawShadow(&p, QRectF(27, 27, 6, 6), 18, 0, 2, 0, QColor(0, 0, 0, 128));
        }
        // One step above the colour's 128 is left for rounding; corners laid over each other would
        // go well past it.
        QVERIFY2(maxAlpha(image) <= 129, qPrintable(QString::number(maxAlpha(image))));
        const QRect bounds = paintedBounds(image);
        QVERIFY(QRect(24, 24, 12, 12).contains(bounds));
        QVERIFY(!bounds.isEmpty());
        // The 12 px wide destination covers columns 24 to 35, so 26 and 33 are both the third from
        // their edge.
        QCOMPARE(qAlpha(image.pixel(26, 30)), qAlpha(image.pixel(33, 30)));
    }

    void drawShadow_largeRectKeepsCornerShapeAndFillsMiddle()
    {
        QImage image = transparentImage(200, 120);
        const QColor color(0, 0, 0, 100);
        {
            QPainter p(&image);
            // Radius 18 and blur 8 give pad 9 and slice 36. The destination is 138 × 78 at (31,
            // 21), which leaves rows 57 to 62 between the corners; the pixel at (100, 60) lies in
            // that middle part.
            cadrel::drawShadow(&p, QRectF(40, 30, 120, 60), 18, 0, 8, 0, color);
        }
        // Deep inside the rectangle the shadow has the colour's full alpha; it fades outside.
        QCOMPARE(qAlpha(image.pixel(100, 60)), 100);
        QVERIFY(qAlpha(image.pixel(100, 30)) > 0);
        QVERIFY(qAlpha(image.pixel(100, 30)) < 100);
        // Row 20 is one above the destination's first row, 30 − 9 = 21.
        QCOMPARE(qAlpha(image.pixel(100, 30 - 10)), 0);
        // The rounded corner is darker along the edge than at the corner point itself.
        QVERIFY(qAlpha(image.pixel(40, 30)) < qAlpha(image.pixel(100, 30)));
        // Left and right mirror each other.
        QCOMPARE(qAlpha(image.pixel(36, 60)), qAlpha(image.pixel(163, 60)));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included here,
// after the declaration.
CADREL_TEST_MAIN(TestShadow)
#include "tst_shadow.moc"
