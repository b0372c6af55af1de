/*
 * Checks a round steering gauge in three ways: by the text and values it reports, by how often it
 * paints, and by the pixels it produces. The widget keeps its ring and caption as ready-made still
 * parts and draws the arc and number over them, so many tests change a value, size or theme colour
 * and make sure nothing stale remains. Pictures are compared with a second gauge made after the
 * change, or with a reference painted here in a single pass. Theme colours are shared global
 * state, so tests change them only under a guard that puts them back.
 */
#include "testmain.h"
#include "paintspy.h"

#include "car/steeringgaugewidget.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Returning false passes the event on to the widget; true would swallow the paint that is
    // being counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Each channel may differ by up to 23, so pixels slightly blended by antialiasing still count as
// the colour.
bool nearColour(QRgb pixel, const QColor &colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 24 && std::abs(qGreen(pixel) - colour.green()) < 24
        && std::abs(qBlue(pixel) - colour.blue()) < 24;
}

// How many pixels of the accent colour lie left and right of the vertical centre line.
QPair<int, int> accentPixels(rigvane::SteeringGaugeWidget &gauge)
{
    const QImage image = gauge.grab().toImage();
    int left = 0;
    int right = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!nearColour(image.pixel(x, y), cadrel::Tokens::accent))
                continue;
            // The strip of 6 px on both sides of the centre is left out because the arc starts at
            // the top centre with a round cap. On a 140 px gauge the pen is 8 px wide, so the cap
            // reaches 4 px over to the other side.
            if (x < image.width() / 2 - 6)
                ++left;
            else if (x > image.width() / 2 + 6)
                ++right;
        }
    }
    return {left, right};
}

// The gauge drawn over a plain surface, as the car page's card shows it.
QImage onSurface(QWidget &gauge)
{
    QImage image(gauge.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(cadrel::Tokens::surface);
    // Leaving out DrawWindowBackground keeps the surface fill visible wherever the gauge itself
    // paints nothing.
    gauge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The whole gauge in one go, ring, arc, number and caption in that order, as it looks.
QImage paintedWhole(QSize size, float value, const QString &number)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(cadrel::Tokens::surface);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    const qreal s = qMin(area.width(), area.height());
    const qreal t = s * 8.0 / 140.0;
    // The pen straddles the circle's outline, so the diameter is reduced by one pen width. For s =
    // 140 the pen is 8 and the circle 132, and the stroke's outer edge just meets the 140 px side.
    QRectF circle(0, 0, s - t, s - t);
    circle.moveCenter(area.center());
    p.setPen(QPen(cadrel::Tokens::subtle, t, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(circle);
    if (std::fabs(value) > 0.002f) {
        p.setPen(QPen(cadrel::Tokens::accent, t, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        // drawArc counts in sixteenths of a degree, from 3 o'clock and counter-clockwise. The
        // start of 90 × 16 is therefore 12 o'clock, and the minus sign turns right steering
        // clockwise: 1.0 spans -2880, half the circle down the right side.
        p.drawArc(circle, 90 * 16, int(-value * 180.0f * 16.0f));
    }
    QFont numberFont = cadrel::font(s * 30.0 / 140.0, 600);
    numberFont.setStyleStrategy(QFont::PreferAntialias);
    const qreal h = QFontMetricsF(numberFont).height();
    // 0.62 of the line height lies above the centre, which shifts the number up and leaves room
    // for the caption below it.
    const QRectF numberRect(0, area.center().y() - 0.62 * h, area.width(), h);
    p.setFont(numberFont);
    p.setPen(cadrel::Tokens::ink);
    p.drawText(numberRect, Qt::AlignHCenter | Qt::AlignVCenter, number);
    p.setFont(cadrel::font(s * 12.0 / 140.0, 400));
    p.setPen(cadrel::Tokens::faint);
    p.drawText(QRectF(0, numberRect.bottom() - 2, area.width(), s * 0.14),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Steering"));
    return image;
}

// Sets a theme colour for the life of the object.
class TokenOverride
{
public:
    // The old colour is copied before the token is overwritten. The object holds a reference, so
    // the token must outlive it.
    TokenOverride(QColor &token, const QColor &value)
        : m_token(token)
        , m_saved(token)
    {
        m_token = value;
    }
    // Runs also when a failed QCOMPARE returns early, so a changed colour can't leak into the
    // tests that follow.
    ~TokenOverride() { m_token = m_saved; }

private:
    QColor &m_token;
    QColor m_saved;
};

} // namespace

class TestSteeringGauge : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void angleText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("degrees"); // NaN: no degrees given
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("stored");
        const float none = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("half right, no degrees") << 0.5f << none << QStringLiteral("90°") << 0.5f;
        // Without degrees the angle is value × 180 cut toward zero: -179.82 becomes -179. Degrees
        // that are passed in are rounded instead, so 12.5 becomes 13.
        QTest::newRow("almost full left truncates") << -0.999f << none << QStringLiteral("-179°")
                                                    << -0.999f;
        QTest::newRow("half degree rounds up") << 0.1f << 12.5f << QStringLiteral("13°") << 0.1f;
        QTest::newRow("half degree rounds away from zero")
            << -0.1f << -12.5f << QStringLiteral("-13°") << -0.1f;
        QTest::newRow("beyond full lock is clamped") << 3.0f << none << QStringLiteral("180°") << 1.0f;
        QTest::newRow("not a number ends at the left stop")
            << none << none << QStringLiteral("-180°") << -1.0f;
        QTest::newRow("centre with degrees") << 0.0f << 0.0f << QStringLiteral("0°") << 0.0f;
    }

    void angleText()
    {
        QFETCH(float, value);
        QFETCH(float, degrees);
        QFETCH(QString, text);
        QFETCH(float, stored);
        rigvane::SteeringGaugeWidget gauge;
        QCOMPARE(gauge.caption(), QStringLiteral("Steering"));
        // NaN marks the missing argument and has to be found with isnan, since it compares unequal
        // even to itself.
        if (std::isnan(degrees))
            gauge.setValue(value);
        else
            gauge.setValue(value, degrees);
        QCOMPARE(gauge.angleText(), text);
        QCOMPARE(gauge.value(), stored);
    }

    void repaint_onlyWhenTheShownValueChanges()
    {
        rigvane::SteeringGaugeWidget gauge;
        gauge.resize(140, 140);
        gauge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gauge));
        PaintCounter counter;
        gauge.installEventFilter(&counter);
        // Events left over from earlier steps are flushed before the count is zeroed, so only
        // paints caused by the step are counted. The second flush delivers the paint that the step
        // queued.
        const auto paintsAfter = [&](auto step) {
            QApplication::processEvents();
            counter.paints = 0;
            step();
            QApplication::processEvents();
            return counter.paints;
        };

        QVERIFY(paintsAfter([&] { gauge.setValue(0.3f); }) > 0);
        QCOMPARE(paintsAfter([&] { gauge.setValue(0.3f); }), 0);
        // The value is unchanged, but the text goes from 54° (0.3 × 180) to the given 10°, so a
        // paint is due.
        QVERIFY(paintsAfter([&] { gauge.setValue(0.3f, 10.2f); }) > 0);
        // The same whole degree and a steady value: nothing to paint, the first angle is kept.
        QCOMPARE(paintsAfter([&] { gauge.setValue(0.3f, 10.4f); }), 0);
        QCOMPARE(gauge.degrees(), 10.2f);
        QVERIFY(paintsAfter([&] { gauge.setValue(0.3f, 10.6f); }) > 0);
        QCOMPARE(gauge.angleText(), QStringLiteral("11°"));
        QVERIFY(paintsAfter([&] { gauge.setValue(0.0f); }) > 0);
        // A changed value repaints even where the picture stays the same: 0.0001 still reads 0°
        // and is below the 0.002 needed for an arc.
        QVERIFY(paintsAfter([&] { gauge.setValue(0.0001f); }) > 0);
    }

    void stillParts_drawnOnceUntilTheSizeOrThemeChanges()
    {
        rigvane::SteeringGaugeWidget gauge;
        gauge.resize(140, 140);
        QVERIFY(cadreltest::PaintSpy::showSettled(&gauge));
        const int first = gauge.stillPartBuilds();
        QCOMPARE(first, 1);
        for (float v : {0.2f, -0.4f, 0.9f, 0.0f}) {
            gauge.setValue(v, v * 270.0f);
            // repaint() paints at once, so a rebuild caused by any of these values would show in
            // the count after the loop.
            gauge.repaint();
        }
        QCOMPARE(gauge.stillPartBuilds(), first);

        gauge.resize(160, 160);
        gauge.repaint();
        QCOMPARE(gauge.stillPartBuilds(), first + 1);
        {
            const TokenOverride track(cadrel::Tokens::subtle, QColor(0x2A, 0x31, 0x3C));
            gauge.repaint();
            QCOMPARE(gauge.stillPartBuilds(), first + 2);
        }
        // The end of the block above has just restored the track colour without a paint in
        // between. One rebuild therefore takes in both changes, and the count rises by one, not
        // two.
        const TokenOverride caption(cadrel::Tokens::faint, QColor(0x6B, 0x74, 0x82));
        gauge.repaint();
        QCOMPARE(gauge.stillPartBuilds(), first + 3);
    }

    // A gauge that lived through the change shows what a gauge made after it shows.
    void picture_matchesAFreshTwin_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("value") << QStringLiteral("value");
        QTest::newRow("back to centre") << QStringLiteral("centre");
        QTest::newRow("size") << QStringLiteral("size");
        QTest::newRow("wide") << QStringLiteral("wide");
        QTest::newRow("theme") << QStringLiteral("theme");
    }

    void picture_matchesAFreshTwin()
    {
        QFETCH(QString, change);
        // Overriding a token with its own value changes nothing yet, but saves it, so that the
        // theme row's direct writes below are undone at the end.
        const TokenOverride track(cadrel::Tokens::subtle, cadrel::Tokens::subtle);
        const TokenOverride caption(cadrel::Tokens::faint, cadrel::Tokens::faint);
        rigvane::SteeringGaugeWidget gauge;
        gauge.resize(140, 140);
        gauge.setValue(0.7f, 126.0f);
        // This early render makes the gauge build its still parts for the old state; without it
        // there would be nothing stale to catch.
        onSurface(gauge);

        QSize size(140, 140);
        float value = 0.7f;
        float degrees = 126.0f;
        if (change == QLatin1String("value")) {
            value = -0.35f;
            degrees = -63.0f;
        } else if (change == QLatin1String("centre")) {
            value = 0.0f;
            degrees = 0.0f;
        } else if (change == QLatin1String("size")) {
            size = QSize(180, 180);
        } else if (change == QLatin1String("wide")) {
            // The smaller side stays 140, so the circle keeps its size and only its centre moves,
            // from x 70 to x 130.
            size = QSize(260, 140);
        } else {
            cadrel::Tokens::subtle = QColor(0x2A, 0x31, 0x3C);
            cadrel::Tokens::faint = QColor(0x6B, 0x74, 0x82);
        }
        gauge.resize(size);
        gauge.setValue(value, degrees);

        rigvane::SteeringGaugeWidget twin;
        twin.resize(size);
        twin.setValue(value, degrees);
        QCOMPARE(onSurface(gauge), onSurface(twin));
    }

    // The kept ring and caption under a freshly drawn arc and number look, pixel for pixel, as
    // the whole gauge drawn in one go.
    void picture_looksAsPaintedWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<float>("value");
        QTest::newRow("centre") << QSize(140, 140) << 0.0f;
        QTest::newRow("full right") << QSize(140, 140) << 1.0f;
        QTest::newRow("a third left") << QSize(140, 140) << -0.33f;
        QTest::newRow("wide, half right") << QSize(300, 140) << 0.5f;
    }

    void picture_looksAsPaintedWhole()
    {
        QFETCH(QSize, size);
        QFETCH(float, value);
        rigvane::SteeringGaugeWidget gauge;
        gauge.resize(size);
        gauge.setValue(value);
        // The number comes from the gauge itself, so this compares the drawing alone; the wording
        // is covered by angleText.
        QCOMPARE(onSurface(gauge), paintedWhole(size, value, gauge.angleText()));
    }

    void arc_followsTheSteeringSide()
    {
        rigvane::SteeringGaugeWidget gauge;
        gauge.resize(140, 140);

        // 0.002 is the limit itself, and an arc needs a value above it.
        gauge.setValue(0.002f);
        const auto tiny = accentPixels(gauge);
        QCOMPARE(tiny.first + tiny.second, 0);

        gauge.setValue(1.0f);
        const auto right = accentPixels(gauge);
        QVERIFY2(right.second > 100, qPrintable(QString::number(right.second)));
        QCOMPARE(right.first, 0);

        gauge.setValue(-0.5f);
        const auto left = accentPixels(gauge);
        QVERIFY(left.first > 50);
        QCOMPARE(left.second, 0);
    }

    void wideWidget_keepsTheCircleCentredOnTheSmallerSide()
    {
        rigvane::SteeringGaugeWidget gauge;
        gauge.resize(300, 140);
        gauge.setValue(1.0f);
        const QImage image = gauge.grab().toImage();
        // These starting values lie outside the image, so a picture without accent pixels leaves
        // 300 and -1 and fails both checks.
        int minX = image.width();
        int maxX = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (nearColour(image.pixel(x, y), cadrel::Tokens::accent)) {
                    minX = qMin(minX, x);
                    maxX = qMax(maxX, x);
                }
            }
        }
        // The right half arc of a 140 px circle centred in 300 px spans x 150..220.
        QVERIFY2(minX >= 144 && minX <= 156, qPrintable(QString::number(minX)));
        QVERIFY2(maxX >= 214 && maxX <= 222, qPrintable(QString::number(maxX)));
    }
};

CADREL_TEST_MAIN(TestSteeringGauge)
#include "tst_steeringgauge.moc"
