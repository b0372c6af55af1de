#include "testmain.h"

#include "car/steeringgaugewidget.h"
#include "cadrelui/theme/tokens.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>

#include <cmath>
#include <limits>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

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
            if (x < image.width() / 2 - 6)
                ++left;
            else if (x > image.width() / 2 + 6)
                ++right;
        }
    }
    return {left, right};
}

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
        const auto paintsAfter = [&](auto step) {
            QApplication::processEvents();
            counter.paints = 0;
            step();
            QApplication::processEvents();
            return counter.paints;
        };

        QVERIFY(paintsAfter([&] { gauge.setValue(0.3f); }) > 0);
        QCOMPARE(paintsAfter([&] { gauge.setValue(0.3f); }), 0);
        QVERIFY(paintsAfter([&] { gauge.setValue(0.3f, 10.2f); }) > 0);
        // The same whole degree and a steady value: nothing to paint, the first angle is kept.
        QCOMPARE(paintsAfter([&] { gauge.setValue(0.3f, 10.4f); }), 0);
        QCOMPARE(gauge.degrees(), 10.2f);
        QVERIFY(paintsAfter([&] { gauge.setValue(0.3f, 10.6f); }) > 0);
        QCOMPARE(gauge.angleText(), QStringLiteral("11°"));
        QVERIFY(paintsAfter([&] { gauge.setValue(0.0f); }) > 0);
        QVERIFY(paintsAfter([&] { gauge.setValue(0.0001f); }) > 0);
    }

    void arc_followsTheSteeringSide()
    {
        rigvane::SteeringGaugeWidget gauge;
        gauge.resize(140, 140);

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
