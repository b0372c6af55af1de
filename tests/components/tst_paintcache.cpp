#include "testmain.h"
#include "kitprobe.h"

#include "cadrelui/components/cachedscrollbar.h"
#include "cadrelui/components/card.h"
#include "cadrelui/components/coverageblend.h"
#include "cadrelui/components/fadedbutton.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/paintcache.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/shadow.h"
#include "cadrelui/components/shadowlayer.h"
#include "cadrelui/navbutton.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/titlebar.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEngine>
#include <QVBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <functional>

namespace {

// A widget rendered alone onto a transparent picture, as its own paint draws it.
QImage renderAlone(QWidget *widget, const QRegion &region = QRegion())
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), region, QWidget::RenderFlags());
    return image;
}

const cadrel::PaintCache *cacheOf(const QWidget *widget)
{
    return widget->findChild<cadrel::PaintCache *>(QString(), Qt::FindDirectChildrenOnly);
}

void hover(QWidget *widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widget, &enter);
}

// The index of the first pixel where two pictures differ, or -1.
int firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (lineA[x] != lineB[x])
                return y * a.width() + x;
        }
    }
    return -1;
}

// Where two pictures first differ and their pixels there; empty when they are the same.
QString difference(const QImage &a, const QImage &b)
{
    const int at = firstDifference(a, b);
    if (at < 0)
        return QString();
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    const int x = at % a.width();
    const int y = at / a.width();
    return QStringLiteral("differ at (%1, %2): %3 != %4")
        .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
}

#define COMPARE_PICTURES(actual, expected)                                                       \
    do {                                                                                         \
        const QString difference_ = difference((actual), (expected));                            \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));                                \
    } while (false)

// A device that records, for each image drawn on it, whether the painter's clip was one
// rectangle holding the whole draw: the raster engine blits straight only then.
class ClipRecorder : public QPaintDevice
{
public:
    struct Draws
    {
        int underOneRect = 0;
        int otherwise = 0;
    };

    QPaintEngine *paintEngine() const override { return &m_engine; }
    Draws draws() const { return m_engine.draws; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 400;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 96;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) {
                m_clip = state.isClipEnabled() && state.clipOperation() != Qt::NoClip
                    ? state.clipRegion()
                    : QRegion();
            }
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &rect, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
        {
            if (m_clip.rectCount() == 1 && m_clip.boundingRect().contains(rect.toAlignedRect()))
                ++draws.underOneRect;
            else
                ++draws.otherwise;
        }
        Draws draws;

    private:
        QRegion m_clip;
    };
    mutable Engine m_engine;
};

using Make = std::function<QWidget *(QWidget *parent)>;
using Change = std::function<void(QWidget *widget)>;

// A window whose background changes across it, so that what shows through a see-through
// widget counts.
class Striped : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(30, 90, 200));
        gradient.setColorAt(1, QColor(240, 200, 40));
        p.fillRect(rect(), gradient);
    }
};

// A card with contents of every kind the kit puts in one: a monogram, a pill and labels.
struct ContentCard
{
    Striped window;
    cadrel::Card *card;
    QLabel *title;
    cadrel::Pill *pill;

    explicit ContentCard(int elevation)
        : card(new cadrel::Card(&window, elevation))
    {
        window.resize(420, 300);
        card->setGeometry(40, 30, 320, 220);
        auto *top = new QHBoxLayout;
        top->addWidget(new cadrel::Monogram(QStringLiteral("RA"), cadrel::Monogram::Neutral, 52, card));
        top->addStretch();
        pill = new cadrel::Pill(card, cadrel::Pill::Status);
        pill->setDotVisible(false);
        pill->setText(QStringLiteral("Coming soon"));
        top->addWidget(pill, 0, Qt::AlignTop);
        card->bodyLayout()->addLayout(top);
        card->bodyLayout()->addStretch();
        title = new QLabel(QStringLiteral("RC Airplane"), card);
        card->bodyLayout()->addWidget(title);
        card->bodyLayout()->addWidget(new QLabel(QStringLiteral("Fixed-wing support is on the way."), card));
    }
};

using CardChange = std::function<void(ContentCard &)>;

} // namespace

class TestPaintCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // A card's face is a small model stretched to the card: at every size, in both looks, it
    // is the rounded rectangle painted whole, pixel for pixel, and so is any part of it.
    void cardFace_equalsTheFacePaintedWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("lit");
        QTest::newRow("smaller than the model") << QSize(30, 26) << false;
        QTest::newRow("the model's size") << QSize(41, 41) << false;
        QTest::newRow("one line wider") << QSize(42, 41) << true;
        QTest::newRow("narrow and tall") << QSize(36, 300) << false;
        QTest::newRow("a card") << QSize(517, 333) << false;
        QTest::newRow("a hovered card") << QSize(517, 333) << true;
    }

    void cardFace_equalsTheFacePaintedWhole()
    {
        QFETCH(QSize, size);
        QFETCH(bool, lit);
        cadrel::Card card(nullptr, cadrel::Card::Flat);
        card.setClickable(true);
        card.resize(size);
        if (lit)
            hover(&card);

        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(lit ? cadrel::Tokens::lineHover : cadrel::Tokens::line, 1));
            p.setBrush(cadrel::Tokens::surface);
            p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        }
        COMPARE_PICTURES(renderAlone(&card), whole);

        // A corner and a thin band across the card, as the backdrop's steps ask for.
        const QRegion part = QRegion(0, 0, 12, 12) + QRegion(0, size.height() / 2, size.width(), 5);
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            p.setClipRegion(part);
            p.drawImage(0, 0, whole);
        }
        COMPARE_PICTURES(renderAlone(&card, part), expected);
    }

    // Each widget that keeps its face: a repaint with nothing changed blends the picture it
    // has; a change of what it shows paints a new one, which equals the face of a twin made
    // in that state.
    void face_isKeptUntilItsLookChanges_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<Change>("change");

        const Make card = [](QWidget *parent) {
            auto *c = new cadrel::Card(parent);
            c->setClickable(true);
            c->setGeometry(20, 20, 240, 140);
            return c;
        };
        QTest::newRow("card hovered") << card << Change(hover);

        const Make nav = [](QWidget *parent) {
            auto *b = new cadrel::NavButton(QStringLiteral("Dashboard"), parent);
            b->setGeometry(10, 10, 200, 40);
            return b;
        };
        QTest::newRow("nav button hovered") << nav << Change(hover);
        QTest::newRow("nav button active") << nav << Change([](QWidget *w) {
            static_cast<cadrel::NavButton *>(w)->setActive(true);
        });
        QTest::newRow("nav button collapsed") << nav << Change([](QWidget *w) {
            static_cast<cadrel::NavButton *>(w)->setCollapsed(true);
        });
        QTest::newRow("nav button renamed") << nav << Change([](QWidget *w) {
            static_cast<cadrel::NavButton *>(w)->setText(QStringLiteral("Race control"));
        });

        const Make header = [](QWidget *parent) {
            auto *p = new cadrel::Pill(parent, cadrel::Pill::Header);
            p->setLabelValue(QStringLiteral("Profile"), QStringLiteral("Default"));
            p->setClickable(true);
            p->setGeometry(10, 10, 180, 34);
            return p;
        };
        QTest::newRow("header pill value") << header << Change([](QWidget *w) {
            static_cast<cadrel::Pill *>(w)->setLabelValue(QStringLiteral("Profile"), QStringLiteral("Drift"));
        });
        QTest::newRow("header pill hovered") << header << Change(hover);

        const Make status = [](QWidget *parent) {
            auto *p = new cadrel::Pill(parent, cadrel::Pill::Status);
            p->setText(QStringLiteral("Offline"));
            p->setGeometry(10, 10, 120, 28);
            return p;
        };
        QTest::newRow("status pill tone") << status << Change([](QWidget *w) {
            static_cast<cadrel::Pill *>(w)->setTone(2);
        });
        QTest::newRow("status pill text") << status << Change([](QWidget *w) {
            static_cast<cadrel::Pill *>(w)->setText(QStringLiteral("Connected"));
        });

        const Make titleBar = [](QWidget *parent) {
            auto *bar = new cadrel::TitleBar(parent->window(), parent);
            bar->setGeometry(0, 0, parent->width(), 38);
            return bar;
        };
        QTest::newRow("title bar retitled") << titleBar << Change([](QWidget *w) {
            w->window()->setWindowTitle(QStringLiteral("Cadrel - Drift"));
            QCoreApplication::processEvents();
        });

        const Make faded = [](QWidget *parent) {
            auto *b = new cadrel::FadedButton(QStringLiteral("Connect"), parent);
            b->setOpacity(0.5);
            b->setGeometry(10, 10, 104, 36);
            return b;
        };
        QTest::newRow("faded button primary") << faded << Change([](QWidget *w) {
            cadrel::setStyleProperty(w, "primary", true);
        });
        QTest::newRow("faded button renamed") << faded << Change([](QWidget *w) {
            static_cast<QPushButton *>(w)->setText(QStringLiteral("Connecting"));
        });
        QTest::newRow("faded button disabled") << faded << Change([](QWidget *w) { w->setEnabled(false); });
    }

    void face_isKeptUntilItsLookChanges()
    {
        QFETCH(Make, make);
        QFETCH(Change, change);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Cadrel"));
        window.resize(400, 220);
        QWidget *widget = make(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const cadrel::PaintCache *cache = cacheOf(widget);
        QVERIFY(cache);

        const QImage before = renderAlone(widget);
        const int made = cache->picturesMade();
        QVERIFY(made > 0);
        widget->repaint();
        COMPARE_PICTURES(renderAlone(widget), before);
        QCOMPARE(cache->picturesMade(), made);

        change(widget);
        const QImage after = renderAlone(widget);
        QCOMPARE(cache->picturesMade(), made + 1);
        QVERIFY(firstDifference(after, before) >= 0);

        QWidget twinWindow;
        twinWindow.setWindowTitle(QStringLiteral("Cadrel"));
        twinWindow.resize(window.size());
        QWidget *twin = make(&twinWindow);
        twinWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&twinWindow));
        change(twin);
        COMPARE_PICTURES(after, renderAlone(twin));
    }

    // The scroll bar over the backdrop keeps its face at rest: a repaint with nothing changed
    // blends it, a new position paints one new picture; in a drag it paints as the plain one.
    // At each step it equals a plain scroll bar in the same state, under the theme's sheet.
    void scrollBar_keepsItsFaceAtRestAndLooksAsThePlainOne()
    {
        QWidget window;
        window.resize(120, 420);
        auto *cached = new cadrel::CachedScrollBar(Qt::Vertical, &window);
        auto *plain = new QScrollBar(Qt::Vertical, &window);
        for (QScrollBar *bar : {static_cast<QScrollBar *>(cached), plain}) {
            bar->setRange(0, 900);
            bar->setPageStep(400);
            bar->setValue(100);
            bar->resize(10, 400);
        }
        cached->move(10, 10);
        plain->move(60, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        COMPARE_PICTURES(renderAlone(cached), renderAlone(plain));
        const int made = cached->picturesMade();
        QVERIFY(made > 0);
        // A thin band across it, as the backdrop's curves ask for.
        const QRegion band = QRegion(0, 180, 10, 6) + QRegion(0, 300, 10, 4);
        COMPARE_PICTURES(renderAlone(cached, band), renderAlone(plain, band));
        cached->repaint();
        QCOMPARE(cached->picturesMade(), made);

        for (QScrollBar *bar : {static_cast<QScrollBar *>(cached), plain})
            bar->setValue(700);
        COMPARE_PICTURES(renderAlone(cached), renderAlone(plain));
        QCOMPARE(cached->picturesMade(), made + 1);

        for (QScrollBar *bar : {static_cast<QScrollBar *>(cached), plain}) {
            bar->setSliderDown(true);
            bar->setSliderPosition(300);
        }
        COMPARE_PICTURES(renderAlone(cached), renderAlone(plain));
        QCOMPARE(cached->picturesMade(), made + 1);
        for (QScrollBar *bar : {static_cast<QScrollBar *>(cached), plain})
            bar->setSliderDown(false);
        COMPARE_PICTURES(renderAlone(cached), renderAlone(plain));
        QCOMPARE(cached->picturesMade(), made + 2);

        // A new look (the theme's sheet changing) paints anew, as the plain one.
        for (QScrollBar *bar : {static_cast<QScrollBar *>(cached), plain})
            bar->setStyleSheet(QStringLiteral("QScrollBar::handle:vertical { background: #C81F24; }"));
        COMPARE_PICTURES(renderAlone(cached), renderAlone(plain));
        QCOMPARE(cached->picturesMade(), made + 3);
    }

    // A face drawn under many thin rectangles (the curves' band) is the picture clipped to
    // them, and the painter's own clip is what it was before.
    void draw_underManyRectanglesIsThePictureClipped_data()
    {
        QTest::addColumn<int>("rects");
        QTest::newRow("a few") << 5;
        QTest::newRow("more than are drawn one by one") << 80;
    }

    void draw_underManyRectanglesIsThePictureClipped()
    {
        QFETCH(int, rects);
        QWidget owner;
        owner.resize(300, 300);
        cadrel::PaintCache cache(&owner);
        QImage reference(300, 300, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        const auto paint = [](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(40, 120, 220, 170));
            p.setPen(QPen(QColor(250, 250, 250, 90), 3));
            p.drawEllipse(QRectF(8, 8, 284, 284));
        };
        cache.picture(QSize(300, 300), QStringLiteral("ellipse"), paint);
        {
            QPainter p(&reference);
            paint(p);
        }
        // A staircase of short boxes, as the band along a climbing curve.
        QRegion band;
        for (int k = 0; k < rects; ++k)
            band += QRect(k * 300 / rects, 260 - k * 240 / rects, 300 / rects + 9, 7);

        bool clipKept = true;
        const auto onSurface = [&](bool clippedBefore) {
            QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(12, 16, 22));
            QPainter p(&image);
            if (clippedBefore)
                p.setClipRect(QRect(0, 0, 200, 320));
            cache.draw(p, band);
            clipKept = clipKept && p.hasClipping() == clippedBefore;
            // A draw after it is under the caller's clip alone.
            p.fillRect(QRect(0, 310, 320, 10), Qt::red);
            return image;
        };
        const auto expected = [&](bool clippedBefore) {
            QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(12, 16, 22));
            QPainter p(&image);
            p.setClipRegion(clippedBefore ? band & QRect(0, 0, 200, 320) : band);
            p.drawImage(0, 0, reference);
            p.setClipRect(clippedBefore ? QRect(0, 0, 200, 320) : QRect(0, 0, 320, 320));
            p.fillRect(QRect(0, 310, 320, 10), Qt::red);
            return image;
        };
        COMPARE_PICTURES(onSurface(false), expected(false));
        COMPARE_PICTURES(onSurface(true), expected(true));
        QVERIFY(clipKept);
    }

    // Each draw of a kept face under the backdrop's band, straight or in nine slices, goes
    // under one rectangle of it.
    void draw_eachUnderOneRectangle()
    {
        QWidget owner;
        owner.resize(300, 300);
        cadrel::PaintCache cache(&owner);
        cache.picture(QSize(60, 60), QStringLiteral("face"), [](QPainter &p) {
            p.fillRect(QRect(0, 0, 60, 60), QColor(30, 40, 50, 200));
        });
        QRegion band;
        for (int k = 0; k < 20; ++k)
            band += QRect(k * 15, 200 - k * 9, 24, 7);

        ClipRecorder straight;
        {
            QPainter p(&straight);
            cache.draw(p, band, QPoint(100, 100));
        }
        QVERIFY(straight.draws().underOneRect > 0);
        QCOMPARE(straight.draws().otherwise, 0);

        ClipRecorder sliced;
        {
            QPainter p(&sliced);
            cache.drawNineSlice(p, band, QRect(20, 20, 260, 240), 20);
        }
        QVERIFY(sliced.draws().underOneRect > 0);
        QCOMPARE(sliced.draws().otherwise, 0);
    }

    // A line's coverage laid over an opaque picture gives what QPainter's source-over gives,
    // within a rounding, wherever the picture stands; the pixels it does not reach stay.
    void coverageBlend_paintsAsSourceOver_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("inside") << QPoint(10, 8);
        QTest::newRow("over the top-left corner") << QPoint(-7, -5);
        QTest::newRow("over the bottom-right corner") << QPoint(40, 30);
        QTest::newRow("wholly outside") << QPoint(80, 0);
    }
    void coverageBlend_paintsAsSourceOver()
    {
        QFETCH(QPoint, at);
        QImage under(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < under.height(); ++y) {
            for (int x = 0; x < under.width(); ++x)
                under.setPixel(x, y, qRgb(4 * x, 5 * y, 255 - 3 * x));
        }
        // Every coverage level somewhere, with long clear runs between, as a dash has.
        QImage coverage(37, 29, QImage::Format_Indexed8);
        QList<QRgb> table(256);
        for (int a = 0; a < 256; ++a)
            table[a] = qRgba(159, 196, 227, a);
        coverage.setColorTable(table);
        coverage.fill(0);
        for (int y = 0; y < coverage.height(); ++y) {
            for (int x = (y * 7) % 19; x < coverage.width(); x += 19)
                coverage.scanLine(y)[x] = uchar((x * 31 + y * 17) % 256);
            coverage.scanLine(y)[coverage.width() - 1] = 255;
        }

        QImage expected = under.copy();
        {
            QPainter painter(&expected);
            painter.drawImage(at, coverage);
        }
        QImage blended = under.copy();
        cadrel::blendCoverage(blended, at, coverage, qRgb(159, 196, 227));

        int worst = 0;
        const QRect reached = QRect(at, coverage.size()) & under.rect();
        for (int y = 0; y < under.height(); ++y) {
            for (int x = 0; x < under.width(); ++x) {
                const QRgb a = blended.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                if (!reached.contains(x, y))
                    QCOMPARE(a, under.pixel(x, y));
                worst = std::max({worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                  qAbs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        if (!reached.isEmpty())
            QVERIFY(blended != under);
    }

    // A faded button looks as an opacity effect draws it; not faded, as any button.
    void fadedButton_looksAsThroughAnOpacityEffect()
    {
        const QString sheet = QStringLiteral("QPushButton { background: #2a6df4; color: white; "
                                             "border: 1px solid #1b4fbf; border-radius: 10px; }");
        QWidget window;
        window.resize(300, 100);
        auto *faded = new cadrel::FadedButton(QStringLiteral("Connect"), &window);
        auto *plain = new QPushButton(QStringLiteral("Connect"), &window);
        for (QPushButton *b : {static_cast<QPushButton *>(faded), plain}) {
            b->setStyleSheet(sheet);
            b->resize(104, 36);
        }
        faded->move(10, 10);
        plain->move(150, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto onSurface = [](QWidget *w) {
            QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(cadrel::Tokens::bg);
            w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        COMPARE_PICTURES(onSurface(faded), onSurface(plain));

        // What an opacity effect draws: the button painted whole, then blended at half.
        faded->setOpacity(0.5);
        QImage expected(plain->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(cadrel::Tokens::bg);
        {
            QPainter p(&expected);
            p.setOpacity(0.5);
            p.drawImage(0, 0, renderAlone(plain));
        }
        COMPARE_PICTURES(onSurface(faded), expected);
        QCOMPARE(faded->picturesMade(), 1);
    }

    // A dimmed card draws as an opacity effect at 60 % draws the card and everything in it,
    // over whatever lies behind; a repaint asked from under it blends the kept picture, and
    // any change to what the card shows paints one new picture, the same as the effect's.
    void dimmedCard_looksAsThroughAnOpacityEffect_data()
    {
        QTest::addColumn<CardChange>("change");
        QTest::addColumn<bool>("paintsAnew");

        QTest::newRow("repaint from under it") << CardChange([](ContentCard &c) {
            c.window.repaint(QRect(0, 100, 420, 60));
        }) << false;
        QTest::newRow("title text") << CardChange([](ContentCard &c) {
            c.title->setText(QStringLiteral("RC Glider and Airplane"));
        }) << true;
        QTest::newRow("pill text") << CardChange([](ContentCard &c) {
            c.pill->setText(QStringLiteral("Soon"));
        }) << true;
        QTest::newRow("content hidden") << CardChange([](ContentCard &c) { c.pill->hide(); }) << true;
        QTest::newRow("content added") << CardChange([](ContentCard &c) {
            c.card->bodyLayout()->addWidget(new QLabel(QStringLiteral("Later"), c.card));
        }) << true;
        QTest::newRow("clickable card hovered") << CardChange([](ContentCard &c) {
            c.card->setClickable(true);
            hover(c.card);
        }) << true;
        QTest::newRow("card resized") << CardChange([](ContentCard &c) { c.card->resize(300, 230); }) << true;
        QTest::newRow("content palette") << CardChange([](ContentCard &c) {
            QPalette palette = c.title->palette();
            palette.setColor(QPalette::WindowText, Qt::red);
            c.title->setPalette(palette);
        }) << true;
    }

    void dimmedCard_looksAsThroughAnOpacityEffect()
    {
        QFETCH(CardChange, change);
        QFETCH(bool, paintsAnew);

        ContentCard dimmed(cadrel::Card::Normal);
        dimmed.card->setDimmed(true);
        // The twin casts no shadow, as a dimmed card does not, and is faded by an effect.
        ContentCard twin(cadrel::Card::Flat);
        auto *effect = new QGraphicsOpacityEffect(twin.card);
        effect->setOpacity(cadrel::Card::DimmedOpacity);
        twin.card->setGraphicsEffect(effect);
        for (QWidget *w : {&dimmed.window, &twin.window}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        QVERIFY(!dimmed.card->graphicsEffect());
        COMPARE_PICTURES(kitprobe::render(&dimmed.window), kitprobe::render(&twin.window));
        const int made = dimmed.card->dimmedPicturesMade();
        QCOMPARE(made, 1);

        change(dimmed);
        change(twin);
        QCoreApplication::processEvents();
        dimmed.window.repaint();
        COMPARE_PICTURES(kitprobe::render(&dimmed.window), kitprobe::render(&twin.window));
        QCOMPARE(dimmed.card->dimmedPicturesMade(), paintsAnew ? made + 1 : made);

        // Undimmed, it is a card as any other again.
        ContentCard plain(cadrel::Card::Normal);
        change(plain);
        plain.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain.window));
        dimmed.card->setDimmed(false);
        QCoreApplication::processEvents();
        COMPARE_PICTURES(kitprobe::render(&dimmed.window), kitprobe::render(&plain.window));
    }

    // The shadows are kept as pictures of the strips around each card: a step of the backdrop
    // blends them again, a card that moves or lifts paints its own anew, and what shows
    // around the cards is what drawing the shadows whole gives.
    void shadowLayer_keepsEachCardsShadowUntilItMoves()
    {
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, cadrel::Tokens::bg);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(500, 400);
        auto *first = new cadrel::Card(&window, cadrel::Card::Normal);
        first->setGeometry(40, 40, 200, 120);
        auto *second = new cadrel::Card(&window, cadrel::Card::Raised);
        second->setClickable(true);
        second->setGeometry(60, 200, 300, 140);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        cadrel::ShadowLayer *layer = cadrel::ShadowLayer::ensure(&window);
        QCoreApplication::processEvents();
        layer->repaint();
        const int made = layer->picturesMade();
        QVERIFY(made > 0);

        // A band across the window, as the backdrop's dashes ask, repaints from the pictures.
        layer->repaint(QRect(0, 150, 500, 60));
        layer->repaint(QRect(0, 150, 500, 60));
        QCOMPARE(layer->picturesMade(), made);

        const auto expected = [&] {
            QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            const struct { cadrel::Card *card; qreal alpha, dy, blur, spread; } recipes[] = {
                {first, 0.04, 1, 2, 0}, {first, 0.10, 8, 22, -16},
                {second, 0.04, 1, 2, 0},
                {second, second->isHovered() ? 0.28 : 0.18, second->isHovered() ? 22.0 : 12.0,
                 second->isHovered() ? 40.0 : 32.0, second->isHovered() ? -20.0 : -18.0}};
            for (const auto &r : recipes) {
                QColor color = cadrel::Tokens::shadow;
                color.setAlphaF(float(r.alpha));
                cadrel::drawShadow(&p, QRectF(r.card->geometry()), 18, r.dy, r.blur, r.spread, color);
            }
            p.end();
            return image;
        };
        // Around the cards and through their rounded corners and border, where the shadows
        // show; what the rest of a card's body covers does not matter.
        const auto outsideCards = [&](const QImage &image) {
            QImage out = image;
            QPainter p(&out);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const cadrel::Card *card : {first, second}) {
                const int inset = cadrel::Card::CornerRadius + 2;
                p.fillRect(card->geometry().adjusted(2, inset, -2, -inset), Qt::transparent);
                p.fillRect(card->geometry().adjusted(inset, 2, -inset, -2), Qt::transparent);
            }
            return out;
        };
        COMPARE_PICTURES(outsideCards(renderAlone(layer)), outsideCards(expected()));

        // The second card lifts under the pointer and the first moves: both paint anew.
        hover(second);
        first->move(120, 30);
        QCoreApplication::processEvents();
        const QImage moved = renderAlone(layer);
        QVERIFY(layer->picturesMade() > made);
        COMPARE_PICTURES(outsideCards(moved), outsideCards(expected()));
    }
};

CADREL_TEST_MAIN(TestPaintCache)
#include "tst_paintcache.moc"
