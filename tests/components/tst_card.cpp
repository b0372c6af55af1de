/*
 * Checks cards by comparing a rendered window with a reference picture, by counting paints, and by
 * sending mouse events. Shadows are not painted by the card but by one layer in its parent, so the
 * shadow tests render the whole window and probe points outside the card. The reference is built
 * from a list of shadow recipes over the same background, with the card's geometry taken from the
 * fixture. The rest covers the layer's place in the stack, what a change repaints, the click
 * rules, and a card that builds its body on first show.
 */
#include "testmain.h"
#include "kitprobe.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/lazycard.h"
#include "cadrelui/components/shadow.h"
#include "cadrelui/components/shadowlayer.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// One shadow pass. The field order matters, since the recipes below are initialised by position.
struct Recipe
{
    qreal alpha;
    qreal dy;
    qreal blur;
    qreal spread;
};

// Part of every expected shadow; one of the three others is added to it according to elevation and
// hover.
const Recipe contact{0.04, 1, 2, 0};
const Recipe normal{0.10, 8, 22, -16};
const Recipe raised{0.18, 12, 32, -18};
const Recipe hover{0.28, 22, 40, -20};

// A window with a plain background colour and one card.
struct Host
{
    // Owns the card as its Qt parent, so the card goes with the fixture and must not be deleted
    // separately.
    QWidget window;
    cadrel::Card *card = nullptr;

    explicit Host(int elevation)
    {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, cadrel::Tokens::bg);
        window.setPalette(palette);
        // Without this, a child or a platform style could leave the palette colour unpainted, and
        // the probes need a known background.
        window.setAutoFillBackground(true);
        window.resize(400, 300);
        card = new cadrel::Card(&window, elevation);
        // Covers x 100 to 299 and y 60 to 159, so y 160 is the first line below the card. The
        // probe points rely on these numbers.
        card->setGeometry(100, 60, 200, 100);
        window.show();
    }

    void hover()
    {
        // The same point twice over: (10, 10) in the card is (110, 70) in the window, because the
        // card sits at (100, 60).
        QEnterEvent enter(QPointF(10, 10), QPointF(110, 70), QPointF(110, 70));
        QCoreApplication::sendEvent(card, &enter);
    }

    void leave()
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
    }
};

// The window as it should look: the background with the given shadows of the card's rect.
QImage expectedShadows(const Host &host, const QList<Recipe> &recipes)
{
    QImage image(host.window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(cadrel::Tokens::bg);
    QPainter p(&image);
    for (const Recipe &r : recipes) {
        QColor color = cadrel::Tokens::shadow;
        // The recipe's alpha replaces the one in the shadow token; only the token's hue is used.
        color.setAlphaF(float(r.alpha));
        // Uses the library's own drawing function, so the comparison tells which shadows are
        // painted and where, not whether the function itself draws well.
        cadrel::drawShadow(&p, QRectF(host.card->geometry()), 18, r.dy, r.blur, r.spread, color);
    }
    // The painter must let go of the image before it is converted.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Points just outside the card where its shadows fall.
const QList<QPoint> shadowProbes = {QPoint(200, 161), QPoint(200, 164), QPoint(200, 172),
                                    QPoint(200, 185), QPoint(98, 110), QPoint(302, 140),
                                    QPoint(120, 175)};

} // namespace

// Cards: their border, the shadows their parent's layer paints, hover, dimming and clicks.
namespace {

// A card with one label below its header, built when the card is first shown.
class LabelCard : public cadrel::LazyCard
{
public:
    using cadrel::LazyCard::LazyCard;
    // Counts the calls of buildBody(), so a test can see a second build as well as a missing one.
    int builds = 0;
    // Null until the body has been built.
    QLabel *label = nullptr;

protected:
    void buildBody() override
    {
        ++builds;
        label = new QLabel(QStringLiteral("body"), this);
        bodyLayout()->addWidget(label);
    }
};

} // namespace

class TestCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Goes before installTheme(), so the tests do not depend on the environment they are
        // started from.
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void shadow_followsElevationHoverAndDimming_data()
    {
        QTest::addColumn<int>("elevation");
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("dimmed");
        // The recipes are listed in painting order, contact first; an empty list means plain
        // background at every probe.
        QTest::addColumn<QList<Recipe>>("recipes");

        QTest::newRow("flat") << 0 << false << false << false << QList<Recipe>{};
        QTest::newRow("normal") << 1 << false << false << false << QList<Recipe>{contact, normal};
        QTest::newRow("raised") << 2 << false << false << false << QList<Recipe>{contact, raised};
        // Hover deepens the shadow only on a clickable card.
        QTest::newRow("normal hovered, not clickable") << 1 << false << true << false << QList<Recipe>{contact, normal};
        QTest::newRow("normal clickable, not hovered") << 1 << true << false << false << QList<Recipe>{contact, normal};
        QTest::newRow("normal clickable hovered") << 1 << true << true << false << QList<Recipe>{contact, hover};
        // The hover recipe replaces the raised one instead of adding to it, so elevations 1 and 2
        // look alike under the pointer.
        QTest::newRow("raised clickable hovered") << 2 << true << true << false << QList<Recipe>{contact, hover};
        QTest::newRow("dimmed") << 2 << false << false << true << QList<Recipe>{};
        // A flat card stays without a shadow even when clickable and hovered.
        QTest::newRow("flat clickable hovered") << 0 << true << true << false << QList<Recipe>{};
    }

    void shadow_followsElevationHoverAndDimming()
    {
        QFETCH(int, elevation);
        QFETCH(bool, clickable);
        QFETCH(bool, hovered);
        QFETCH(bool, dimmed);
        QFETCH(QList<Recipe>, recipes);

        Host host(elevation);
        host.card->setClickable(clickable);
        host.card->setDimmed(dimmed);
        if (hovered)
            host.hover();

        // The window is rendered and not the card: a picture of the card alone would end at its
        // edge, where the shadows begin.
        const QImage actual = kitprobe::render(&host.window);
        const QImage expected = expectedShadows(host, recipes);
        for (const QPoint &point : shadowProbes)
            KIT_COMPARE_COLOR(actual.pixelColor(point), expected.pixelColor(point), 1);
        // Something casts a visible shadow where one is expected.
        if (!recipes.isEmpty())
            QVERIFY(expected.pixelColor(200, 161) != cadrel::Tokens::bg);
    }

    void border_turnsLineHoverOnlyForClickableHoveredCard()
    {
        Host host(1);
        // The card's topmost line at mid-width, far from the corners, so only the border is read.
        const QPoint topEdge(200, 60);
        KIT_COMPARE_COLOR(kitprobe::render(&host.window).pixelColor(topEdge), cadrel::Tokens::line, 1);
        KIT_COMPARE_COLOR(kitprobe::render(&host.window).pixelColor(200, 110), cadrel::Tokens::surface, 0);

        host.hover();
        KIT_COMPARE_COLOR(kitprobe::render(&host.window).pixelColor(topEdge), cadrel::Tokens::line, 1);

        // The card was entered before it became clickable and remembers it: no second enter event
        // is needed for the hover border.
        host.card->setClickable(true);
        host.card->update();
        KIT_COMPARE_COLOR(kitprobe::render(&host.window).pixelColor(topEdge), cadrel::Tokens::lineHover, 1);

        host.leave();
        KIT_COMPARE_COLOR(kitprobe::render(&host.window).pixelColor(topEdge), cadrel::Tokens::line, 1);
    }

    void dimming_drawsAtSixtyPercentAndUndimmingRestoresShadow()
    {
        Host host(1);
        host.card->setDimmed(true);
        QVERIFY(host.card->isDimmed());
        QImage image = kitprobe::render(&host.window);
        // At 0.6 the surface keeps 60 percent and the window's background gives the other 40.
        // Rounding may shift a channel, hence the tolerance of 2.
        KIT_COMPARE_COLOR(image.pixelColor(200, 110),
                          kitprobe::blend(cadrel::Tokens::surface, 0.6, cadrel::Tokens::bg), 2);
        // One line beyond the card's edge: a dimmed card casts no shadow at all, so the match has
        // to be exact.
        KIT_COMPARE_COLOR(image.pixelColor(200, 161), cadrel::Tokens::bg, 0);

        host.card->setDimmed(false);
        // Undimming must take the effect off, not leave one behind at full opacity.
        QVERIFY(!host.card->graphicsEffect());
        image = kitprobe::render(&host.window);
        KIT_COMPARE_COLOR(image.pixelColor(200, 110), cadrel::Tokens::surface, 0);
        const QImage expected = expectedShadows(host, {contact, normal});
        KIT_COMPARE_COLOR(image.pixelColor(200, 161), expected.pixelColor(200, 161), 1);
    }

    void shadowLayer_isOneLowestTransparentLayerPerParent()
    {
        QWidget parent;
        parent.resize(300, 200);
        // A card without a parent has no place for a layer, so null has to be accepted.
        QCOMPARE(cadrel::ShadowLayer::ensure(nullptr), nullptr);

        auto *flat = new cadrel::Card(&parent, 0);
        // Construction alone makes no layer.
        QVERIFY(!parent.findChild<cadrel::ShadowLayer *>());
        flat->setGeometry(10, 10, 100, 50);
        parent.show();
        // Even a flat card's first show or move makes the layer.
        const auto layers = parent.findChildren<cadrel::ShadowLayer *>();
        QCOMPARE(layers.size(), 1);
        cadrel::ShadowLayer *layer = layers.first();
        QCOMPARE(layer->objectName(), QStringLiteral("cadrelShadowLayer"));
        // Asking again returns the existing layer.
        QCOMPARE(cadrel::ShadowLayer::ensure(&parent), layer);
        QCOMPARE(layer->geometry(), parent.rect());
        QVERIFY(layer->isVisible());

        auto *later = new cadrel::Card(&parent, 1);
        later->setGeometry(120, 10, 100, 50);
        later->show();
        QCOMPARE(parent.findChildren<cadrel::ShadowLayer *>().size(), 1);
        // Qt keeps child widgets in stacking order, so the first child is the lowest. The second
        // card must not have pushed the layer up.
        QCOMPARE(qobject_cast<QWidget *>(parent.children().first()), layer);

        parent.resize(500, 260);
        // The layer follows its parent's size; otherwise shadows in the new area would be cut off.
        QCOMPARE(layer->geometry(), QRect(0, 0, 500, 260));
        // The pointer reaches the parent through the layer.
        QCOMPARE(parent.childAt(250, 150), nullptr);
        QCOMPARE(parent.childAt(50, 30), flat);
    }

    void shadows_fallBehindEveryCardOfTheParent()
    {
        Host host(2);
        host.card->setClickable(true);
        host.hover(); // the deepest shadow, reaching 43 px below the card
        auto *below = new cadrel::Card(&host.window, 1);
        // Starts at y 165, five pixels below the first card, well within the reach of its shadow.
        below->setGeometry(100, 165, 200, 60);
        below->show();
        // A card made after the layer: the layer goes back to the bottom of the stack.
        auto *later = new cadrel::Card(&host.window, 1);
        later->setGeometry(100, 235, 200, 40);
        later->show();
        QCOMPARE(qobject_cast<QWidget *>(host.window.children().first()),
                 host.window.findChild<cadrel::ShadowLayer *>());

        const QImage image = kitprobe::render(&host.window);
        // Tolerance 0 on both cards: even a faint shadow drawn over a surface would show.
        KIT_COMPARE_COLOR(image.pixelColor(200, 180), cadrel::Tokens::surface, 0);
        KIT_COMPARE_COLOR(image.pixelColor(200, 250), cadrel::Tokens::surface, 0);
        // Between the cards the shadow shows.
        QVERIFY(!kitprobe::near(image.pixelColor(200, 162), cadrel::Tokens::bg, 3));
    }

    void valueChange_repaintsNoShadowAndAMoveOnlyItsOwn()
    {
        QWidget window;
        window.resize(640, 400);
        auto *steady = new cadrel::Card(&window, 1);
        steady->setGeometry(20, 20, 200, 120);
        auto *value = new QLabel(QStringLiteral("1"), steady);
        steady->bodyLayout()->addWidget(value);
        auto *moving = new cadrel::Card(&window, 1);
        moving->setGeometry(320, 20, 200, 120);
        window.show();
        // The first frame has to be over before the recorder is installed, or its full paint of
        // the layer would count.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *layer = window.findChild<cadrel::ShadowLayer *>();
        QVERIFY(layer);

        struct PaintRecorder : QObject
        {
            QRegion painted;
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    ++paints;
                    // Gathers the union of all repainted areas, since one change may cause several
                    // paints.
                    painted += static_cast<QPaintEvent *>(event)->region();
                }
                // False lets the event go on, so the layer still paints as usual.
                return false;
            }
        } recorder;
        layer->installEventFilter(&recorder);

        // A new value runs the layouts up to the window but moves no card: at most what lies
        // under the label is painted again, never another card's shadow.
        for (int i = 0; i < 5; ++i) {
            // The text grows from 10 to 50 characters, so the label's size hint changes and the
            // layouts really run each time.
            value->setText(QString(10 * (i + 1), QLatin1Char('8')));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // What remains after taking away the card's own rectangle would be shadow area; it has to
        // be empty.
        QVERIFY((recorder.painted - QRegion(steady->geometry())).isEmpty());

        // Starts afresh, so that the move is judged by its own paints alone.
        recorder.painted = {};
        recorder.paints = 0;
        moving->move(320, 220);
        QTRY_VERIFY(recorder.paints > 0);
        // Ten pixels below the card's old bottom edge at 140, where the shadow must be wiped, and
        // below its new one at 340, where it must appear.
        QVERIFY(recorder.painted.contains(QPoint(420, 150)));
        QVERIFY(recorder.painted.contains(QPoint(420, 350)));
        // The other card stays out of it, though both shadows share one layer.
        QVERIFY(!recorder.painted.intersects(QRect(20, 20, 200, 120)));
    }

    void cardWithoutParent_hasNoShadowLayer()
    {
        cadrel::Card card(nullptr, 2);
        card.resize(100, 80);
        card.show();
        // Dimming touches the shadow too, so it has to cope with having no layer.
        card.setDimmed(true);
        QVERIFY(!card.findChild<cadrel::ShadowLayer *>());
    }

    void bodyLayout_isMadeOnceWithCardMargins()
    {
        cadrel::Card card(nullptr, 1);
        // A card used without a body gets no layout; the first bodyLayout() call makes it, and
        // later calls return the same one.
        QVERIFY(!card.layout());
        QVBoxLayout *body = card.bodyLayout();
        QCOMPARE(card.layout(), body);
        QCOMPARE(card.bodyLayout(), body);
        QCOMPARE(body->contentsMargins(), QMargins(22, 22, 22, 22));
        QCOMPARE(body->spacing(), 16);
        // The margins belong to the layout only; set on the card as well, they would count twice.
        QCOMPARE(card.contentsMargins(), QMargins());
    }

    void click_onlyCompletedLeftClickInsideEmits_data()
    {
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<bool>("leaveBetween");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left inside") << true << int(Qt::LeftButton) << QPoint(150, 50) << false << 1;
        QTest::newRow("released outside") << true << int(Qt::LeftButton) << QPoint(250, 50) << false << 0;
        // The card is 200 px wide, so its last column is 199 and x 200 is already outside.
        QTest::newRow("released just past the edge") << true << int(Qt::LeftButton) << QPoint(200, 50) << false << 0;
        // Leaving cancels the press for good: coming back before the release does not revive it.
        QTest::newRow("left and re-entered") << true << int(Qt::LeftButton) << QPoint(150, 50) << true << 0;
        QTest::newRow("right button") << true << int(Qt::RightButton) << QPoint(150, 50) << false << 0;
        QTest::newRow("not clickable") << false << int(Qt::LeftButton) << QPoint(150, 50) << false << 0;
    }

    void click_onlyCompletedLeftClickInsideEmits()
    {
        QFETCH(bool, clickable);
        QFETCH(int, button);
        QFETCH(QPoint, releaseAt);
        QFETCH(bool, leaveBetween);
        QFETCH(int, clicks);

        Host host(1);
        host.card->setClickable(clickable);
        QCOMPARE(host.card->cursor().shape(), clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QSignalSpy clicked(host.card, &cadrel::Card::clicked);

        // Button and position are in the card's own coordinates, and the release below may lie
        // outside it.
        QTest::mousePress(host.card, Qt::MouseButton(button), {}, QPoint(20, 20));
        if (leaveBetween) {
            host.leave();
            host.hover();
        }
        QTest::mouseRelease(host.card, Qt::MouseButton(button), {}, releaseAt);
        QCOMPARE(clicked.size(), clicks);
        // The press must be over after any release, or the next one could complete a click it did
        // not start.
        QVERIFY(!host.card->isPressed());

        // A release with no press before it never emits.
        QTest::mouseRelease(host.card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(clicked.size(), clicks);
    }

    // Hidden until asked for, or shown with its page without being asked: either way the body
    // is built once, before the first frame, and shows with the card.
    void lazyCard_buildsItsBodyOnceWhenFirstShown_data()
    {
        QTest::addColumn<bool>("hiddenFirst");
        QTest::newRow("hidden until asked for") << true;
        QTest::newRow("shown with its page") << false;
    }

    void lazyCard_buildsItsBodyOnceWhenFirstShown()
    {
        QFETCH(bool, hiddenFirst);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *card = new LabelCard(&page);
        layout->addWidget(card);
        // An explicitly hidden child stays hidden when its parent is shown, so the page's show
        // does not build the body.
        if (hiddenFirst)
            card->hide();
        page.resize(300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(card->builds, hiddenFirst ? 0 : 1);
        QCOMPARE(card->isBodyBuilt(), !hiddenFirst);
        if (hiddenFirst) {
            card->show();
            QCOMPARE(card->builds, 1);
            // Laid out with the card's first show, not a turn of the loop later.
            QVERIFY(card->label->width() > 0);
        }
        QVERIFY(card->label->isVisible());
        // Showing the card a second time must reuse the body; another build would add a second
        // label.
        card->hide();
        card->show();
        QCOMPARE(card->builds, 1);
    }
};

CADREL_TEST_MAIN(TestCard)
#include "tst_card.moc"
