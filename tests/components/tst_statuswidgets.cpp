/*
 * Checks small status widgets in two ways: rendering them into images and comparing pixels with
 * theme colours, or counting the paint, update and layout events a change causes. Expected sizes
 * are computed from the same fonts and tokens the widgets are expected to use. Motion is off in
 * this setup, so most pulses are stepped by hand through setPulsePhase, while PulseTimer is driven
 * directly. Tests that count events first let the window finish its initial painting, because
 * leftover events would be counted as well.
 */
#include "testmain.h"
#include "kitprobe.h"
#include "paintspy.h"
#include "layoutrequestcounter.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/channelcell.h"
#include "cadrelui/components/dot.h"
#include "cadrelui/components/fixedtextsize.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/pulsetimer.h"
#include "cadrelui/components/spinner.h"
#include "cadrelui/components/surfacefill.h"
#include "cadrelui/components/vmeter.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/tone.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Solid blocks: a text whose ink can be read off single pixels.
const QString blocks = QString(3, QChar(0x2588));

// Renders a widget on an opaque background so that antialiased edges read as plain colours.
QImage renderOn(QWidget *widget, const QColor &background)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // DrawChildren without DrawWindowBackground keeps the widget from laying its own background
    // over the fill, so rounded corners and see-through parts show the given colour.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Records the rectangle of every paint a widget gets.
class PaintRecorder : public QObject
{
public:
    // Recording starts with this object, so paints delivered earlier are not in the list. Create
    // it after the window has settled.
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        // Returning false passes the event on, so the widget still paints as usual.
        return false;
    }
};

// A window's bottom as the backdrop is one: a colour the test changes, painted over every pixel,
// opaque or not by its own word; a see-through header on it and a header pill on that.
class HeaderOnBackdrop
{
public:
    class Bottom : public QWidget
    {
    public:
        QColor color = QColor(40, 120, 220);

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            // The colour changes across the surface, so a dot composed over pixels from the wrong
            // place would show it.
            QLinearGradient gradient(0, 0, width(), height());
            gradient.setColorAt(0, color);
            gradient.setColorAt(1, Qt::white);
            p.fillRect(rect(), gradient);
        }
    };

    explicit HeaderOnBackdrop(bool bottomSaysOpaque)
    {
        // The window is a member and becomes the parent of this widget; header and pill hang below
        // it. They are all freed with the window.
        bottom = new Bottom;
        bottom->setParent(&window);
        // The attribute promises Qt that the widget fills all its pixels, so what lies behind need
        // not be painted first. The painting is the same in both cases; the promise alone differs.
        bottom->setAttribute(Qt::WA_OpaquePaintEvent, bottomSaysOpaque);
        bottom->setGeometry(0, 0, 240, 80);
        auto *header = new QWidget(bottom);
        header->setGeometry(10, 10, 220, 60);
        pill = new cadrel::Pill(header, cadrel::Pill::Header);
        pill->setLabelValue(QStringLiteral("Transmitter"), QStringLiteral("Live"));
        // The label comes first because the size hint depends on it. In window coordinates the
        // pill starts at (16, 18).
        pill->setGeometry(QRect(QPoint(6, 8), pill->sizeHint()));
        window.resize(240, 80);
    }

    // What the window shows on the screen, around the pill's dot.
    QImage shownDot() const
    {
        // Reads what is on the screen and, unlike QWidget::grab(), does not paint the widgets
        // again. A frame that came out wrong therefore stays visible to the test.
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        // dotRect() is in the pill's coordinates and has to be mapped to the window. The copy
        // counts image pixels, so it relies on one image pixel per widget pixel.
        return shown.copy(QRect(pill->mapTo(&window, pill->dotRect().topLeft()), pill->dotRect().size()))
            .convertToFormat(QImage::Format_RGB32);
    }

    // Owns the widgets that the two pointers below refer to; they stay valid as long as this
    // object lives and must not be deleted by the user.
    QWidget window;
    Bottom *bottom;
    cadrel::Pill *pill;
};

bool sameWithin(const QImage &a, const QImage &b, int tolerance)
{
    // A null image counts as different, so two failed grabs cannot pass as a match.
    if (a.size() != b.size() || a.isNull())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!kitprobe::near(a.pixelColor(x, y), b.pixelColor(x, y), tolerance))
                return false;
        }
    }
    return true;
}

} // namespace

// Pills, dots, meters, spinners, monograms and channel cells.
class TestStatusWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Cleared before the theme is installed, so a value set in the calling shell cannot affect
        // the run.
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // ---- Pill ----

    void statusPill_sizeHintFromFontMetrics_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<qreal>("fontPx");
        QTest::addColumn<int>("startX");
        // The step lies between heights 24 and 25: from 25 up the text is 12.5 px with a margin of
        // 11, from 24 down it is 12 px with a margin of 9.
        QTest::newRow("default 28 with dot") << 28 << true << 12.5 << 11;
        QTest::newRow("26 with dot") << 26 << true << 12.5 << 11;
        QTest::newRow("25 without dot") << 25 << false << 12.5 << 11;
        QTest::newRow("24 with dot") << 24 << true << 12.0 << 9;
        QTest::newRow("20 without dot") << 20 << false << 12.0 << 9;
    }

    void statusPill_sizeHintFromFontMetrics()
    {
        QFETCH(int, height);
        QFETCH(bool, dot);
        QFETCH(qreal, fontPx);
        QFETCH(int, startX);

        cadrel::Pill pill;
        QCOMPARE(pill.pillHeight(), 28);
        pill.setHeight(height);
        pill.setDotVisible(dot);
        pill.setText(QStringLiteral("Not connected"));
        const int advance = QFontMetrics(cadrel::font(fontPx, 500)).horizontalAdvance(QStringLiteral("Not connected"));
        // The margin counts on both sides. A dot adds 13: its own 6 px and a gap of 7 before the
        // text.
        const QSize expected(2 * startX + (dot ? 13 : 0) + advance, height);
        QCOMPARE(pill.sizeHint(), expected);
        QCOMPARE(pill.minimumSizeHint(), expected);
        QCOMPARE(pill.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }

    void headerPill_sizeHintFromFontMetrics_data()
    {
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QString>("value");
        QTest::newRow("dot and value") << true << QStringLiteral("Connected");
        QTest::newRow("dot, no value") << true << QString();
        QTest::newRow("no dot, value") << false << QStringLiteral("12.4 V");
    }

    void headerPill_sizeHintFromFontMetrics()
    {
        QFETCH(bool, dot);
        QFETCH(QString, value);
        cadrel::Pill pill(nullptr, cadrel::Pill::Header);
        QCOMPARE(pill.pillHeight(), 34);
        pill.setDotVisible(dot);
        pill.setLabelValue(QStringLiteral("Transmitter"), value);
        // With a dot the label starts at 14 + 7 + 8 = 29: margin, dot and gap. Without one it
        // starts at the margin itself. An empty value takes its 6 px gap away too.
        int width = (dot ? 29 : 14)
            + QFontMetrics(cadrel::font(13, 400)).horizontalAdvance(QStringLiteral("Transmitter")) + 14;
        if (!value.isEmpty())
            width += 6 + QFontMetrics(cadrel::font(13, 500)).horizontalAdvance(value);
        QCOMPARE(pill.sizeHint(), QSize(width, 34));
    }

    void statusPill_dotAndTextPositions_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("startX");
        QTest::newRow("height 26: text at 24") << 26 << 11;
        QTest::newRow("height 24: text at 22") << 24 << 9;
    }

    void statusPill_dotAndTextPositions()
    {
        QFETCH(int, height);
        QFETCH(int, startX);
        cadrel::Pill pill;
        pill.setHeight(height);
        pill.setTone(cadrel::Tones::Green);
        pill.setText(blocks);
        // The size hint includes the text, so the pill is resized after height and text are set.
        pill.resize(pill.sizeHint());

        const QImage image = renderOn(&pill, cadrel::Tokens::surface);
        const int cy = height / 2;
        const QColor background = cadrel::toneBackground(cadrel::Tones::Green);
        const QColor ink = cadrel::toneForeground(cadrel::Tones::Green);
        // The dot spans startX to startX + 6, so + 3 is its centre, − 2 is in the margin and + 9
        // falls in the gap that ends at + 13.
        KIT_COMPARE_COLOR(image.pixelColor(startX + 3, cy), ink, 8);          // dot centre
        KIT_COMPARE_COLOR(image.pixelColor(startX - 2, cy), background, 2);   // before the dot
        KIT_COMPARE_COLOR(image.pixelColor(startX + 9, cy), background, 2);   // between dot and text
        const int textX = startX + 13;
        KIT_COMPARE_COLOR(image.pixelColor(textX + 2, cy), ink, 8);
        KIT_COMPARE_COLOR(image.pixelColor(textX - 2, cy), background, 2);
        // The text has the start margin on its right too.
        KIT_COMPARE_COLOR(image.pixelColor(pill.width() - startX + 2, cy), background, 2);
    }

    // Every running pulse steps on one shared tick: two marks in a window repaint in one pass
    // per step, not in one each; the tick stops with the last pulse.
    void pulseTimer_pulsesShareOneTick()
    {
        QWidget window;
        auto *first = new QWidget(&window);
        auto *second = new QWidget(&window);
        first->setGeometry(0, 0, 10, 10);
        second->setGeometry(40, 0, 10, 10);
        window.resize(60, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Painting left over from the first show is done here, so that it does not count as a
        // pulse pass.
        window.repaint();

        // Requires that no earlier test left a pulse running; the counts below are absolute.
        QCOMPARE(cadrel::PulseTimer::runningCount(), 0);
        // The rate of an animation loop: a step every 16 ms.
        QCOMPARE(cadrel::PulseTimer::StepMs, 16);
        // The periods differ, so common passes cannot come from two equal timers that happen to
        // run in step.
        auto *a = new cadrel::PulseTimer(1000, first);
        auto *b = new cadrel::PulseTimer(700, second);
        connect(a, &cadrel::PulseTimer::phaseChanged, first, qOverload<>(&QWidget::update));
        connect(b, &cadrel::PulseTimer::phaseChanged, second, qOverload<>(&QWidget::update));
        // Installed on the window and not on the marks, since the window is what receives the
        // update requests.
        struct PassCounter : QObject
        {
            int passes = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Updates of several widgets are gathered into one UpdateRequest for their window,
                // so this counts passes and not repainted widgets.
                passes += event->type() == QEvent::UpdateRequest;
                return false;
            }
        } counter;
        window.installEventFilter(&counter);
        a->start();
        b->start();
        QVERIFY(a->isRunning() && b->isRunning());
        QCOMPARE(cadrel::PulseTimer::runningCount(), 2);
        QSignalSpy steps(a, &cadrel::PulseTimer::phaseChanged);
        QTRY_VERIFY(steps.size() >= 8);
        // One extra pass is allowed for a request that falls outside the recorded steps. With a
        // tick for each mark, 8 steps would come with about 16 passes.
        QVERIFY2(counter.passes <= steps.size() + 1,
                 qPrintable(QStringLiteral("%1 passes for %2 steps").arg(counter.passes).arg(steps.size())));
        // The phase is half open: it may be 0 but wraps before it reaches 1.
        for (const QList<QVariant> &step : std::as_const(steps))
            QVERIFY(step.at(0).toReal() >= 0 && step.at(0).toReal() < 1);

        a->stop();
        QCOMPARE(cadrel::PulseTimer::runningCount(), 1);
        const int stepped = steps.size();
        // No events ran since the check above, so at most stepped + 1 passes were counted so far.
        // Going past stepped + 2 needs new passes, and with the first pulse stopped these come
        // from the second.
        QTRY_VERIFY(counter.passes > stepped + 2); // the other one goes on
        QCOMPARE(steps.size(), stepped);
        delete b; // a pulse that goes stops
        QCOMPARE(cadrel::PulseTimer::runningCount(), 0);
    }

    void pill_pulseNeedsVisibilityAndMotion()
    {
        cadrel::Pill pill;
        pill.setPulsePeriod(700);
        pill.setPulsing(true);
        QVERIFY(pill.isPulsing());
        QCOMPARE(pill.pulsePeriod(), 700);
        // isPulsing() tells what was asked for and not what runs: a hidden pill has no timer.
        QVERIFY(!pill.findChild<cadrel::PulseTimer *>());
        // Offscreen the motion switch is off: shown, the dot still stays fully opaque.
        pill.show();
        QVERIFY(!pill.findChild<cadrel::PulseTimer *>());
        QCOMPARE(pill.dotOpacity(), 1.0);
    }

    void pill_pulseRepaintsTheDotAloneOnANewShade_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("height");
        QTest::newRow("status 28") << int(cadrel::Pill::Status) << 28;
        QTest::newRow("status 24") << int(cadrel::Pill::Status) << 24;
        QTest::newRow("header 34") << int(cadrel::Pill::Header) << 34;
    }

    void pill_pulseRepaintsTheDotAloneOnANewShade()
    {
        QFETCH(int, kind);
        QFETCH(int, height);
        QWidget window;
        auto *pill = new cadrel::Pill(&window, kind);
        pill->setHeight(height);
        pill->setText(QStringLiteral("Transmitting"));
        // Both kinds of text are set, so the same lines serve a status pill and a header pill.
        pill->setLabelValue(QStringLiteral("Link"), QStringLiteral("OK"));
        pill->resize(pill->sizeHint());
        window.resize(200, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Whatever the first show still had to paint is painted now.
        window.repaint();
        PaintRecorder paints(pill);

        // The phase is set by hand, since no timer runs here. At the middle of the period the dot
        // is at its faintest value in this test, 0.35.
        pill->setPulsePhase(0.5);
        // Exactly one paint is expected, and its rectangle must be the dot's. A larger one would
        // mean that the text is painted again at each step.
        QTRY_COMPARE(paints.rects.size(), 1);
        QCOMPARE(paints.rects.first(), pill->dotRect());
        QCOMPARE(pill->dotOpacity(), 0.35);
        // The whole dot is in the rectangle, with its edge: the full-size dot is drawn there.
        const QRectF dotArea = kind == cadrel::Pill::Header ? QRectF(14, height / 2.0 - 3.5, 7, 7)
                                                            : QRectF(height < 25 ? 9 : 11, height / 2.0 - 3, 6, 6);
        // The rectangle must leave half a pixel around the dot for its soft edge. For a status
        // pill of height 28 the dot is 6 × 6 at (11, 11); for the header it is 7 × 7 at (14,
        // 13.5).
        QVERIFY(QRectF(pill->dotRect()).adjusted(0.5, 0.5, -0.5, -0.5).contains(dotArea));
        // The same shade again: nothing to repaint.
        pill->setPulsePhase(0.5 + 1e-4);
        // Delivers a repaint if one was requested; without this the unchanged count would prove
        // nothing.
        QCoreApplication::processEvents();
        QCOMPARE(paints.rects.size(), 1);
        // Without a dot the pulse has nothing to repaint.
        pill->setDotVisible(false);
        QVERIFY(pill->dotRect().isEmpty());
    }

    // The header pill's pulsing dot is painted with the pill, over what lies under it: a pulse
    // step and a change under it both show in the very pass that paints them, as the same
    // widgets painted whole show them, whether or not the bottom says it is opaque.
    void headerPill_dotShowsWhatLiesUnderItInTheSameFrame_data()
    {
        QTest::addColumn<bool>("bottomSaysOpaque");
        QTest::newRow("opaque backdrop") << true;
        QTest::newRow("see-through bottom") << false;
    }
    void headerPill_dotShowsWhatLiesUnderItInTheSameFrame()
    {
        QFETCH(bool, bottomSaysOpaque);
        HeaderOnBackdrop header(bottomSaysOpaque);
        QVERIFY(cadreltest::PaintSpy::showSettled(&header.window));
        // The pill has no child widget for its dot, so dot and pill are painted together.
        QVERIFY(!header.pill->findChild<QWidget *>());
        const auto painted = [&header] {
            const QRect dot(header.pill->mapTo(&header.window, header.pill->dotRect().topLeft()),
                            header.pill->dotRect().size());
            // grab() paints the whole window afresh and gives the reference that the screen
            // contents are compared with.
            return header.window.grab().toImage().copy(dot).convertToFormat(QImage::Format_RGB32);
        };
        // One pass of the window's updates, as a frame paints them.
        const auto onePass = [&header] {
            // Delivers the window's update request and nothing else. Running the event loop
            // instead could let a second pass hide a dot that is one frame late.
            QCoreApplication::sendPostedEvents(&header.window, QEvent::UpdateRequest);
        };
        const QImage before = header.shownDot();
        header.pill->setPulsePhase(0.5);
        onePass();
        // Without this check a step that never reached the screen might go unnoticed until the
        // comparison below.
        QVERIFY(header.shownDot() != before);
        QVERIFY(sameWithin(header.shownDot(), painted(), 1));

        // Nothing is changed on the pill itself: an update of the widget beneath has to bring the
        // dot along.
        header.bottom->color = QColor(230, 60, 40);
        header.bottom->update();
        onePass();
        QVERIFY(sameWithin(header.shownDot(), painted(), 1));
        // A hover lights the pill's fill under the dot; a new tone recolours the dot.
        header.pill->setClickable(true);
        // The enter event is sent by hand, so the test does not depend on where the real pointer
        // is. Clickable has to be set for the hover to light the pill.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(header.pill, &enter);
        onePass();
        QVERIFY(sameWithin(header.shownDot(), painted(), 1));
        header.pill->setTone(cadrel::Tones::Red);
        onePass();
        QVERIFY(sameWithin(header.shownDot(), painted(), 1));
    }

    // The texts are laid out once; what is drawn is what drawText draws in the same box, markup
    // included as plain text.
    void pill_cachedTextsDrawAsDrawText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("text");
        QTest::newRow("status 28") << int(cadrel::Pill::Status) << 28 << QStringLiteral("Transmitting");
        QTest::newRow("status 24") << int(cadrel::Pill::Status) << 24 << QStringLiteral("Not connected");
        QTest::newRow("status markup") << int(cadrel::Pill::Status) << 28 << QStringLiteral("<b>bold</b> &amp;");
        QTest::newRow("header") << int(cadrel::Pill::Header) << 34 << QStringLiteral("Transmitter");
        QTest::newRow("header markup") << int(cadrel::Pill::Header) << 34 << QStringLiteral("<i>x</i>");
    }

    void pill_cachedTextsDrawAsDrawText()
    {
        QFETCH(int, kind);
        QFETCH(int, height);
        QFETCH(QString, text);
        const QString value = QStringLiteral("12.4 V");
        cadrel::Pill pill(nullptr, kind);
        pill.setHeight(height);
        pill.setTone(cadrel::Tones::Green);
        if (kind == cadrel::Pill::Header)
            pill.setLabelValue(text, value);
        else
            pill.setText(text);
        // Taken while the texts are set. The emptied pill would ask for less width, and the two
        // pictures could no longer be compared.
        const QSize size = pill.sizeHint();
        pill.resize(size);
        const QImage drawn = renderOn(&pill, cadrel::Tokens::surface);

        // The pill with no text, and the texts drawn over it by drawText.
        pill.setText(QString());
        pill.setLabelValue(QString(), QString());
        pill.resize(size);
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(cadrel::Tokens::surface);
        // Draws all of the pill except its texts: fill, border and dot. What drawText adds
        // afterwards must be the whole difference.
        pill.render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            if (kind == cadrel::Pill::Header) {
                const QFont labelFont = cadrel::font(13, 400);
                const int advance = QFontMetrics(labelFont).horizontalAdvance(text);
                p.setFont(labelFont);
                p.setPen(cadrel::Tokens::muted);
                p.drawText(QRectF(29, 0, advance + 1, height), Qt::AlignLeft | Qt::AlignVCenter, text);
                // The value starts 6 px after the label's measured width. If the label advanced 70
                // px, it would start at 29 + 70 + 6 = 105.
                const qreal valueX = 29 + advance + 6;
                p.setFont(cadrel::font(13, 500));
                p.setPen(cadrel::Tokens::ink);
                p.drawText(QRectF(valueX, 0, size.width() - valueX, height), Qt::AlignLeft | Qt::AlignVCenter, value);
            } else {
                // Margin plus 13 for dot and gap: the text starts at 22 for height 24 and at 24
                // for height 28.
                const qreal x = (height < 25 ? 9 : 11) + 13;
                p.setFont(cadrel::font(height > 24 ? 12.5 : 12, 500));
                p.setPen(cadrel::toneForeground(cadrel::Tones::Green));
                p.drawText(QRectF(x, 0, size.width() - x, height), Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        }
        // The comparison is exact, and images of different formats are never equal, so the
        // expected one is converted to the format renderOn returns.
        QCOMPARE(drawn, expected.convertToFormat(QImage::Format_ARGB32));
    }

    void pill_clickOnlyWhenClickable_data()
    {
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("clicks");
        // Each later row changes one condition of this one: the position, the button or the
        // clickable switch.
        QTest::newRow("left inside") << true << int(Qt::LeftButton) << QPoint(5, 5) << 1;
        QTest::newRow("left outside") << true << int(Qt::LeftButton) << QPoint(500, 5) << 0;
        QTest::newRow("right inside") << true << int(Qt::RightButton) << QPoint(5, 5) << 0;
        QTest::newRow("not clickable") << false << int(Qt::LeftButton) << QPoint(5, 5) << 0;
    }

    void pill_clickOnlyWhenClickable()
    {
        QFETCH(bool, clickable);
        QFETCH(int, button);
        QFETCH(QPoint, at);
        QFETCH(int, clicks);
        cadrel::Pill pill(nullptr, cadrel::Pill::Header);
        pill.setLabelValue(QStringLiteral("Link"), QStringLiteral("OK"));
        pill.resize(pill.sizeHint());
        pill.setClickable(clickable);
        QCOMPARE(pill.testAttribute(Qt::WA_Hover), clickable);
        QCOMPARE(pill.cursor().shape(), clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QSignalSpy clicked(&pill, &cadrel::Pill::clicked);
        // No press is sent beforehand: the release alone decides on the click.
        QTest::mouseRelease(&pill, Qt::MouseButton(button), {}, at);
        QCOMPARE(clicked.size(), clicks);
    }

    void headerPill_borderLightsOnlyWhenClickableAndHovered()
    {
        cadrel::Pill pill(nullptr, cadrel::Pill::Header);
        pill.setLabelValue(QStringLiteral("Link"), QString());
        pill.resize(120, 34);
        const QPoint top(60, 0);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&pill, &enter);
        // The pill is hovered but not clickable, so its border keeps the resting colour.
        KIT_COMPARE_COLOR(renderOn(&pill, cadrel::Tokens::bg).pixelColor(top), cadrel::Tokens::line, 2);
        pill.setClickable(true);
        // No new enter event was sent: the pill remembered the hover, and making it clickable is
        // enough to light the border.
        KIT_COMPARE_COLOR(renderOn(&pill, cadrel::Tokens::bg).pixelColor(top), cadrel::Tokens::borderHover, 2);
        // Not hovered: the surface is drawn at 0.8 over what lies below.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&pill, &leave);
        const QImage image = renderOn(&pill, cadrel::Tokens::bg);
        KIT_COMPARE_COLOR(image.pixelColor(top), cadrel::Tokens::line, 2);
        // The point is past the short label, so it shows the bare fill blended with the
        // background.
        KIT_COMPARE_COLOR(image.pixelColor(100, 17), kitprobe::blend(cadrel::Tokens::surface, 0.8, cadrel::Tokens::bg), 2);
    }

    // A bar or a label that fills itself with the card's surface repaints alone: the card
    // under it paints nothing for a new value, and it shows the surface as before. A label's
    // style sheet rule (a background) turns the widget's opaque mark off at every polish.
    void surfaceFill_repaintStopsAtTheWidget_data()
    {
        QTest::addColumn<bool>("label");
        QTest::addColumn<bool>("repolish");
        QTest::newRow("bar") << false << false;
        QTest::newRow("label") << true << false;
        QTest::newRow("label after a tone change") << true << true;
    }

    void surfaceFill_repaintStopsAtTheWidget()
    {
        QFETCH(bool, label);
        QFETCH(bool, repolish);
        cadrel::Card card;
        auto *meter = new cadrel::Meter(&card, cadrel::Tokens::green);
        auto *value = new QLabel(QStringLiteral("0%"), &card);
        QWidget *widget = label ? static_cast<QWidget *>(value) : meter;
        meter->setGeometry(20, 20, 200, 8);
        value->setGeometry(20, 32, 60, 20);
        cadrel::setSurfaceFill(widget);
        card.resize(240, 60);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Clears the paints of the first show, so the recorders below start from a settled card.
        card.repaint();
        if (repolish) {
            cadrel::setTextTone(value, cadrel::TextTone::Muted);
            // The tone change causes paints of its own; they have to be over before counting
            // starts.
            card.repaint();
        }
        PaintRecorder cardPaints(&card);
        PaintRecorder widgetPaints(widget);
        if (label)
            value->setText(QStringLiteral("100%"));
        else
            meter->setValue(0.5);
        QTRY_COMPARE(widgetPaints.rects.size(), 1);
        // The widget's paint may come before the card's. Letting pending events run makes the zero
        // below mean that the card had nothing to paint.
        QCoreApplication::processEvents();
        QCOMPARE(cardPaints.rects.size(), 0);
        const QImage image = card.grab().toImage();
        // This pixel is the bar's top left corner, which its rounded track leaves free, so the
        // surface has to show. In the bar's case half of 200 px is filled, up to x = 120, and x =
        // 70 is inside that.
        KIT_COMPARE_COLOR(image.pixelColor(20, 20), cadrel::Tokens::surface, 0);
        if (!label)
            KIT_COMPARE_COLOR(image.pixelColor(20 + 50, 24), cadrel::Tokens::green, 2);
        else
            KIT_COMPARE_COLOR(image.pixelColor(78, 50), cadrel::Tokens::surface, 0);
    }

    // ---- Dot ----

    void dot_coreDiameter_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ripple");
        QTest::addColumn<qreal>("diameter");
        // Without a ripple the core fills the widget up to 29 px; from 30 px, or with a ripple at
        // any tested size, it is 22/52 of the size. For 8 px with a ripple that is about 3.4 px.
        QTest::newRow("8 px: full size") << 8 << false << 8.0;
        QTest::newRow("8 px with ripple") << 8 << true << 8 * 22.0 / 52.0;
        QTest::newRow("29 px: full size") << 29 << false << 29.0;
        QTest::newRow("30 px: small core") << 30 << false << 30 * 22.0 / 52.0;
        QTest::newRow("52 px: 22 px core") << 52 << false << 22.0;
    }

    void dot_coreDiameter()
    {
        QFETCH(int, size);
        QFETCH(bool, ripple);
        QFETCH(qreal, diameter);
        cadrel::Dot dot(nullptr, size);
        QCOMPARE(dot.size(), QSize(size, size));
        QCOMPARE(dot.color(), cadrel::Tokens::green);
        QVERIFY(dot.testAttribute(Qt::WA_TransparentForMouseEvents));
        dot.setColor(cadrel::Tokens::red);
        dot.setRipple(ripple);
        const QImage image = renderOn(&dot, Qt::white);
        // Trace for 52 px: the centre is 26 and the core's radius 11, so column 35 is checked as
        // inside and column 38 as outside.
        const qreal c = size / 2.0;
        const int y = int(c);
        // Inside the core by a pixel: the colour; outside by a pixel: nothing (no ripple while still).
        KIT_COMPARE_COLOR(image.pixelColor(int(c + diameter / 2 - 1.5), y), cadrel::Tokens::red, 12);
        // A core of full size has no pixel outside it: for 8 px the column would be 4 + 4 + 1 = 9,
        // beyond the image.
        if (c + diameter / 2 + 1 < size)
            KIT_COMPARE_COLOR(image.pixelColor(int(c + diameter / 2 + 1), y), QColor(Qt::white), 0);
    }

    void dot_withoutMotionStaysSteady()
    {
        cadrel::Dot dot(nullptr, 12);
        dot.setPulsing(true, 1200);
        dot.show();
        // The pulse is switched on before the show and the ripple after it, so neither order may
        // start a timer while motion is off.
        dot.setRipple(true, 2400);
        QVERIFY(!dot.findChild<cadrel::PulseTimer *>());
        QCOMPARE(dot.phase(), 0.0);
        const QImage image = renderOn(&dot, Qt::white);
        // Ripple on, still: a small core of full colour and no halo.
        KIT_COMPARE_COLOR(image.pixelColor(6, 6), cadrel::Tokens::green, 2);
        // The core is 12 × 22 / 52, about 5 px wide, and row 1 is 5 px above the centre, so it is
        // well outside.
        KIT_COMPARE_COLOR(image.pixelColor(6, 1), QColor(Qt::white), 0);
    }

    // ---- Meter ----

    void meter_fillWidths_data()
    {
        QTest::addColumn<bool>("bipolar");
        QTest::addColumn<qreal>("value");
        QTest::addColumn<int>("fillFrom"); // -1: no fill
        QTest::addColumn<int>("fillTo");
        // The bar is 120 px wide: 0.01 gives 1.2 px, drawn as wide as the bar is high, 10 px. In
        // the next row 0.003 gives 0.36 px, less than half a pixel, and nothing is drawn.
        QTest::newRow("0.01 widens to the bar height") << false << 0.01 << 0 << 10;
        QTest::newRow("0.003 draws nothing") << false << 0.003 << -1 << -1;
        QTest::newRow("half") << false << 0.5 << 0 << 60;
        QTest::newRow("full") << false << 1.0 << 0 << 120;
        QTest::newRow("above 1 clamps") << false << 7.0 << 0 << 120;
        QTest::newRow("negative clamps to empty") << false << -0.4 << -1 << -1;
        // A bipolar bar fills from its centre at 60, with 60 px for each half. −0.5 reaches 30 px
        // to the left and 0.25 reaches 15 px to the right; 0.008 is 0.48 px and is dropped.
        QTest::newRow("bipolar -0.5 fills the left quarter") << true << -0.5 << 30 << 60;
        QTest::newRow("bipolar 0.25") << true << 0.25 << 60 << 75;
        QTest::newRow("bipolar below half a pixel") << true << 0.008 << -1 << -1;
    }

    void meter_fillWidths()
    {
        QFETCH(bool, bipolar);
        QFETCH(qreal, value);
        QFETCH(int, fillFrom);
        QFETCH(int, fillTo);

        const QColor fill(200, 30, 40);
        cadrel::Meter meter(nullptr, fill);
        QCOMPARE(meter.sizeHint(), QSize(120, 10));
        QCOMPARE(meter.height(), 10);
        meter.resize(120, 10);
        meter.setBipolar(bipolar);
        meter.setValue(value);

        const QImage image = renderOn(&meter, Qt::white);
        const int y = 5;
        // Two pixels at each end are left out, where the rounded ends mix with the white
        // background.
        for (int x = 2; x < 118; x += 1) {
            if (bipolar && x >= 58 && x <= 62)
                continue; // the centre mark
            // Pixels near the end of the fill belong to neither test, since they are rounded and
            // blended. For the half-filled row, columns 2 to 57 must be fill and those from 62 on
            // track.
            const bool inFill = fillFrom >= 0 && x >= fillFrom + 2 && x < fillTo - 2;
            const bool inTrack = fillFrom < 0 || x < fillFrom - 1 || x > fillTo + 1;
            if (inFill)
                KIT_COMPARE_COLOR(image.pixelColor(x, y), fill, 2);
            else if (inTrack)
                KIT_COMPARE_COLOR(image.pixelColor(x, y), cadrel::Tokens::subtle, 2);
        }
    }

    void meter_bipolarOffKeepsNegativeValueAndDrawsNothing()
    {
        cadrel::Meter meter(nullptr, QColor(200, 30, 40));
        meter.resize(120, 10);
        meter.setBipolar(true);
        meter.setValue(-0.5);
        // Switching the mode changes what is drawn but must not rewrite the value set while it was
        // bipolar.
        meter.setBipolar(false);
        QCOMPARE(meter.value(), -0.5);
        const QImage image = renderOn(&meter, Qt::white);
        // Column 40 lies where the bipolar fill was, 30 to 60, and column 5 where a fill from the
        // left end would begin. Both must show the track.
        KIT_COMPARE_COLOR(image.pixelColor(40, 5), cadrel::Tokens::subtle, 2);
        KIT_COMPARE_COLOR(image.pixelColor(5, 5), cadrel::Tokens::subtle, 2);
    }

    void meter_centreMarkAndDisabledFill()
    {
        cadrel::Meter meter(nullptr, QColor(200, 30, 40));
        meter.setBarHeight(12);
        QCOMPARE(meter.height(), 12);
        QCOMPARE(meter.sizeHint(), QSize(120, 12));
        meter.resize(120, 12);
        meter.setValue(0.3);
        meter.setCenterMark(true, QColor(0, 0, 255));
        meter.setEnabled(false);
        const QImage image = renderOn(&meter, Qt::white);
        KIT_COMPARE_COLOR(image.pixelColor(60, 6), QColor(0, 0, 255), 2);
        // The fill is 0.3 × 120 = 36 px wide, so column 20 is inside it. Disabling greys the fill,
        // while the centre mark above keeps its colour.
        KIT_COMPARE_COLOR(image.pixelColor(20, 6), cadrel::Tokens::disabled, 2);
    }

    // ---- VMeter ----

    void vmeter_fillInsetAndMarker()
    {
        const QColor fill(10, 120, 200);
        const QColor track(230, 230, 230);
        cadrel::VMeter meter(nullptr, 10);
        QCOMPARE(meter.width(), 10);
        meter.resize(10, 100);
        meter.setColor(fill);
        meter.setTrackColor(track);
        // A value above 1 is clamped when it is stored, not just when it is drawn.
        meter.setValue(1.5);
        QCOMPARE(meter.value(), 1.0);
        QCOMPARE(meter.shownValue(), 1.0);
        meter.setValue(0.5);
        // shownValue() is what the bar draws. Without motion it takes the new value at once, so
        // the image below needs no waiting.
        QCOMPARE(meter.shownValue(), 0.5);

        QImage image = renderOn(&meter, Qt::white);
        // At 0.5 the fill covers the lower half, rows 50 to 99, and the track shows above it.
        KIT_COMPARE_COLOR(image.pixelColor(5, 75), fill, 2);
        KIT_COMPARE_COLOR(image.pixelColor(5, 25), track, 2);

        meter.setInset(2);
        meter.setMarker(0.25, QColor(255, 0, 0));
        image = renderOn(&meter, Qt::white);
        // Inner 96 px high from y 2: the fill reaches up 48 px from 98, the marker sits at 98 − 24.
        KIT_COMPARE_COLOR(image.pixelColor(5, 60), fill, 2);
        // Column 0 lies within the inset of 2, so the track shows beside the fill; in row 46 it
        // shows above the fill, whose top is 98 − 48 = 50.
        KIT_COMPARE_COLOR(image.pixelColor(0, 60), track, 2);
        KIT_COMPARE_COLOR(image.pixelColor(5, 46), track, 2);
        // A 1.5 px line centred on y 74 covers three quarters of rows 73 and 74.
        for (int y : {73, 74})
            KIT_COMPARE_COLOR(image.pixelColor(5, y), kitprobe::blend(QColor(255, 0, 0), 0.75, fill), 3);
        KIT_COMPARE_COLOR(image.pixelColor(5, 72), fill, 2);
        KIT_COMPARE_COLOR(image.pixelColor(5, 75), fill, 2);

        // A negative position takes the marker away, so row 74, where it was, shows the fill
        // again, now in the disabled colour.
        meter.setMarker(-1, QColor(255, 0, 0));
        meter.setEnabled(false);
        image = renderOn(&meter, Qt::white);
        KIT_COMPARE_COLOR(image.pixelColor(5, 74), cadrel::Tokens::disabled, 2);
    }

    // ---- Spinner ----

    void spinner_stillQuarterArcWithoutMotion()
    {
        const QColor color(0, 0, 0);
        cadrel::Spinner spinner(nullptr, 28, color);
        QCOMPARE(spinner.sizeHint(), QSize(28, 28));
        spinner.show();
        // Shown but not forced, the spinner has to stand still at angle 0, which makes the arc's
        // position in the image predictable.
        QVERIFY(!spinner.isTurning());
        QCOMPARE(spinner.angle(), 0.0);

        const QImage image = renderOn(&spinner, Qt::white);
        // Pen 4, circle of radius 12 around (14, 14): the arc runs clockwise from the top to
        // the right; the rest of the ring is the faint track.
        const auto at = [&](qreal degrees) {
            const qreal a = qDegreesToRadians(degrees);
            // The sine is subtracted because image rows grow downwards while angles are counted
            // anticlockwise. 45 degrees gives the pixel (22, 5), up and to the right.
            return image.pixelColor(int(14 + 12 * std::cos(a)), int(14 - 12 * std::sin(a)));
        };
        // 45 degrees is the middle of the arc. The wide tolerance allows for the position being
        // cut to a whole pixel on a 4 px ring.
        KIT_COMPARE_COLOR(at(45), color, 40);
        KIT_COMPARE_COLOR(at(135), kitprobe::blend(color, 0.22, Qt::white), 25);
        KIT_COMPARE_COLOR(at(225), kitprobe::blend(color, 0.22, Qt::white), 25);
        KIT_COMPARE_COLOR(image.pixelColor(14, 14), QColor(Qt::white), 0);
    }

    void spinner_forcedAnimationTurnsUnderReducedMotion()
    {
        cadrel::Spinner spinner(nullptr, 16, cadrel::Tokens::muted);
        spinner.setForceAnimation(true);
        spinner.show();
        QVERIFY(spinner.isTurning());
        auto *rotation = spinner.findChild<QVariantAnimation *>();
        QVERIFY(rotation);
        QCOMPARE(rotation->duration(), 700);
        QCOMPARE(rotation->loopCount(), -1);
        // Moves the running animation to half of its 700 ms turn. No event loop runs before the
        // angle is read, so it is exactly 180.
        rotation->setCurrentTime(350);
        QCOMPARE(spinner.angle(), 180.0);
        spinner.hide();
        QVERIFY(!spinner.isTurning());
        spinner.show();
        QVERIFY(spinner.isTurning());
        // Showing the spinner again has to restart the animation it already has; a new one for
        // each show would pile up as children.
        QCOMPARE(spinner.findChildren<QVariantAnimation *>().size(), 1);
    }

    // ---- Monogram ----

    void monogram_radiusAndStyleColours_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QColor>("background");
        // The radius changes between 55 and 56 and between 51 and 52: 16 from 56 up, 15 for 52 to
        // 55, and 12 at 51 and 40.
        QTest::newRow("red 56") << 0 << 56 << 16 << cadrel::Tokens::redSoft;
        QTest::newRow("blue 55") << 1 << 55 << 15 << cadrel::Tokens::blueSoft;
        QTest::newRow("neutral 52") << 2 << 52 << 15 << cadrel::Tokens::neutralSoft;
        QTest::newRow("outline 51") << 3 << 51 << 12 << cadrel::Tokens::surface;
        QTest::newRow("red 40") << 0 << 40 << 12 << cadrel::Tokens::redSoft;
    }

    void monogram_radiusAndStyleColours()
    {
        QFETCH(int, style);
        QFETCH(int, size);
        QFETCH(int, radius);
        QFETCH(QColor, background);
        cadrel::Monogram tile(QStringLiteral("WB"), style, size);
        QCOMPARE(tile.size(), QSize(size, size));
        QCOMPARE(tile.radius(), radius);
        // Magenta is far from the tile colours used here, so a pixel that lets the background
        // through cannot be mistaken for the tile.
        const QImage image = renderOn(&tile, QColor(255, 0, 255));
        // Column 3 is inside the soft edge or border and still left of the letters.
        KIT_COMPARE_COLOR(image.pixelColor(3, size / 2), background, 1);
        // The outline style has a 1 px border on its edge pixels; the others fill half of them.
        KIT_COMPARE_COLOR(image.pixelColor(0, size / 2),
                          style == 3 ? cadrel::Tokens::line : kitprobe::blend(background, 0.5, QColor(255, 0, 255)), 3);
        // Rounded corner: the corner pixel shows what lies below.
        KIT_COMPARE_COLOR(image.pixelColor(0, 0), QColor(255, 0, 255), 0);
    }

    // ---- ChannelCell ----

    void channelCell_pulseWidthsAndValues_data()
    {
        QTest::addColumn<bool>("isPulseWidth");
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("meter");
        // The pulse width rows fit (width − 1000) / 1000, held between 0 and 1: 1500 gives 0.5,
        // 999 is held at 0 and 2100 at 1. A width too small for the meter still counts as active;
        // the negative one is idle.
        QTest::newRow("999 us: active, empty meter") << true << 999 << true << "999" << 0.0;
        QTest::newRow("1500 us: half") << true << 1500 << true << "1500" << 0.5;
        QTest::newRow("2100 us: full") << true << 2100 << true << "2100" << 1.0;
        QTest::newRow("-1 us: idle") << true << -1 << false << QStringLiteral("\u2014") << 0.0;
        // Plain values are full at 2047 and stay full above it. Zero is a real value and is shown
        // as 0; a negative one is idle and shows the dash.
        QTest::newRow("value 2047: full") << false << 2047 << true << "2047" << 1.0;
        QTest::newRow("value 4000: full") << false << 4000 << true << "4000" << 1.0;
        QTest::newRow("value 0: active, empty") << false << 0 << true << "0" << 0.0;
        QTest::newRow("negative value: idle") << false << -3 << false << QStringLiteral("\u2014") << 0.0;
    }

    void channelCell_pulseWidthsAndValues()
    {
        QFETCH(bool, isPulseWidth);
        QFETCH(int, input);
        QFETCH(bool, active);
        QFETCH(QString, text);
        QFETCH(qreal, meter);

        cadrel::ChannelCell cell(3);
        QCOMPARE(cell.captionText(), QStringLiteral("CH3"));
        QCOMPARE(cell.height(), 132);
        QCOMPARE(cell.property("tile").toBool(), true);
        // Before any value is set the cell is idle, so it shows the dash.
        QCOMPARE(cell.valueText(), QStringLiteral("\u2014"));
        cell.setPulseWidth(1700); // from a lit state, so idle colours are really set
        if (isPulseWidth)
            cell.setPulseWidth(input);
        else
            cell.setValue(input);

        QCOMPARE(cell.valueText(), text);
        // The value area does not grow with the text, so each text has to fit the width it is
        // given.
        QVERIFY(QFontMetrics(cell.valueFont()).horizontalAdvance(text) <= cell.valueRect().width());
        QCOMPARE(cell.meter()->value(), meter);
        QCOMPARE(cell.captionColor(), active ? cadrel::Tokens::ink : cadrel::Tokens::faint);
        QCOMPARE(cell.valueColor(), active ? cadrel::Tokens::muted : cadrel::Tokens::faint);
    }

    // The tile draws its caption and value where two labels stood: pixel for pixel what a tile
    // built of labels in the same layout shows, lit and idle, at a tile's narrowest and wider.
    void channelCell_looksAsItsLabelsDid_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::newRow("idle, narrowest") << 1 << 60 << -1;
        QTest::newRow("lit, narrowest") << 16 << 60 << 1811;
        QTest::newRow("lit, odd width") << 7 << 87 << 5;
        QTest::newRow("lit, wide") << 12 << 140 << 2047;
    }

    void channelCell_looksAsItsLabelsDid()
    {
        QFETCH(int, channel);
        QFETCH(int, width);
        QFETCH(int, value);

        cadrel::ChannelCell cell(channel);
        cell.setValue(value);
        cell.resize(width, 132);

        QFrame twin;
        // The same dynamic property as the cell carries, so a style rule that selects on it
        // applies to both frames. It is set before the frame is polished.
        twin.setProperty("tile", true);
        twin.setFixedHeight(132);
        twin.setMinimumWidth(60);
        auto *caption = new QLabel(QStringLiteral("CH%1").arg(channel), &twin);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(cadrel::font(11.5, 600));
        auto *meter = new cadrel::VMeter(&twin, 10);
        meter->setRadius(5);
        meter->setColor(cadrel::Tokens::accent);
        meter->setTrackColor(cadrel::Tokens::line);
        // Taken from the cell and not computed again: this test compares the drawing, while the
        // scale has a test of its own.
        meter->setValue(cell.meter()->value());
        auto *number = new QLabel(QStringLiteral("\u2014"), &twin);
        number->setAlignment(Qt::AlignCenter);
        number->setFont(cadrel::monoFont(11, 400));
        // Sized for four digits after the font is set and before the real number goes in, so the
        // label's place does not depend on the number shown.
        cadrel::fixSizeForTexts(number, {QStringLiteral("0000")});
        number->setText(cell.valueText());
        // Zero counts as lit, the same limit the cell uses.
        const bool lit = value >= 0;
        for (QLabel *label : {caption, number}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, label == caption
                                 ? (lit ? cadrel::Tokens::ink : cadrel::Tokens::faint)
                                 : (lit ? cadrel::Tokens::muted : cadrel::Tokens::faint));
            label->setPalette(palette);
        }
        auto *layout = new QVBoxLayout(&twin);
        // These margins, the spacing and the stretch below define where the cell must place what
        // it draws itself. A change to the cell's layout has to be made here too.
        layout->setContentsMargins(6, 12, 6, 10);
        layout->setSpacing(8);
        layout->addWidget(caption);
        // The stretch gives the meter all the height that the two labels leave.
        layout->addWidget(meter, 1, Qt::AlignHCenter);
        layout->addWidget(number, 0, Qt::AlignHCenter);
        twin.resize(width, 132);

        const auto picture = [](QWidget *widget) {
            // Neither widget is ever shown, so polishing and layout have to be forced. Otherwise
            // style rules and child positions could be missing from the picture.
            widget->ensurePolished();
            for (QWidget *child : widget->findChildren<QWidget *>())
                child->ensurePolished();
            widget->layout()->activate();
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // The default flags include the widget's own background, so the tile's frame and fill
            // are compared as well.
            widget->render(&image);
            return image;
        };
        const QImage expected = picture(&twin);
        const QImage drawn = picture(&cell);
        // Valid only after picture() has run, as that is what gives the labels their geometry.
        // Comparing places first makes a later pixel difference easier to explain.
        QCOMPARE(cell.captionRect(), caption->geometry());
        QCOMPARE(cell.valueRect(), number->geometry());
        QCOMPARE(drawn, expected);
    }

    void channelCell_newValueRunsNoLayout()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *cell = new cadrel::ChannelCell(1);
        layout->addWidget(cell);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        cell->setValue(992);
        // Delivers the layout requests left from the show and the first value, before the counter
        // exists.
        QCoreApplication::sendPostedEvents();

        const cadreltest::LayoutRequestCounter recorder(cell);
        // Covers one to four digits, the change to the dash and the change back, so both text
        // width and lit state vary.
        for (int value : {172, 1811, 5, 2047, -1, 992}) {
            cell->setValue(value);
            // Layout requests are posted and may be merged while they wait, so they are delivered
            // after each value.
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(recorder.requests(), 0);
    }
};

CADREL_TEST_MAIN(TestStatusWidgets)
#include "tst_statuswidgets.moc"
