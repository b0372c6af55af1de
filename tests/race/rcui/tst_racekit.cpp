/*
 * Checks the race screen's small widgets and style helpers by their visible result: style sheet
 * text, size hints, label formats and pixels of an offscreen render. The expected colours come
 * either from literals or from the palette, whose table the first test ties to the theme. The
 * theme is installed once before the tests and each one builds its own widgets, so the tests don't
 * depend on each other's order. Most geometry is worked out from font metrics at run time, so
 * expectations follow the installed fonts.
 */
#include "testmain.h"
#include "testtheme.h"
#include "tests/components/kitprobe.h"

#include "race/rcui/bar.h"
#include "race/rcui/factories.h"
#include "race/rcui/lights.h"
#include "race/rcui/palette.h"
#include "race/rcui/pill.h"
#include "race/rcui/racefont.h"
#include "race/rcui/segbar.h"
#include "race/rcui/statusline.h"
#include "race/rcui/stylesheets.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

// Built twice: once in the light theme and once, with CADREL_DARK_THEME, in the dark one; the theme
// is fixed for the process, so each executable checks one table.
constexpr bool Dark = cadreltest::TestThemeIsDark;

namespace {

// Light or dark literal, written out so a wrong palette entry shows.
QString hex(const char *light, const char *dark)
{
    // The choice is made by the compile-time flag, not by asking the theme, so an expectation
    // can't follow a theme that was set up wrongly.
    return QString::fromLatin1(Dark ? dark : light);
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per row
// and reads its columns with QFETCH. Column names in the two must match exactly.
class TestRaceKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The theme must be in place before a widget or font is made. The comparison after it
        // stops the run early if the installed theme isn't the one this executable was built for,
        // since hex() would then give the wrong half of each pair.
        cadreltest::installTestTheme();
        QCOMPARE(cadrel::isDark(), Dark);
    }

    // Qt Test calls this before each test function and each data row, so the warning check is
    // armed anew every time.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void palette_isTheThemesTable()
    {
        // The expected value is a literal, so an edited table entry fails here even though code
        // and table still agree with each other.
        QCOMPARE(cadrel::race::palette().ink, QColor(hex("#111316", "#F5F6F7")));
        QCOMPARE(cadrel::race::palette().onInk, QColor(hex("#F3F4F6", "#0D0E10")));
        // Red has no light and dark pair: both tables must hold the same value.
        QCOMPARE(cadrel::race::palette().red, QColor(0xE1, 0x10, 0x10));
        // Addresses are compared, not contents: palette() has to return a reference to the table
        // itself, and a copy with equal colours would fail.
        QCOMPARE(&cadrel::race::palette(), Dark ? &cadrel::race::darkPalette : &cadrel::race::lightPalette);
    }

    // One row per button kind, with the pieces of its style sheet. innerHeight is what remains of
    // the 48 px button after its borders: with a 1.5 px border above and below, 48 - 2 * 1.5 = 45,
    // and without a border the full 48.
    void styleButton_sheetPerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("disabledBackground");
        QTest::addColumn<QString>("disabledBorder");
        QTest::addColumn<int>("innerHeight");
        const QString none = QStringLiteral("none");
        const QString clear = QStringLiteral("transparent");
        // This one grey serves as the disabled background of the filled kinds and as the normal
        // background of stopOutline.
        const QString fill = hex("#e9ebee", "#1f2226");
        QTest::newRow("ink") << "ink" << hex("#f3f4f6", "#0d0e10") << hex("#111316", "#f5f6f7") << none << fill
                             << none << 48;
        QTest::newRow("outline") << "outline" << hex("#111316", "#f5f6f7") << clear
                                 << "1.5px solid " + hex("#8a9099", "#5a606a") << clear
                                 << "1.5px solid " + hex("#d5d9de", "#2e3238") << 45;
        QTest::newRow("stopOutline") << "stopOutline" << hex("#c40d0d", "#ff6b6b") << fill
                                     << QStringLiteral("1.5px solid #e11010") << fill
                                     << "1.5px solid " + hex("#d5d9de", "#2e3238") << 45;
        QTest::newRow("stop") << "stop" << QStringLiteral("#FFFFFF") << QStringLiteral("#e11010") << none << fill
                              << none << 48;
        QTest::newRow("amber") << "amber" << hex("#f3f4f6", "#0d0e10") << hex("#8a5a00", "#ffb627") << none << fill
                               << none << 48;
        QTest::newRow("plain") << "plain" << hex("#111316", "#f5f6f7") << clear << none << clear << none << 48;
        // An unknown kind doesn't fail; it gets the same sheet as "plain". "Ink" with a capital is
        // such a kind.
        QTest::newRow("kind is case-sensitive") << "Ink" << hex("#111316", "#f5f6f7") << clear << none << clear
                                                << none << 48;
    }

    void styleButton_sheetPerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, background);
        QFETCH(QString, border);
        QFETCH(QString, disabledBackground);
        QFETCH(QString, disabledBorder);
        QFETCH(int, innerHeight);
        // The race page keeps its own colours; without this the dark theme remaps "#FFFFFF".
        QWidget host;
        host.setProperty("cadrelKeepColors", true);
        QPushButton *button = cadrel::race::button(QStringLiteral("Go"), kind, 48, 15, &host, 12);
        // The six strings fill %1 to %6 in one call, so text inside a value is never taken for a
        // marker. The number then fills both places of %7, giving for an outline button
        // "min-height: 45px; max-height: 45px".
        const QString expected =
            QStringLiteral("QPushButton { font-size: 15px; font-weight: 600; color: %1; background: %2; border: %3; "
                           "border-radius: 12px; padding: 0 14px; min-height: %7px; max-height: %7px; }"
                           "QPushButton:disabled { color: %4; background: %5; border: %6; }")
                .arg(text, background, border, hex("#5a626c", "#a7adb5"), disabledBackground, disabledBorder)
                .arg(innerHeight);
        // The whole string is compared, so spacing, property order and letter case in the sheet
        // count too.
        QCOMPARE(button->styleSheet(), expected);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        // The outer height stays 48 for every kind; only the content height in the sheet gives way
        // to the border.
        QCOMPARE(button->height(), 48);
    }

    // Style sheet heights exclude the border, so heightCss takes it off twice: 48 - 2 * 1.5 = 45.
    // A 2 px widget would come to 2 - 3 = -1 and is held at 0. A widget without a fixed height
    // gets only a zero minimum and no maximum, so it can still grow.
    void heightCss_pinsTheContentHeight()
    {
        QWidget tall;
        tall.setFixedHeight(48);
        QCOMPARE(cadrel::race::heightCss(&tall, 1.5), QStringLiteral("min-height: 45px; max-height: 45px;"));
        QWidget thin;
        thin.setFixedHeight(2);
        QCOMPARE(cadrel::race::heightCss(&thin, 1.5), QStringLiteral("min-height: 0px; max-height: 0px;"));
        QWidget free;
        QCOMPARE(cadrel::race::heightCss(&free, 1.5), QStringLiteral("min-height: 0;"));
    }

    void raceFont_isTheEmbeddedFace()
    {
        // A missing embedded font would show up here as another family name.
        QCOMPARE(cadrel::race::raceFont(20, 700).family(), QStringLiteral("Barlow Condensed"));
        // The last argument decides whether the family is written at all; with false the sheet
        // leaves the font family alone.
        QCOMPARE(cadrel::race::fontCss(26, 700, true),
                 QStringLiteral("font-size: 26px; font-weight: 700; font-family: \"Barlow Condensed\";"));
        QCOMPARE(cadrel::race::fontCss(16, 600, false), QStringLiteral("font-size: 16px; font-weight: 600;"));
    }

    // Names are entered by people, so markup in them must appear as typed. Each helper is checked
    // separately because QLabel's default is to detect rich text by itself.
    void labels_arePlainText()
    {
        QWidget host;
        const QString name = QStringLiteral("<b>Bob</b>");
        QCOMPARE(cadrel::race::label(name, 20, Qt::red, &host)->textFormat(), Qt::PlainText);
        QCOMPARE(cadrel::race::plainLabel(name, 14, 400, Qt::red, &host)->textFormat(), Qt::PlainText);
        QLabel *caption = cadrel::race::caption(QStringLiteral("<i>lap</i>"), &host);
        QCOMPARE(caption->textFormat(), Qt::PlainText);
        // The caption is upper-cased as a whole. The tags change along with the word, which is
        // harmless only because the label is plain text.
        QCOMPARE(caption->text(), QStringLiteral("<I>LAP</I>"));
        QLabel *text = nullptr;
        cadrel::race::labelledRow(3, name, &host, &text);
        // labelledRow hands its text label back through the pointer argument. The check comes
        // before the first use, so a row that leaves it null fails here instead of crashing.
        QVERIFY(text);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), name);
    }

    // The bar is 200 px wide, so 0.002 gives 0.4 px and nothing is drawn. 0.01 gives 2 px, raised
    // to the 8 px minimum, which fills columns 0 to 7. 1.7 counts as 1 and fills up to column 199.
    void bar_fillAtTheExtremes_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("filledTo");  // last filled x on the track's centre row, -1 for none
        QTest::newRow("0.002 is below half a pixel") << 0.002 << -1;
        QTest::newRow("0.01 gets the 8 px minimum") << 0.01 << 7;
        QTest::newRow("1.7 is clamped to the full width") << 1.7 << 199;
    }

    void bar_fillAtTheExtremes()
    {
        QFETCH(double, value);
        QFETCH(int, filledTo);
        const QColor blue(0, 0, 255);
        cadrel::race::Bar bar(blue, nullptr);
        bar.resize(200, 16);
        bar.setValue(value);
        const QImage image = kitprobe::render(&bar);
        const QColor track = cadrel::race::palette().line;
        // Away from the rounded ends the centre row is either fill or track.
        for (int x : {4, 6, 100, 195}) {
            // With filledTo 7, columns 4 and 6 must be blue and 100 and 195 track; with -1 all
            // four are track, and with 199 all four are blue.
            const QColor expected = x <= filledTo ? blue : track;
            KIT_COMPARE_COLOR(image.pixelColor(x, 8), expected, 2);
        }
        // Column 12 lies just past the 8 px minimum and shows that the small fill is no longer
        // than that.
        if (filledTo == 7)
            KIT_COMPARE_COLOR(image.pixelColor(12, 8), track, 2);
    }

    // The marker is 5 px wide, so its left edge travels from 0 to 200 - 5 = 195. The value -1 to 1
    // maps onto that: 0 gives 97.5, expected at column 97, and 5 is held at 1.
    void bar_centredMarker_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("markerX");
        QTest::newRow("-1 at the left") << -1.0 << 0;
        QTest::newRow("1 at the right") << 1.0 << 195;
        QTest::newRow("5 clamped to the right") << 5.0 << 195;
        QTest::newRow("0 in the middle") << 0.0 << 97;
    }

    void bar_centredMarker()
    {
        QFETCH(double, value);
        QFETCH(int, markerX);
        cadrel::race::Bar bar(Qt::blue, nullptr, true);
        bar.resize(200, 16);
        bar.setValue(value);
        const QImage image = kitprobe::render(&bar);
        const QColor ink = cadrel::race::palette().ink;
        // Row 1 lies above the track: only the marker paints there.
        for (int x = 0; x < 200; ++x) {
            // The marker's edge columns may be blended, so they and their neighbours are left out.
            // For markerX 97 the columns 98 to 100 must be ink, those below 96 or above 102 must
            // not, and 96, 97, 101 and 102 aren't judged.
            const bool inMarker = x >= markerX + 1 && x <= markerX + 3;
            const bool outside = x < markerX - 1 || x > markerX + 5;
            if (inMarker)
                KIT_COMPARE_COLOR(image.pixelColor(x, 8), ink, 2);
            else if (outside)
                QVERIFY2(!kitprobe::near(image.pixelColor(x, 1), ink, 40), qPrintable(QString::number(x)));
        }
    }

    void bar_setValueIgnoresRoundingNoise()
    {
        cadrel::race::Bar bar(Qt::blue, nullptr);
        bar.setValue(0.5);
        bar.setValue(0.5 + 1e-13);
        QCOMPARE(bar.value(), 0.5);
        // A step of 1e-9 is a real change and must be stored. QCOMPARE on doubles allows a
        // relative difference of about 1e-12, so it can still tell this value from 0.5.
        bar.setValue(0.5 + 1e-9);
        QCOMPARE(bar.value(), 0.5 + 1e-9);
        // value() returns what was set, even out of range. Limiting to the drawable range happens
        // when the bar paints.
        bar.setValue(-2.5);
        QCOMPARE(bar.value(), -2.5);
    }

    // A click reports its segment even if that segment is already selected, while setCurrent()
    // changes the selection without a signal. -1 clears the selection.
    void segBar_picksAgainAndUnchecksSilently()
    {
        cadrel::race::SegBar bar({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 40, nullptr);
        QCOMPARE(bar.objectName(), QStringLiteral("rcSeg"));
        QSignalSpy picked(&bar, &cadrel::race::SegBar::picked);
        for (QPushButton *b : bar.buttons())
            QVERIFY(!b->isChecked());
        bar.buttons().at(1)->click();
        bar.buttons().at(1)->click();
        // Both clicks on B count, so a listener can act on a repeated choice. The second signal
        // carries index 1.
        QCOMPARE(picked.count(), 2);
        QCOMPARE(picked.at(1).at(0).toInt(), 1);
        QVERIFY(bar.buttons().at(1)->isChecked());
        QCOMPARE(bar.current(), 1);
        bar.buttons().at(2)->click();
        QVERIFY(!bar.buttons().at(1)->isChecked());
        QVERIFY(bar.buttons().at(2)->isChecked());
        bar.setCurrent(-1);
        for (QPushButton *b : bar.buttons())
            QVERIFY(!b->isChecked());
        bar.setCurrent(0);
        QVERIFY(bar.buttons().at(0)->isChecked());
        // Two clicks on B and one on C make three; neither setCurrent() call added one.
        QCOMPARE(picked.count(), 3);
    }

    // The size hint is rebuilt from font metrics. A filled pill uses a 15 px name and an outlined
    // one a 14 px name.
    void pill_widthFromTheText()
    {
        cadrel::race::Pill plain(nullptr);
        plain.setContent(QStringLiteral("Track 1"), QString(), 0);
        const int text15 = QFontMetrics(cadrel::font(15, 600)).horizontalAdvance(QStringLiteral("Track 1"));
        QCOMPARE(plain.sizeHint(), QSize(text15 + 32, 40));

        cadrel::race::Pill outlined(nullptr, true);
        outlined.setContent(QStringLiteral("Track 1"), QStringLiteral("3 cars"), 2);
        outlined.setTrailingDot(true);
        const int text14 = QFontMetrics(cadrel::font(14, 600)).horizontalAdvance(QStringLiteral("Track 1"));
        const int sub = QFontMetrics(cadrel::font(13, 400)).horizontalAdvance(QStringLiteral("3 cars"));
        // Besides the two texts, 8 is the gap before the count and 16 the room for the trailing
        // dot. The 44 equals the 30 px before the name and 14 px after the text that the eliding
        // test below works with.
        QCOMPARE(outlined.sizeHint().width(), text14 + 44 + sub + 8 + 16);
    }

    // Squeezed by a full top bar, a pill keeps the name readable: the count goes first, then the
    // name elides visibly, with the whole of it in the tooltip.
    void pill_narrowerThanItsTextElides_data()
    {
        // less is taken off the size hint's width, and -1 stands for the minimum size hint. An
        // empty text column means the name must be elided, since where it is cut depends on the
        // font.
        QTest::addColumn<int>("less");         // pixels short of the size hint
        QTest::addColumn<QString>("text");     // what is drawn
        QTest::addColumn<bool>("sub");         // the count still drawn
        const QString name = QStringLiteral("Simulator bay north");
        QTest::newRow("room for all") << 0 << name << true;
        QTest::newRow("count shortened") << 20 << name << true;
        QTest::newRow("name elided") << 120 << QString() << false;
        QTest::newRow("at its minimum") << -1 << QString() << false;
    }
    void pill_narrowerThanItsTextElides()
    {
        QFETCH(int, less);
        QFETCH(QString, text);
        QFETCH(bool, sub);
        cadrel::race::Pill pill(nullptr);
        const QString name = QStringLiteral("Simulator bay north");
        const QString cars = QStringLiteral("12 cars");
        pill.setContent(name, cars, 1);
        pill.resize(less < 0 ? pill.minimumSizeHint() : pill.sizeHint() - QSize(less, 0));
        // A hidden widget receives its resize event only when it is shown, so this comes before
        // the tooltip is read.
        pill.show();
        const cadrel::race::Pill::Shown shown = pill.shownTexts(pill.width());
        if (text.isEmpty()) {
            // At least one letter must remain before the ellipsis. Dropping the ellipsis has to
            // leave a true beginning of the name.
            QVERIFY2(shown.text.endsWith(QStringLiteral("…")) && shown.text.size() > 1, qPrintable(shown.text));
            QVERIFY(name.startsWith(shown.text.chopped(1)));
        } else {
            QCOMPARE(shown.text, text);
        }
        QCOMPARE(!shown.subText.isEmpty(), sub);
        // In the 20 px row the count is still there but no longer whole, while the name is
        // untouched.
        if (sub && less > 0)
            QVERIFY(shown.subText != cars);
        // Whatever is drawn fits: dot, text, gap and count inside the pill.
        const int drawn = 30 + QFontMetrics(cadrel::font(15, 600)).horizontalAdvance(shown.text)
            + (shown.subText.isEmpty() ? 0 : 8 + QFontMetrics(cadrel::font(13, 400)).horizontalAdvance(shown.subText));
        QVERIFY2(drawn <= pill.width() - 14, qPrintable(QStringLiteral("%1 > %2").arg(drawn).arg(pill.width() - 14)));
        // The tooltip carries the full "Simulator bay north 12 cars" as soon as either part is
        // cut, and stays empty when all fits.
        QCOMPARE(pill.toolTip(), shown.cut ? name + QLatin1Char(' ') + cars : QString());
        QCOMPARE(shown.cut, less != 0);
    }

    void pill_selectedTextReadsOnItsBody_data()
    {
        QTest::addColumn<bool>("outlined");
        QTest::newRow("filled") << false;
        QTest::newRow("outlined") << true;
    }

    // On the page's background, as the race pills and the "History" pill sit.
    void pill_selectedTextReadsOnItsBody()
    {
        QFETCH(bool, outlined);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette colours = page.palette();
        colours.setColor(QPalette::Window, cadrel::race::palette().page);
        page.setPalette(colours);
        // The page owns the pill and deletes it.
        auto *pill = new cadrel::race::Pill(&page, outlined);
        pill->setContent(QStringLiteral("History"), QString(), 0);
        pill->setSelected(true);
        pill->resize(pill->sizeHint());
        page.resize(pill->size());
        const QImage image = kitprobe::render(&page);
        // Column 6 is left of the text, so it gives the pill's own body colour to measure against.
        const QColor body = image.pixelColor(6, image.height() / 2);
        // The strongest lightness difference, on a scale of 0 to 1, over the middle half of the
        // height. One well-drawn stroke is enough; text close to the body's lightness stays under
        // 0.5 everywhere.
        float contrast = 0;
        for (int x = 16; x < image.width() - 16; ++x) {
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                contrast = std::max(contrast, float(std::abs(image.pixelColor(x, y).lightnessF() - body.lightnessF())));
        }
        QVERIFY2(contrast > 0.5, qPrintable(QString::number(contrast)));
    }

    void statusLine_dotAndWidth_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("dot");
        QTest::newRow("13 px") << 13 << 8;
        QTest::newRow("14 px") << 14 << 10;
    }

    // The dot grows with the font, and the hint adds 12 px beside it and 8 px to the font height:
    // a 13 px line is advance + 8 + 12 wide and 21 high.
    void statusLine_dotAndWidth()
    {
        QFETCH(int, fontSize);
        QFETCH(int, dot);
        cadrel::race::StatusLine line(nullptr, fontSize);
        line.setStatus(QStringLiteral("On track"), 0);
        const int advance = QFontMetrics(cadrel::font(fontSize, 600)).horizontalAdvance(QStringLiteral("On track"));
        QCOMPARE(line.sizeHint(), QSize(advance + dot + 12, fontSize + 8));
        line.resize(line.sizeHint());
        const QImage image = kitprobe::render(&line);
        const QColor green = cadrel::race::palette().greenText;
        const int middle = line.height() / 2;
        KIT_COMPARE_COLOR(image.pixelColor(dot / 2, middle), green, 2);
        // Column 9 is inside the 10 px dot and in the gap after the 8 px one.
        QCOMPARE(kitprobe::near(image.pixelColor(9, middle), green, 60), dot == 10);
    }

    void statusLine_elidesALongText()
    {
        const QString longText = QStringLiteral("Stopped by the safety link while the car was far away");
        cadrel::race::StatusLine line(nullptr, 13);
        line.setStatus(longText, 1);
        line.resize(120, line.sizeHint().height());
        const QFont font = cadrel::font(13, 600);
        // The text may use the width less the 8 px dot and a 6 px gap: 120 - 14 = 106 px.
        const QString elided = QFontMetrics(font).elidedText(longText, Qt::ElideRight, 120 - 8 - 6);
        // Guards the comparison below: if the text fitted whole, both lines would match without
        // any eliding.
        QVERIFY(elided.endsWith(QChar(0x2026)));
        cadrel::race::StatusLine reference(nullptr, 13);
        reference.setStatus(elided, 1);
        reference.resize(120, line.height());
        // A line given the already shortened text at the same size must look identical, pixel for
        // pixel.
        QCOMPARE(kitprobe::render(&line), kitprobe::render(&reference));
    }

    void lights_threeLitFromTheLeft()
    {
        cadrel::race::Lights lights(nullptr, 20, 6);
        // Five 20 px lamps, four 6 px gaps and a 4 px margin on each side make 132 px across; the
        // height is 20 + 8 = 28.
        QCOMPARE(lights.size(), QSize(5 * 20 + 4 * 6 + 8, 28));
        lights.setLit(3);
        const QImage image = kitprobe::render(&lights);
        for (int i = 0; i < 5; ++i) {
            // Lamps repeat every 26 px, so the centres are 14, 40, 66, 92 and 118. With three lit,
            // 92 is the first unlit one.
            const int centre = 4 + i * 26 + 10;
            KIT_COMPARE_COLOR(image.pixelColor(centre, 14), i < 3 ? cadrel::race::palette().red : cadrel::race::palette().fill, 2);
        }
        // The unlit lamp's ring.
        KIT_COMPARE_COLOR(image.pixelColor(4 + 3 * 26 + 10, 4 + 1), cadrel::race::palette().line, 40);
    }

    // Covers a widget, a nested layout with its own widget, and a stretch, since all three kinds
    // of item must leave the outer layout.
    void clearLayout_emptiesNestedLayouts()
    {
        QWidget host;
        auto *outer = new QVBoxLayout(&host);
        QPointer<QLabel> top = new QLabel(&host);
        outer->addWidget(top);
        auto *inner = new QVBoxLayout;
        outer->addLayout(inner);
        QPointer<QLabel> nested = new QLabel(&host);
        inner->addWidget(nested);
        outer->addStretch();
        cadrel::race::clearLayout(outer);
        QCOMPARE(outer->count(), 0);
        QVERIFY(top && nested);  // widgets go once the event loop runs
        // Deferred deletions are delivered by hand because no event loop runs here; the QPointers
        // then turn null by themselves.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!top);
        QVERIFY(!nested);
    }
};

CADREL_TEST_MAIN(TestRaceKit)
#include "tst_racekit.moc"
