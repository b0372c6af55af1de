/*
 * Draws the control gauge into an image and reads single pixels to see where the stick dot and the
 * collective fill ended up. The pixel tests resize the gauge first, since their positions hold for
 * that size, then use the setters and render(). The last test shows the widget instead, because it
 * counts the repaints that the setters schedule.
 */
#include "testmain.h"

#include "heli/helicontrolgaugewidget.h"

#include "cadrelui/theme/tokens.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using rigvane::HeliControlGaugeWidget;

namespace {

// Counts the paints the gauge really does.
class CountingGauge : public HeliControlGaugeWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        HeliControlGaugeWidget::paintEvent(event);
    }
};

QImage render(HeliControlGaugeWidget &gauge)
{
    QImage image(gauge.size(), QImage::Format_ARGB32);
    // A pixel that nothing draws keeps alpha 0, which near() turns down.
    image.fill(Qt::transparent);
    gauge.render(&image);
    return image;
}

bool near(QRgb pixel, const QColor &colour)
{
    // fromRgba() keeps the alpha that is tested at the end; a difference of up to 8 per channel
    // allows for blending and rounding.
    const QColor p = QColor::fromRgba(pixel);
    return std::abs(p.red() - colour.red()) <= 8 && std::abs(p.green() - colour.green()) <= 8
        && std::abs(p.blue() - colour.blue()) <= 8 && p.alpha() > 240;
}

} // namespace

class TestHeliControlGauge : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void sizes()
    {
        HeliControlGaugeWidget gauge;
        QCOMPARE(gauge.sizeHint(), QSize(360, 240));
        QCOMPARE(gauge.minimumSizeHint(), QSize(300, 210));
        // Minimum and maximum are both 210, which pins the height there although sizeHint() asks
        // for 240.
        QCOMPARE(gauge.minimumHeight(), 210);
        QCOMPARE(gauge.maximumHeight(), 210);
        QCOMPARE(gauge.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }

    void stickDot_data()
    {
        QTest::addColumn<float>("roll");
        QTest::addColumn<float>("pitch");
        QTest::addColumn<QPointF>("dot");

        // A 376 px wide gauge puts the 180 px square at the left edge: the centre is (90, 90).
        const qreal diagonal = 75.0 / std::sqrt(2.0);
        QTest::newRow("centred") << 0.0f << 0.0f << QPointF(90, 90);
        QTest::newRow("positive pitch moves the dot up") << 0.0f << 1.0f << QPointF(90, 15);
        QTest::newRow("full right") << 1.0f << 0.0f << QPointF(165, 90);
        // 75 / sqrt(2) is about 53, so the dot lands at (143, 37). Without the limit to a circle
        // of 75 px it would be at (165, 15).
        QTest::newRow("corner stays on the circle at 45°")
            << 1.0f << 1.0f << QPointF(90 + diagonal, 90 - diagonal);
    }

    void stickDot()
    {
        QFETCH(float, roll);
        QFETCH(float, pitch);
        QFETCH(QPointF, dot);

        HeliControlGaugeWidget gauge;
        gauge.resize(376, 210);
        gauge.setRoll(roll);
        gauge.setPitch(pitch);
        const QImage image = render(gauge);
        QVERIFY(near(image.pixel(dot.toPoint()), cadrel::Tokens::inverse));
        // The dot's radius is 9: 12 px off its centre is no longer the dot.
        QVERIFY(!near(image.pixel((dot + QPointF(12, 0)).toPoint()), cadrel::Tokens::inverse));
    }

    void stickDot_narrowGaugeStartsAtTheLeftEdge()
    {
        HeliControlGaugeWidget gauge;
        // This is 76 px narrower than in the other pixel tests. Were the drawing shifted left by
        // half of that, the dot would sit 38 px away and the pixel below would miss it.
        gauge.resize(300, 210);
        const QImage image = render(gauge);
        QVERIFY(near(image.pixel(90, 90), cadrel::Tokens::inverse));
    }

    void collectiveBar_data()
    {
        QTest::addColumn<float>("collective");
        QTest::addColumn<bool>("bottomFilled");
        QTest::addColumn<bool>("topFilled");

        QTest::newRow("0.002 draws no fill") << 0.002f << false << false;
        QTest::newRow("half") << 0.5f << true << false;
        QTest::newRow("full") << 1.0f << true << true;
    }

    void collectiveBar()
    {
        QFETCH(float, collective);
        QFETCH(bool, bottomFilled);
        QFETCH(bool, topFilled);

        HeliControlGaugeWidget gauge;
        gauge.resize(376, 210);
        gauge.setCollective(collective);
        const QImage image = render(gauge);
        // The bar is x 208..222: its middle column, near its bottom and near its top.
        QCOMPARE(near(image.pixel(215, 178), cadrel::Tokens::inverse), bottomFilled);
        QCOMPARE(near(image.pixel(215, 10), cadrel::Tokens::inverse), topFilled);
        // An unfilled top must show the track's colour, which tells an empty bar from one that was
        // not drawn.
        QVERIFY(near(image.pixel(215, 10), topFilled ? cadrel::Tokens::inverse
                                                     : cadrel::Tokens::subtle));
    }

    void setters_clampAndRepaintOnlyOnChange()
    {
        CountingGauge gauge;
        gauge.resize(376, 210);
        gauge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gauge));
        // Lets the paints from showing the window finish, so that the count taken next grows
        // through the setters alone.
        QCoreApplication::processEvents();
        const int before = gauge.paints;

        gauge.setCollective(1.5f);
        QCOMPARE(gauge.collective(), 1.0f);
        // The paint comes later from the event loop, hence the waiting compare. 1.5 was stored as
        // 1.0, so the same call again finds no change.
        QTRY_COMPARE(gauge.paints, before + 1);
        gauge.setCollective(1.5f);
        gauge.setRoll(-3.0f);
        QCOMPARE(gauge.roll(), -1.0f);
        QTRY_COMPARE(gauge.paints, before + 2);
        // These values are already held, -1 from the clamped -3 and 0 from the start. Processing
        // events gives a needless paint the chance to run before the count is read.
        gauge.setRoll(-1.0f);
        gauge.setPitch(0.0f);
        gauge.setYaw(0.0f);
        QCoreApplication::processEvents();
        QCOMPARE(gauge.paints, before + 2);
    }
};

CADREL_TEST_MAIN(TestHeliControlGauge)
#include "tst_helicontrolgauge.moc"
