#include "testmain.h"

#include "cadrelui/ambientbackground.h"
#include "cadrelui/ambientcurves.h"
#include "cadrelui/ambientglows.h"
#include "cadrelui/components/cachedscrollbar.h"
#include "cadrelui/components/card.h"
#include "cadrelui/navbutton.h"
#include "cadrelui/pageheader.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/titlebar.h"
#include "cadrelui/winbutton.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// A page stack that fades although the platform is headless.
class FadingStack : public cadrel::PageStack
{
protected:
    bool motionEnabled() const override { return true; }
};

// A backdrop that follows the reduced-motion switch although the platform is headless.
class MotionBackground : public cadrel::AmbientBackground
{
protected:
    bool motionEnabled() const override { return !cadrel::Motion::instance()->reduced(); }
};

// Its twin, which strokes the moving dashes at every paint.
class StrokingBackground : public MotionBackground
{
protected:
    bool keepsDashPictures() const override { return false; }
};

qreal opacityOf(QWidget *page)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
    return effect ? effect->opacity() : -1;
}

// The most two pictures of one size differ by in a colour channel; beyond, the pixels further
// apart than allowed.
int levelsApart(const QImage &a, const QImage &b, int allowed = 255, QRect *beyond = nullptr)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                    qAbs(qBlue(p) - qBlue(q))});
            worst = std::max(worst, d);
            if (beyond && d > allowed)
                *beyond |= QRect(x, y, 1, 1);
        }
    }
    return worst;
}

bool near(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6;
}

} // namespace

class TestWindowChrome : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }
    void cleanup() { cadrel::Motion::instance()->setReduced(false); }

    void titleBar_buttonsEmitTheirRequests_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("minimise") << 0 << "Minimize" << QByteArray(SIGNAL(minimizeRequested()));
        QTest::newRow("maximise") << 1 << "Maximize" << QByteArray(SIGNAL(maximizeRequested()));
        QTest::newRow("close") << 2 << "Close" << QByteArray(SIGNAL(closeRequested()));
    }

    void titleBar_buttonsEmitTheirRequests()
    {
        QFETCH(int, index);
        QFETCH(QString, tip);
        QFETCH(QByteArray, signal);
        QWidget window;
        cadrel::TitleBar bar(&window);
        QCOMPARE(bar.height(), 38);
        QCOMPARE(bar.buttons().size(), 3);
        cadrel::WinButton *button = bar.buttons().at(index);
        QCOMPARE(int(button->kind()), index);
        QCOMPARE(button->toolTip(), tip);
        QCOMPARE(button->accessibleName(), tip);
        QCOMPARE(button->size(), QSize(46, 38));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);

        QSignalSpy spy(&bar, signal.constData());
        QSignalSpy minimise(&bar, &cadrel::TitleBar::minimizeRequested);
        QSignalSpy maximise(&bar, &cadrel::TitleBar::maximizeRequested);
        QSignalSpy close(&bar, &cadrel::TitleBar::closeRequested);
        button->click();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(minimise.size() + maximise.size() + close.size(), 1);
    }

    void titleBar_isOnButtonOnlyForVisibleButtons()
    {
        QWidget window;
        cadrel::TitleBar bar(&window);
        bar.resize(600, 38);
        bar.show();
        const QList<cadrel::WinButton *> buttons = bar.buttons();
        QCOMPARE(buttons.at(2)->geometry(), QRect(600 - 46, 0, 46, 38));
        for (cadrel::WinButton *button : buttons)
            QVERIFY(bar.isOnButton(button->geometry().center()));
        QVERIFY(!bar.isOnButton(QPoint(100, 19)));
        QVERIFY(!bar.isOnButton(QPoint(600 - 3 * 46 - 1, 19)));
        QVERIFY(!bar.isOnButton(QPoint(600, 19)));

        const QPoint onMinimise = buttons.at(0)->geometry().center();
        buttons.at(0)->hide();
        QVERIFY(!bar.isOnButton(onMinimise));
    }

    void titleBar_doubleClickAsksToMaximise()
    {
        QWidget window;
        cadrel::TitleBar bar(&window);
        bar.resize(600, 38);
        QSignalSpy maximise(&bar, &cadrel::TitleBar::maximizeRequested);
        // A press before the window has a native window must be harmless.
        QVERIFY(!window.windowHandle());
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 19));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(100, 19));
        QCOMPARE(maximise.size(), 0);
        QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(100, 19));
        QCOMPARE(maximise.size(), 1);
        QTest::mouseDClick(&bar, Qt::RightButton, {}, QPoint(100, 19));
        QCOMPARE(maximise.size(), 1);
    }

    void titleBar_syncMaximizeButtonFollowsWindow()
    {
        QWidget window;
        cadrel::TitleBar bar(&window);
        cadrel::WinButton *maximise = bar.buttons().at(1);
        window.setWindowState(Qt::WindowMaximized);
        bar.syncMaximizeButton();
        QVERIFY(maximise->isMaximized());
        QCOMPARE(maximise->toolTip(), QStringLiteral("Restore"));
        QCOMPARE(maximise->accessibleName(), QStringLiteral("Restore"));
        window.setWindowState(Qt::WindowNoState);
        bar.syncMaximizeButton();
        QVERIFY(!maximise->isMaximized());
        QCOMPARE(maximise->toolTip(), QStringLiteral("Maximize"));
    }

    void pageHeader_backLink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty hides") << QString() << false;
        QTest::newRow("name shows") << QStringLiteral("Motion System") << true;
    }

    void pageHeader_backLink()
    {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QWidget window;
        auto *header = new cadrel::PageHeader(&window);
        window.show();
        QVERIFY(!header->backButton()->isVisible());
        header->setBackText(QStringLiteral("Before"));
        header->setBackText(name);
        QCOMPARE(header->backButton()->isVisible(), shown);
        if (shown)
            QCOMPARE(header->backButton()->text(), QStringLiteral("←  ") + name);
        QCOMPARE(header->backButton()->property("back").toBool(), true);

        QSignalSpy back(header, &cadrel::PageHeader::backClicked);
        header->backButton()->click();
        QCOMPARE(back.size(), 1);
        header->setTitle(QStringLiteral("<b>Dashboard</b>"));
        QCOMPARE(header->titleLabel()->text(), QStringLiteral("<b>Dashboard</b>"));
        QCOMPARE(header->titleLabel()->textFormat(), Qt::PlainText);
    }

    void pageStack_withoutMotionSwitchesAtOnce()
    {
        cadrel::PageStack stack;
        auto *a = new QWidget;
        auto *b = new QWidget;
        stack.addWidget(a);
        stack.addWidget(b);
        stack.resize(300, 200);
        stack.setCurrentIndexAnimated(1);
        QCOMPARE(stack.currentWidget(), b);
        QCOMPARE(b->graphicsEffect(), nullptr);
        QVERIFY(!stack.isTransitioning());
        stack.setCurrentIndexAnimated(5);
        stack.setCurrentIndexAnimated(-1);
        QCOMPARE(stack.currentWidget(), b);
    }

    void pageStack_secondSwitchFinishesTheFirstFade()
    {
        FadingStack stack;
        QList<QWidget *> pages;
        for (int i = 0; i < 3; ++i) {
            pages.append(new QWidget);
            stack.addWidget(pages.last());
        }
        stack.resize(300, 200);
        stack.show();
        auto *animation = stack.findChild<QVariantAnimation *>();
        QVERIFY(animation);

        stack.setCurrentIndexAnimated(1);
        QVERIFY(stack.isTransitioning());
        QCOMPARE(animation->duration(), 360);
        animation->setCurrentTime(0);
        QCOMPARE(opacityOf(pages[1]), 0.0);
        QCOMPARE(pages[1]->pos(), QPoint(0, 10));
        animation->setCurrentTime(120);
        const qreal mid = opacityOf(pages[1]);
        QVERIFY(mid > 0 && mid < 1);
        QCOMPARE(pages[1]->pos(), QPoint(0, int(std::lround((1 - mid) * 10))));

        stack.setCurrentIndexAnimated(2);
        QCOMPARE(pages[1]->graphicsEffect(), nullptr);
        QCOMPARE(pages[1]->pos(), QPoint(0, 0));
        QVERIFY(pages[2]->graphicsEffect());
        QCOMPARE(pages[0]->graphicsEffect(), nullptr);

        // The fade's end leaves the page opaque and in place.
        animation->setCurrentTime(360);
        QVERIFY(!stack.isTransitioning());
        QCOMPARE(pages[2]->graphicsEffect(), nullptr);
        QCOMPARE(pages[2]->pos(), QPoint(0, 0));
    }

    void pageStack_pageDeletedDuringFadeIsLeftAlone()
    {
        FadingStack stack;
        auto *a = new QWidget;
        auto *b = new QWidget;
        stack.addWidget(a);
        stack.addWidget(b);
        stack.resize(300, 200);
        stack.show();
        auto *animation = stack.findChild<QVariantAnimation *>();
        stack.setCurrentIndexAnimated(1);
        delete b;
        animation->setCurrentTime(200);
        stack.finishTransition();
        QVERIFY(!stack.isTransitioning());
        QCOMPARE(stack.currentWidget(), a);
    }

    void ambient_glowsAtTimeZero_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("1280x800") << QSizeF(1280, 800);
        QTest::newRow("900x600") << QSizeF(900, 600);
    }

    void ambient_glowsAtTimeZero()
    {
        QFETCH(QSizeF, size);
        const qreal w = size.width();
        const qreal h = size.height();
        const QList<cadrel::AmbientGlows::Glow> glows = cadrel::AmbientGlows::glows(size, 0);
        QCOMPARE(glows.size(), 3);
        QVERIFY(near(glows[0].centre, QPointF(w - 170, 130)));
        QCOMPARE(glows[0].radius, 310.0);
        QVERIFY(near(glows[1].centre, QPointF(440, h - 40)));
        QCOMPARE(glows[1].radius, 260.0);
        QVERIFY(near(glows[2].centre, QPointF(0.78 * w - 190, 0.92 * h - 190)));
        QCOMPARE(glows[2].radius, 190.0);
    }

    void ambient_glowsDriftBetweenKeyframes()
    {
        const QSizeF size(1280, 800);
        // Glow 2 (20 s): halfway at 10 s, a quarter (eased to half of the way) at 5 s, home at 20 s.
        QVERIFY(near(cadrel::AmbientGlows::glows(size, 10)[1].centre, QPointF(760, 580)));
        QVERIFY(qAbs(cadrel::AmbientGlows::glows(size, 10)[1].radius - 312) < 1e-9);
        QVERIFY(near(cadrel::AmbientGlows::glows(size, 5)[1].centre, QPointF(600, 670)));
        QVERIFY(qAbs(cadrel::AmbientGlows::glows(size, 5)[1].radius - 286) < 1e-9);
        QVERIFY(near(cadrel::AmbientGlows::glows(size, 20)[1].centre, QPointF(440, 760)));
        // Glow 1 passes its middle keyframe at phase 0.66 (t = 10.56 s of 16).
        QVERIFY(near(cadrel::AmbientGlows::glows(size, 10.56)[0].centre, QPointF(1110 - 80, 130 + 260)));

        // Fewer than two keyframes: the glow stays at its square's centre.
        const auto still = cadrel::AmbientGlows::glowAt(QPointF(10, 20), 100, {{0.5, 50, 50, 2}}, 4, 2);
        QVERIFY(near(still.centre, QPointF(60, 70)));
        QCOMPARE(still.radius, 50.0);
    }

    void ambient_paintsStillCompositionWithoutMotion()
    {
        cadrel::AmbientBackground background;
        background.resize(1280, 800);
        background.show();
        QVERIFY(!background.isAnimating());
        QVERIFY(background.testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage image = background.grab().toImage();
        QCOMPARE(image.pixelColor(0, 400), cadrel::Tokens::bg);
        // The first glow's centre is tinted blue.
        const QColor centre = image.pixelColor(1280 - 170, 130);
        QVERIFY(centre.blue() > centre.red());
        QVERIFY(centre != cadrel::Tokens::bg);
    }

    // An animation step repaints what moved, not the window: the curves' thin bands every
    // frame, the glows' old and new discs when they step (not the corners of their squares).
    void ambient_stepRepaintsOnlyWhatMoved()
    {
        MotionBackground background;
        background.resize(1600, 1000);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        QVERIFY(background.isAnimating());
        const qreal whole = 1600.0 * 1000.0;
        const auto area = [](const QRegion &region) {
            qreal sum = 0;
            for (const QRect &r : region)
                sum += qreal(r.width()) * r.height();
            return sum;
        };

        QCOMPARE(background.frameInterval(), 50);
        background.advanceTo(0.0);
        const QRegion firstStep = background.advanceTo(0.05);
        // Inside the first glow's square, outside its disc, away from the others and the curves.
        const auto glow = cadrel::AmbientGlows::glows(QSizeF(1600, 1000), 0.05)[0];
        const QPoint corner = (glow.centre + QPointF(-0.96, 0.96) * glow.radius).toPoint();
        QVERIFY(!firstStep.contains(corner));
        QVERIFY(firstStep.contains((glow.centre + QPointF(-0.6, 0.6) * glow.radius).toPoint()));
        QVERIFY2(area(firstStep) < 0.9 * whole, qPrintable(QString::number(area(firstStep) / whole)));

        // Every frame moves the glows on, each 50 ms after the last.
        background.advanceTo(3.0);
        const QRegion step = background.advanceTo(3.05);
        QVERIFY(step.contains(cadrel::AmbientGlows::glows(QSizeF(1600, 1000), 3.05)[0]
                                  .centre.toPoint()));
        // The dashes' band reaches the left edge, where the curves start (near 760 and 820 of
        // the 1000 the curves are drawn on), and is thin there, clear of the glows.
        int bandRows = 0;
        for (int y = 700; y < 840; ++y)
            bandRows += step.contains(QPoint(2, y)) ? 1 : 0;
        QVERIFY(bandRows > 0);
        QVERIFY2(bandRows < 100, qPrintable(QString::number(bandRows)));
    }

    // What the window shows after steps that each repainted only their region is the picture
    // painted whole at the last step's time: nothing that moved was left out of a region.
    void ambient_stepsPaintTheWholePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<qreal>>("steps");
        QTest::newRow("two frames") << QSize(1600, 1000) << QList<qreal>{3.0, 3.05};
        QList<qreal> frames;
        for (int i = 1; i <= 16; ++i)
            frames << 0.05 * i;
        QTest::newRow("frames in a row") << QSize(1280, 720) << frames;
        QTest::newRow("grown glows, late ticks") << QSize(1280, 720) << QList<qreal>{6.0, 6.07, 6.5, 6.6, 6.7};
        QTest::newRow("back to the start") << QSize(1280, 720) << QList<qreal>{5.0, 0.1};
        QTest::newRow("a card in front") << QSize(1280, 720) << QList<qreal>{2.0, 2.25, 2.3};
        QTest::newRow("see-through widgets in front")
            << QSize(1280, 720) << QList<qreal>{2.0, 2.1, 2.2, 2.25, 2.3, 2.4, 2.5};
    }
    void ambient_stepsPaintTheWholePicture()
    {
        QFETCH(QSize, size);
        QFETCH(QList<qreal>, steps);
        MotionBackground background;
        background.resize(size);
        if (QByteArray(QTest::currentDataTag()) == "a card in front")
            (new cadrel::Card(&background))->setGeometry(300, 350, 700, 300);
        if (QByteArray(QTest::currentDataTag()) == "see-through widgets in front") {
            // Across the curves' band: a page with its cards' shadows, a scroll bar and a
            // navigation button, each repainting from its kept picture at every step.
            auto *stack = new cadrel::PageStack(&background);
            stack->setGeometry(0, 240, 1280, 480);
            auto *page = new QWidget;
            stack->addWidget(page);
            (new cadrel::Card(page))->setGeometry(40, 30, 420, 150);
            (new cadrel::Card(page, cadrel::Card::Raised))->setGeometry(520, 150, 520, 220);
            auto *bar = new cadrel::CachedScrollBar(Qt::Vertical, page);
            bar->setRange(0, 600);
            bar->setPageStep(300);
            bar->setGeometry(1262, 10, 10, 420);
            (new cadrel::NavButton(QStringLiteral("Dashboard"), page))->setGeometry(60, 300, 200, 40);
        }
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        // Each step is painted into the window as the program paints it, with no timer of its
        // own stepping in between.
        const auto paintStep = [&background](qreal t) {
            background.advanceTo(t);
            QCoreApplication::sendPostedEvents(&background, QEvent::UpdateRequest);
        };
        background.advanceTo(steps.first() - 0.05);
        background.repaint();
        for (qreal t : std::as_const(steps))
            paintStep(t);
        const QImage shown = background.screen()->grabWindow(background.winId())
                                 .toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), size);
        const QImage whole = background.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A glow drawn into a part of the window samples its image a rounding apart from one
        // drawn whole; a stale pixel (a glow that moved, a dash that travelled) is further off.
        QRect stale;
        const int worst = levelsApart(shown, whole, 2, &stale);
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("%1 levels apart within %2,%3 %4x%5")
                                                 .arg(worst).arg(stale.x()).arg(stale.y())
                                                 .arg(stale.width()).arg(stale.height())));
    }

    // The glows are moved and scaled from images drawn once: the picture is the gradients' own
    // (within a shade), wherever the glows stand, and nothing the window's size is kept.
    void ambient_glowImagesPaintAsTheGradients_data()
    {
        QTest::addColumn<qreal>("seconds");
        QTest::newRow("still") << 0.0;
        QTest::newRow("first glow at its middle keyframe") << 10.56;
        QTest::newRow("red glow grown and moved up") << 6.5;
        QTest::newRow("a frame after the last") << 6.55;
    }
    void ambient_glowImagesPaintAsTheGradients()
    {
        QFETCH(qreal, seconds);
        const QSize size(1600, 1000);
        MotionBackground background;
        background.resize(size);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        // The frame before, painted: the glows then stand where this frame's time puts them.
        background.advanceTo(qMax(0.0, seconds - 0.05));
        background.grab();
        background.advanceTo(seconds);
        const QImage painted = background.grab().toImage().convertToFormat(QImage::Format_RGB32);

        QImage expected(size, QImage::Format_RGB32);
        expected.fill(cadrel::Tokens::bg);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            cadrel::AmbientGlows::drawGlows(painter, QSizeF(size), seconds);
        }
        // Above the dashed curves, which only the backdrop draws.
        int worst = 0;
        QPoint at;
        for (int y = 0; y < 0.4 * size.height(); y += 3) {
            for (int x = 0; x < size.width(); x += 3) {
                const QColor a = painted.pixelColor(x, y);
                const QColor b = expected.pixelColor(x, y);
                const int d = std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()),
                                        qAbs(a.blue() - b.blue())});
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1 levels apart at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
        // The glows tint what they cover: the comparison is not of two plain fills.
        QVERIFY(expected.pixelColor(size.width() - 170, 130) != cadrel::Tokens::bg);
        // A window-sized image would be 6.4 MB; the glows' images, with the dashes' pictures
        // of the phase shown and the layer's copies under their boxes, are under a quarter of
        // it.
        QVERIFY(background.cachedBytes() > 0);
        QVERIFY2(background.cachedBytes() < 1600 * 1024, qPrintable(QString::number(background.cachedBytes())));
    }

    // The moving dashes are drawn from a picture per phase, stroked once: the window shows
    // what a twin stroking them at every paint shows (within a rounding of their coverage),
    // and a second round of the phases adds no pictures.
    void ambient_dashPicturesPaintAsTheStrokes_data()
    {
        QTest::addColumn<QList<qreal>>("steps");
        QTest::newRow("first frames") << QList<qreal>{0.1, 0.2, 0.3};
        QTest::newRow("between the frames' grid") << QList<qreal>{4.04, 4.17};
        QTest::newRow("the next second") << QList<qreal>{12.5, 13.5, 13.55};
    }
    void ambient_dashPicturesPaintAsTheStrokes()
    {
        QFETCH(QList<qreal>, steps);
        const QSize size(1280, 720);
        MotionBackground kept;
        StrokingBackground stroked;
        for (cadrel::AmbientBackground *b : {static_cast<cadrel::AmbientBackground *>(&kept),
                                             static_cast<cadrel::AmbientBackground *>(&stroked)}) {
            b->resize(size);
            b->show();
            QVERIFY(QTest::qWaitForWindowExposed(b));
        }
        for (qreal t : std::as_const(steps)) {
            kept.advanceTo(t);
            stroked.advanceTo(t);
            const QImage a = kept.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage b = stroked.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const int worst = levelsApart(a, b);
            QVERIFY2(worst <= 1, qPrintable(QStringLiteral("%1 levels apart at t %2").arg(worst).arg(t)));
        }
        const qint64 oneRound = [&kept] {
            for (int phase = 0; phase < cadrel::AmbientCurves::DashPhases; ++phase) {
                kept.advanceTo(20 + phase * 0.05);
                kept.grab();
            }
            return kept.cachedBytes();
        }();
        for (int phase = 0; phase < cadrel::AmbientCurves::DashPhases; ++phase) {
            kept.advanceTo(21 + phase * 0.05);
            kept.grab();
        }
        QCOMPARE(kept.cachedBytes(), oneRound);
        // The twin keeps the glows' images alone.
        QVERIFY(oneRound > stroked.cachedBytes());
        // Less than a window-sized image (3.7 MB) for the glows' images and the dashes'
        // pictures of every phase together.
        QVERIFY2(oneRound < 1280 * 720 * 4, qPrintable(QString::number(oneRound)));
    }

    // Nobody watches it: it pauses while its window is minimised or an active window of the
    // program lies over the whole of it. A window that is only inactive is on the screen: it
    // keeps its rate.
    void ambient_pausesWhileNobodyWatches()
    {
        MotionBackground background;
        background.setGeometry(100, 100, 400, 300);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        background.activateWindow();
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        QCOMPARE(background.frameInterval(), cadrel::AmbientBackground::FrameMs);

        QWidget cover;
        cover.setGeometry(background.geometry().adjusted(-20, -20, 20, 20));
        cover.show();
        cover.activateWindow();
        QTRY_VERIFY(!background.isAnimating());
        // A smaller window of the program in front leaves it in sight.
        cover.setGeometry(background.geometry().adjusted(20, 20, -20, -20));
        background.activateWindow();
        QTRY_VERIFY(background.isAnimating());
        cover.activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), cover.windowHandle());
        QCOMPARE(background.frameInterval(), cadrel::AmbientBackground::FrameMs);

        // Another program's window active (the offscreen platform has none: the state is told).
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(background.frameInterval(), 50);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(background.frameInterval(), 50);

        background.showMinimized();
        QTRY_VERIFY(!background.isAnimating());
        background.showNormal();
        QTRY_VERIFY(background.isAnimating());
    }

    // Behind an opaque card nothing of the backdrop shows: a step repaints around the cards,
    // and a dimmed (see-through) card is repainted over.
    void ambient_stepLeavesOutWhatTheCardsHide()
    {
        MotionBackground background;
        background.resize(1600, 1000);
        auto *card = new cadrel::Card(&background);
        card->setGeometry(200, 600, 1200, 300);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        // The card's fill within its border line, clear of the rounded corners.
        const int corner = cadrel::Card::CornerRadius + 1;
        const QRect inside = card->geometry().adjusted(corner, 1, -corner, -1);
        QRegion step = background.advanceTo(3.1);
        QVERIFY(!step.isEmpty());
        QVERIFY(!step.intersects(inside));
        // The band goes on beside the card.
        QVERIFY(step.intersects(QRect(0, 600, 200, 300)));
        card->setDimmed(true);
        step = background.advanceTo(3.2);
        QVERIFY(step.intersects(inside));
        card->setDimmed(false);
        QVERIFY(!background.advanceTo(3.3).intersects(inside));

        // Narrowed to its right half: the band shows again where the card was, and still not
        // where it is.
        card->setGeometry(800, 600, 600, 300);
        const QRect left = QRect(200, 600, 600, 300).adjusted(corner, 1, 0, -1);
        const QRect right = card->geometry().adjusted(corner, 1, -corner, -1);
        step = background.advanceTo(3.4);
        QVERIFY(step.intersects(left));
        QVERIFY(!step.intersects(right));
        card->hide();
        QVERIFY(background.advanceTo(3.5).intersects(right));

        // A card made after the list was taken is left out from the next step on.
        auto *later = new cadrel::Card(&background);
        later->setGeometry(0, 600, 700, 300);
        later->show();
        const QRect laterInside = later->geometry().adjusted(corner, 1, -corner, -1);
        QVERIFY(!background.advanceTo(3.6).intersects(laterInside));
    }

    void ambient_timerRunsWhileVisibleWithMotion()
    {
        MotionBackground background;
        background.resize(400, 300);
        QVERIFY(!background.isAnimating());
        background.show();
        QVERIFY(background.isAnimating());
        background.hide();
        QVERIFY(!background.isAnimating());
        background.show();
        QVERIFY(background.isAnimating());

        cadrel::Motion::instance()->setReduced(true);
        QVERIFY(!background.isAnimating());
        cadrel::Motion::instance()->setReduced(false);
        QVERIFY(background.isAnimating());
    }
};

CADREL_TEST_MAIN(TestWindowChrome)

#include "tst_windowchrome.moc"
