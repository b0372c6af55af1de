/*
 * Drives the colour wheel with synthetic mouse events and checks the picked colour, the stored
 * hue, saturation and value, and the number of signals. A press decides which part is dragged: the
 * ring sets the hue, the square saturation and value, and later moves stay with that part until
 * the release. The colour handed out is rounded to RGB 3-3-2, while hue, saturation and value keep
 * their precision. Pointer positions are worked out for a 200 by 200 widget, so the figures in
 * geometry() have to hold for the other tests to hit what they aim at.
 */
#include "car/colorwheelwidget.h"
#include "car/rgb332.h"
#include "testmain.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using rigvane::ColorWheelWidget;

namespace {

// Sends one event straight to the widget, past the window system. A move carries the left button
// even after a release, which shows whether the widget keeps track of the drag itself.
void send(QWidget *w, QEvent::Type type, const QPointF &pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                       : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

// The LED colour picker: RGB 3-3-2 quantisation, its geometry and where a press picks.
class TestColorWheel : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void quantize_data()
    {
        QTest::addColumn<QColor>("in");
        QTest::addColumn<QColor>("out");
        // Red and green drop to 3 bits, blue to 2, and the level is spread over 0..255 again: 200
        // / 32 is level 6, and 6 * 255 / 7 rounds to 219, while blue 50 / 64 is level 0.
        QTest::newRow("mixed") << QColor(200, 100, 50) << QColor(219, 109, 0);
        QTest::newRow("white") << QColor(255, 255, 255) << QColor(255, 255, 255);
        // 31 and 63 are the last inputs of level 0, 32 and 64 the first of level 1. The two rows
        // after those test the same edge at the top level.
        QTest::newRow("near black") << QColor(31, 31, 63) << QColor(0, 0, 0);
        QTest::newRow("first step up") << QColor(32, 32, 64) << QColor(36, 36, 85);
        QTest::newRow("top level starts") << QColor(224, 224, 192) << QColor(255, 255, 255);
        QTest::newRow("just below the top") << QColor(223, 223, 191) << QColor(219, 219, 170);
        QTest::newRow("transparent red") << QColor(255, 0, 0, 10) << QColor(255, 0, 0, 255);
    }

    void quantize()
    {
        QFETCH(QColor, in);
        QFETCH(QColor, out);
        const QColor q = rigvane::quantizeRgb332(in);
        QCOMPARE(q, out);
        QCOMPARE(q.alpha(), 255);
    }

    void quantize_everyLevelIsStable()
    {
        // Eight red and green levels and four blue ones, each mapping back to itself.
        QSet<int> reds, blues;
        for (int v = 0; v < 256; ++v) {
            const QColor q = rigvane::quantizeRgb332(QColor(v, v, v));
            reds.insert(q.red());
            blues.insert(q.blue());
            // Quantising twice must change nothing, or a colour would drift when it is read and
            // set again.
            QCOMPARE(rigvane::quantizeRgb332(q), q);
        }
        QCOMPARE(reds, (QSet<int>{0, 36, 73, 109, 146, 182, 219, 255}));
        QCOMPARE(blues, (QSet<int>{0, 85, 170, 255}));
    }

    void setColor_storesQuantisedAndEmitsNothing()
    {
        ColorWheelWidget wheel;
        wheel.resize(200, 200);
        wheel.show();   // a hidden widget gets its resize event only when shown
        // The start colour, by which press() later tells that nothing was picked.
        QCOMPARE(wheel.color(), QColor(0, 255, 0));
        QSignalSpy changed(&wheel, &ColorWheelWidget::colorChanged);
        wheel.setColor(QColor(200, 100, 50));
        QCOMPARE(wheel.color(), QColor(219, 109, 0));
        wheel.setColor(QColor(255, 255, 255));
        QCOMPARE(wheel.color(), QColor(255, 255, 255));
        // QColor itself reports a hue of -1 for greys; the wheel has to hold a usable 0 instead.
        QCOMPARE(wheel.hue(), 0.0);
        QCOMPARE(wheel.saturation(), 0.0);
        QCOMPARE(wheel.value(), 1.0);
        wheel.setColor(QColor(31, 31, 63));
        QCOMPARE(wheel.color(), QColor(0, 0, 0));
        QVERIFY(changed.isEmpty());
    }

    void geometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("square") << QSize(200, 200);
        QTest::newRow("wider: left square") << QSize(300, 200);
    }

    void geometry()
    {
        QFETCH(QSize, size);
        ColorWheelWidget wheel;
        wheel.resize(size);
        wheel.show();
        // The wheel sits in the 200 by 200 square at the left, so both sizes give the same
        // figures. Half the side of the inner square is 0.6 * 76 = 45.6, which puts its corners
        // about 64.5 from the centre, still inside the ring.
        QCOMPARE(wheel.center(), QPointF(100, 100));
        QCOMPARE(wheel.outerRadius(), 96.0);
        QCOMPARE(wheel.innerRadius(), 76.0);
        QCOMPARE(wheel.squareRect(), QRectF(100 - 45.6, 100 - 45.6, 91.2, 91.2));
    }

    void press_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QColor>("color");   // for ring presses
        QTest::addColumn<double>("sat");     // for square presses
        QTest::addColumn<double>("val");
        // Both circles belong to the ring: distances of 76 and 96 pick, 75.9 and 96.1 in the rows
        // further down do not.
        QTest::newRow("on the inner circle") << QPointF(176, 100) << "ring" << QColor(255, 0, 0) << 1.0 << 1.0;
        QTest::newRow("on the outer circle") << QPointF(196, 100) << "ring" << QColor(255, 0, 0) << 1.0 << 1.0;
        QTest::newRow("ring, 9 o'clock") << QPointF(14, 100) << "ring" << QColor(0, 255, 255) << 1.0 << 1.0;
        // The square runs from 54.4 to 145.6 both ways; saturation grows to the right and value
        // upwards. x = 77.2 is 22.8 of 91.2 from the left edge, hence 0.25, and y = 122.8 is as
        // far above the bottom.
        QTest::newRow("square, a quarter in") << QPointF(100 - 22.8, 100 + 22.8) << "square" << QColor() << 0.25 << 0.25;
        QTest::newRow("square, near top right") << QPointF(140, 60) << "square" << QColor() << 85.6 / 91.2 << 85.6 / 91.2;
        // 60 from the centre is past the square's 45.6 and short of the ring's 76.
        QTest::newRow("between square and ring") << QPointF(160, 100) << "none" << QColor() << 0.0 << 0.0;
        QTest::newRow("just inside the inner circle") << QPointF(175.9, 100) << "none" << QColor() << 0.0 << 0.0;
        QTest::newRow("just outside the outer circle") << QPointF(196.1, 100) << "none" << QColor() << 0.0 << 0.0;
        QTest::newRow("widget corner") << QPointF(2, 2) << "none" << QColor() << 0.0 << 0.0;
    }

    void press()
    {
        QFETCH(QPointF, pos);
        QFETCH(QString, part);
        QFETCH(QColor, color);
        QFETCH(double, sat);
        QFETCH(double, val);
        ColorWheelWidget wheel;
        wheel.resize(200, 200);
        wheel.show();
        QSignalSpy changed(&wheel, &ColorWheelWidget::colorChanged);
        send(&wheel, QEvent::MouseButtonPress, pos);
        if (part == QLatin1String("none")) {
            QVERIFY(changed.isEmpty());
            QCOMPARE(wheel.color(), QColor(0, 255, 0));
            // Nothing was started either: a move picks nothing.
            send(&wheel, QEvent::MouseMove, QPointF(100, 100));
            QVERIFY(changed.isEmpty());
            return;
        }
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QColor>(), wheel.color());
        if (part == QLatin1String("ring")) {
            QCOMPARE(wheel.color(), color);
            QCOMPARE(wheel.saturation(), 1.0);
            return;
        }
        // The start hue has to stay exactly as it was; working it out anew from the rounded colour
        // would shift it with each pick in the square.
        QCOMPARE(wheel.hue(), 0.33);
        QVERIFY2(qAbs(wheel.saturation() - sat) < 1e-6, qPrintable(QString::number(wheel.saturation())));
        QVERIFY2(qAbs(wheel.value() - val) < 1e-6, qPrintable(QString::number(wheel.value())));
        QCOMPARE(wheel.color(), rigvane::quantizeRgb332(QColor::fromHsvF(0.33f, float(sat), float(val))));
    }

    void squareDrag_clampsAtTheEdges()
    {
        ColorWheelWidget wheel;
        wheel.resize(200, 200);
        wheel.show();
        QSignalSpy changed(&wheel, &ColorWheelWidget::colorChanged);
        // The press counts as the first pick; the moves to (400, 400), (-40, -40) and (-50, -50)
        // add one each, which makes the 4 below.
        send(&wheel, QEvent::MouseButtonPress, QPointF(100, 100));
        send(&wheel, QEvent::MouseMove, QPointF(400, 400));
        QCOMPARE(wheel.saturation(), 1.0);
        QCOMPARE(wheel.value(), 0.0);
        QCOMPARE(wheel.color(), QColor(0, 0, 0));
        send(&wheel, QEvent::MouseMove, QPointF(-40, -40));
        QCOMPARE(wheel.saturation(), 0.0);
        QCOMPARE(wheel.value(), 1.0);
        QCOMPARE(wheel.color(), QColor(255, 255, 255));
        // Every pick reports, also an unchanged colour.
        send(&wheel, QEvent::MouseMove, QPointF(-50, -50));
        QCOMPARE(changed.size(), 4);
        send(&wheel, QEvent::MouseButtonRelease, QPointF(-50, -50));
        // This move still reports a held left button, so the count stays at 4 only if the release
        // ended the drag.
        send(&wheel, QEvent::MouseMove, QPointF(100, 100));
        QCOMPARE(changed.size(), 4);
    }

    void ringDrag_followsTheAngleAnywhere()
    {
        ColorWheelWidget wheel;
        wheel.resize(200, 200);
        wheel.show();
        // 86 to the right of the centre, halfway between the circles at 76 and 96.
        send(&wheel, QEvent::MouseButtonPress, QPointF(186, 100));
        QCOMPARE(wheel.hue(), 0.0);
        // Across the centre, inside the square: still the ring's drag.
        send(&wheel, QEvent::MouseMove, QPointF(60, 100));
        QCOMPARE(wheel.hue(), 0.5);
        QCOMPARE(wheel.color(), QColor(0, 255, 255));
        QCOMPARE(wheel.saturation(), 1.0);
        // Far outside the ring, straight up: a quarter turn counter-clockwise.
        send(&wheel, QEvent::MouseMove, QPointF(100, -300));
        // Screen y grows downwards, so the angle needs y flipped; otherwise straight up would read
        // 0.75.
        QCOMPARE(wheel.hue(), 0.25);
    }

    void paint_showsThePickedColourInThePreview()
    {
        ColorWheelWidget wheel;
        wheel.resize(200, 200);
        wheel.show();
        wheel.setColor(QColor(255, 0, 0));
        const QImage image = wheel.grab().toImage();
        // The preview covers the centre. The image is addressed in device pixels, which match
        // widget coordinates at a pixel ratio of 1.
        QCOMPARE(image.pixelColor(100, 100), QColor(255, 0, 0));
        // The ring's gradient: red at 3 o'clock, cyan at 9.
        const QColor right = image.pixelColor(186, 100);
        const QColor left = image.pixelColor(14, 100);
        // Bounds instead of exact colours leave room for the gradient's blending at the sampled
        // pixel.
        QVERIFY2(right.red() > 200 && right.green() < 60 && right.blue() < 60,
                 qPrintable(right.name()));
        QVERIFY2(left.red() < 60 && left.green() > 200 && left.blue() > 200,
                 qPrintable(left.name()));
    }
};

CADREL_TEST_MAIN(TestColorWheel)
#include "tst_colorwheel.moc"
