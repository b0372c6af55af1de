/*
 * Checks the light theme from the choice of variant down to the pixels that widgets paint.
 * initTestCase() installs the theme once on the application, and the later functions read that
 * shared state: the tokens, the palette, the fonts and the application's style sheet. Looks are
 * tested by grabbing a widget into an image and comparing single pixels, so the sizes given to the
 * widgets decide what is sampled. Functions that change the environment or the theme setting write
 * the values they need first, since both outlive a single function.
 */
#include "testmain.h"
#include "texttonecases.h"

#include "cadrelui/theme/cadrelstyle.h"
#include "cadrelui/theme/colorremap.h"
#include "cadrelui/theme/embeddedfont.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/tone.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProxyStyle>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QSettings>
#include <QStyle>

namespace {

// The colour the style painted in the middle of a widget without text.
QColor fillColor(QWidget *widget)
{
    // grab() renders the widget without showing it, and polishes it on the way, so the style sheet
    // rules for its current properties are applied by the first grab.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

struct ButtonLook
{
    QColor fill;
    QColor text;
};

// Paints the button with solid block glyphs so that its text colour can be read off a pixel:
// the centre is covered by the glyphs, the left edge inside the padding only by the fill.
ButtonLook buttonLook(QPushButton *button)
{
    // Three full blocks leave no gap at the centre, where ordinary letters could let the fill or a
    // blended edge through.
    button->setText(QString(3, QChar(0x2588)));
    // The fixed size keeps both samples in place: in a 160 by 40 image the fill is read at (8, 20)
    // and the text at (80, 20).
    button->resize(160, 40);
    const QImage image = button->grab().toImage();
    return {image.pixelColor(8, image.height() / 2),
            image.pixelColor(image.width() / 2, image.height() / 2)};
}

} // namespace

// The theme as the application installs it when no dark theme is asked for.
class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The variable wins over the stored setting, so a value inherited from the shell could
        // install the dark theme here. It has to go before the install, which picks the variant.
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void themeChoice_data()
    {
        QTest::addColumn<QVariant>("environment"); // null: not set at all
        QTest::addColumn<QVariant>("stored");      // null: key absent
        QTest::addColumn<bool>("dark");

        // A default-constructed variant is null, which the test turns into removing the variable
        // or the key. That keeps "not there" apart from "there with some value".
        const QVariant unset;
        QTest::newRow("nothing set") << unset << unset << false;
        QTest::newRow("stored dark") << unset << QVariant("dark") << true;
        QTest::newRow("stored light") << unset << QVariant("light") << false;
        QTest::newRow("stored other case") << unset << QVariant("Dark") << false;
        QTest::newRow("env dark beats stored light") << QVariant("dark") << QVariant("light") << true;
        QTest::newRow("env dark, nothing stored") << QVariant("dark") << unset << true;
        QTest::newRow("env light beats stored dark") << QVariant("light") << QVariant("dark") << false;
        // Only the exact lower-case word asks for dark. "Dark" in the environment also does not
        // fall back to the stored "dark": a non-empty value decides alone, and the result is
        // light.
        QTest::newRow("env capital D is light") << QVariant("Dark") << QVariant("dark") << false;
        QTest::newRow("env other text is light") << QVariant("night") << QVariant("dark") << false;
        QTest::newRow("env empty defers to stored dark") << QVariant("") << QVariant("dark") << true;
        QTest::newRow("env empty defers to stored light") << QVariant("") << QVariant("light") << false;
    }

    void themeChoice()
    {
        QFETCH(QVariant, environment);
        QFETCH(QVariant, stored);
        QFETCH(bool, dark);

        // Each row sets or removes both sources itself, so no row depends on what the one before
        // it left behind.
        if (environment.isNull())
            qunsetenv("VEQCADREL_THEME");
        else
            qputenv("VEQCADREL_THEME", environment.toString().toUtf8());
        QSettings settings;
        if (stored.isNull())
            settings.remove("ui/theme");
        else
            settings.setValue("ui/theme", stored);

        QCOMPARE(cadrel::darkThemeRequested(), dark);

        // Leaves neither source set for the functions that follow.
        qunsetenv("VEQCADREL_THEME");
        settings.remove("ui/theme");
    }

    void saveTheme_storesChoiceButKeepsRunningTheme()
    {
        cadrel::saveTheme(true);
        QCOMPARE(QSettings().value("ui/theme").toString(), QStringLiteral("dark"));
        // The request and the running theme part here on purpose: the saved choice already reads
        // as dark, while isDark() and the tokens stay light, because the variant is switched by
        // installing the theme and not by saving.
        QVERIFY(cadrel::darkThemeRequested());
        QVERIFY(!cadrel::isDark());
        QCOMPARE(cadrel::Tokens::bg, QColor("#F3F5F8"));

        cadrel::saveTheme(false);
        QCOMPARE(QSettings().value("ui/theme").toString(), QStringLiteral("light"));
        QVERIFY(!cadrel::darkThemeRequested());
    }

    void lightTheme_leavesStyleSheetsUnchanged()
    {
        // Both colours have dark replacements (#fff becomes #141B23 and #F3F5F8 becomes #0B1016 in
        // the dark theme), so an unchanged sheet shows that no rewriting takes place in the light
        // one.
        const QString sheet = QStringLiteral("QLabel { color: #fff; background: #F3F5F8; }");
        QCOMPARE(cadrel::remapColors(sheet), sheet);

        // The same check through a widget, since in the dark theme a sheet is rewritten as it is
        // set.
        QWidget widget;
        widget.setStyleSheet(sheet);
        QCOMPARE(widget.styleSheet(), sheet);
    }

    void install_loadsEmbeddedFontsStyleAndSheet()
    {
        const QStringList families = QFontDatabase::families();
        QVERIFY2(families.contains("Geist"), qPrintable(families.join(", ")));
        QVERIFY(families.contains("Geist Mono"));
        QVERIFY(qApp->styleSheet().contains("QPushButton[primary=\"true\"]"));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor("#F3F5F8"));
        QCOMPARE(qApp->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor("#A7B0BC"));
        QCOMPARE(qApp->font().family(), QStringLiteral("Geist"));
        // The same as 14 px by the conversion that the font functions use: 14 × 0.75 = 10.5
        // points.
        QCOMPARE(qApp->font().pointSizeF(), 10.5);
    }

    void embeddedFont_registersTheFaceWhereItLies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("family");
        QTest::newRow("regular") << ":/fonts/Geist-Regular.ttf" << "Geist";
        QTest::newRow("medium") << ":/fonts/Geist-Medium.ttf" << "Geist";
        QTest::newRow("semibold") << ":/fonts/Geist-SemiBold.ttf" << "Geist";
        QTest::newRow("mono") << ":/fonts/GeistMono-Regular.ttf" << "Geist Mono";
        QTest::newRow("mono medium") << ":/fonts/GeistMono-Medium.ttf" << "Geist Mono";
    }

    // The faces are kept uncompressed in the program, so the font database reads them in place
    // instead of holding a copy of each on the heap.
    void embeddedFont_registersTheFaceWhereItLies()
    {
        QFETCH(QString, path);
        QFETCH(QString, family);
        const QResource resource(path);
        QVERIFY(resource.isValid());
        // Reading in place depends on this: compressed resource data would first have to be
        // unpacked into memory of its own.
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);

        const int id = cadrel::addEmbeddedFont(path);
        QVERIFY(id >= 0);
        QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(family));
        // Takes back this row's registration, and shows that the id is one the font database
        // knows.
        QVERIFY(QFontDatabase::removeApplicationFont(id));
    }

    void embeddedFont_readsACompressedOrMissingOneAsAFile()
    {
        // The style sheet is stored compressed: no font in it, but it goes the file's way.
        QVERIFY(QResource(QStringLiteral(":/theme/cadrel.qss")).compressionAlgorithm()
                != QResource::NoCompression);
        // Both cases end in -1, the value QFontDatabase itself gives for a font it cannot load, so
        // callers have one failure to check for.
        QCOMPARE(cadrel::addEmbeddedFont(QStringLiteral(":/theme/cadrel.qss")), -1);
        QCOMPARE(cadrel::addEmbeddedFont(QStringLiteral(":/fonts/missing.ttf")), -1);
    }

    void fonts_pointSizeFromPixels_data()
    {
        QTest::addColumn<qreal>("pixels");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("points");
        // Points are pixels × 72 / 96, that is × 0.75: 12.5 px gives 9.375. The fraction has to
        // survive, which is why the sizes are qreal and are compared through pointSizeF() and not
        // the integer pointSize().
        QTest::newRow("14 px") << 14.0 << 400 << 10.5;
        QTest::newRow("12.5 px") << 12.5 << 500 << 9.375;
        QTest::newRow("28 px bold") << 28.0 << 700 << 21.0;
    }

    void fonts_pointSizeFromPixels()
    {
        QFETCH(qreal, pixels);
        QFETCH(int, weight);
        QFETCH(qreal, points);

        const QFont sans = cadrel::font(pixels, weight);
        QCOMPARE(sans.family(), QStringLiteral("Geist"));
        QCOMPARE(sans.pointSizeF(), points);
        QCOMPARE(int(sans.weight()), weight);
        QCOMPARE(sans.hintingPreference(), QFont::PreferNoHinting);

        const QFont mono = cadrel::monoFont(pixels, weight);
        QCOMPARE(mono.family(), QStringLiteral("Geist Mono"));
        QCOMPARE(mono.pointSizeF(), points);
        QCOMPARE(int(mono.weight()), weight);
        QCOMPARE(mono.styleHint(), QFont::Monospace);
        // The family resolves to the embedded face, not a substitute.
        QCOMPARE(QFontInfo(mono).family(), QStringLiteral("Geist Mono"));
    }

    void tones_data()
    {
        QTest::addColumn<int>("tone");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<QColor>("foreground");
        QTest::newRow("neutral") << 0 << QColor("#EEF1F5") << QColor("#A7B0BC") << QColor("#5B6675");
        QTest::newRow("blue") << 1 << QColor("#E3F2FC") << QColor("#4CC2FF") << QColor("#0B7FD0");
        QTest::newRow("amber") << 2 << QColor("#FDF1DC") << QColor("#D98A00") << QColor("#B06F00");
        QTest::newRow("green") << 3 << QColor("#E3F6EC") << QColor("#12A66A") << QColor("#0D8A57");
        QTest::newRow("red") << 4 << QColor("#FDE8E8") << QColor("#E5262B") << QColor("#C81F24");
        // Tones are plain ints, so a value outside 0 to 4 can arrive. Above and below the range
        // the result is the neutral set, the same three colours as tone 0.
        QTest::newRow("unknown 7 is neutral") << 7 << QColor("#EEF1F5") << QColor("#A7B0BC") << QColor("#5B6675");
        QTest::newRow("negative is neutral") << -1 << QColor("#EEF1F5") << QColor("#A7B0BC") << QColor("#5B6675");
    }

    void tones()
    {
        QFETCH(int, tone);
        QFETCH(QColor, background);
        QFETCH(QColor, dot);
        QFETCH(QColor, foreground);
        QCOMPARE(cadrel::toneBackground(tone), background);
        QCOMPARE(cadrel::toneDot(tone), dot);
        QCOMPARE(cadrel::toneForeground(tone), foreground);
    }

    void colorName_isLowerCaseHexRgb()
    {
        QCOMPARE(cadrel::colorName(cadrel::Tokens::accent), QStringLiteral("#4cc2ff"));
        // The name has no room for alpha: a half-transparent red comes out as plain #ff0000, so
        // transparency is lost when a colour goes into a style sheet this way.
        QCOMPARE(cadrel::colorName(QColor(255, 0, 0, 128)), QStringLiteral("#ff0000"));
    }

    void offscreen_motionOffWhateverTheSetting()
    {
        // The setting is first made to allow motion, so that the platform alone can be what keeps
        // it off. Durations are then 0 even for a non-zero request such as 220.
        cadrel::Motion::instance()->setReduced(false);
        QVERIFY(!cadrel::Motion::enabled());
        QCOMPARE(cadrel::motionMs(220), 0);
    }

    void primaryButton_lightColours()
    {
        QPushButton button;
        // Set before the first grab polishes the button, so a plain setProperty() is enough for
        // the selector to match.
        button.setProperty("primary", true);
        const ButtonLook look = buttonLook(&button);
        QCOMPARE(look.fill, QColor("#0F1720"));
        QCOMPARE(look.text, QColor("#FFFFFF"));
    }

    void primaryButton_checkedShowsStopLook()
    {
        QPushButton button;
        // Must come before setChecked(), which does nothing on a button that is not checkable.
        button.setCheckable(true);
        button.setChecked(true);
        button.setProperty("primary", true);
        const ButtonLook look = buttonLook(&button);
        QCOMPARE(look.fill, QColor("#FFFFFF"));
        QCOMPARE(look.text, QColor("#C81F24"));
    }

    void textTone_givesTheTokenColour_data() { texttonecases::addRows(); }
    void textTone_givesTheTokenColour() { texttonecases::check(); }

    void setStyleProperty_rematchesPolishedWidget()
    {
        QPushButton button;
        button.resize(120, 40);
        // This grab also polishes the button, which the next step relies on: without it the
        // property would be set before the first polish and would take effect at once.
        QCOMPARE(fillColor(&button), QColor("#FFFFFF"));

        // A plain property set after polishing leaves the old look in place...
        button.setProperty("primary", true);
        QCOMPARE(fillColor(&button), QColor("#FFFFFF"));

        // ...until the widget is polished again.
        cadrel::setStyleProperty(&button, "primary", true);
        QCOMPARE(fillColor(&button), QColor("#0F1720"));

        // The way back needs a new polish too. The property still exists afterwards, but false
        // does not match the [primary="true"] selector.
        cadrel::setStyleProperty(&button, "primary", false);
        QCOMPARE(fillColor(&button), QColor("#FFFFFF"));

        // A null widget must be accepted and ignored; reaching the end of the function is the
        // check.
        cadrel::setStyleProperty(nullptr, "primary", true);
    }

    // A desktop theme that puts icons on dialog buttons (as Linux desktops do) is overruled.
    void messageBox_buttonsCarryNoIconsWhateverTheDesktop()
    {
        class IconDesktop : public QProxyStyle
        {
        public:
            // Answers 1 for this one hint and passes the others on, so the fake desktop differs
            // from the base style in nothing else.
            int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *data) const override
            {
                return hint == SH_DialogButtonBox_ButtonsHaveIcons
                    ? 1
                    : QProxyStyle::styleHint(hint, option, widget, data);
            }
        };
        auto *desktop = new IconDesktop;
        // Proves that the fake desktop really asks for icons; otherwise the zeros below would
        // prove nothing.
        QVERIFY(desktop->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, nullptr, nullptr));
        cadrel::CadrelStyle style(desktop);
        QCOMPARE(style.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
        QCOMPARE(qApp->style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);

        QMessageBox box(QMessageBox::Question, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel);
        // setStyle() does not take ownership. The style is declared before the box and so is
        // destroyed after it, which keeps the box from pointing to a dead style.
        box.setStyle(&style);
        const QList<QAbstractButton *> buttons = box.buttons();
        // Checked before the loop, which would pass without testing anything on an empty list.
        QCOMPARE(buttons.size(), 2);
        for (QAbstractButton *button : buttons)
            QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
    }

    // A ghost button that cannot be clicked must not look like one that can.
    void ghostButton_disabledLooksDisabled()
    {
        QPushButton enabled;
        QPushButton disabled;
        for (QPushButton *button : {&enabled, &disabled})
            cadrel::setStyleProperty(button, "ghost", true);
        disabled.setEnabled(false);
        // Only the text dims, from #5B6675 to #A7B0BC. The fill must stay the same, so that a
        // disabled ghost button does not gain a background.
        const ButtonLook on = buttonLook(&enabled);
        const ButtonLook off = buttonLook(&disabled);
        QCOMPARE(on.text, QColor("#5B6675"));
        QCOMPARE(off.text, QColor("#A7B0BC"));
        QCOMPARE(off.fill, on.fill);
    }

    void progressBar_neverShowsText()
    {
        QProgressBar withText;
        QProgressBar withoutText;
        for (QProgressBar *bar : {&withText, &withoutText}) {
            // With 40 of 100 on a 200 px bar the chunk ends near x = 80, so the sample at x = 20
            // falls in the chunk and the one at x = 180 in the track.
            bar->setRange(0, 100);
            bar->setValue(40);
            bar->resize(200, 10);
        }
        withText.setTextVisible(true);
        // A wide text that would change many pixels if it were drawn, so comparing the whole
        // images cannot miss it.
        withText.setFormat("88888%");
        withoutText.setTextVisible(false);

        // The requested height must hold: having text switched on may not make the bar taller.
        QCOMPARE(withText.height(), 10);
        const QImage shown = withText.grab().toImage();
        QCOMPARE(shown, withoutText.grab().toImage());
        // The chunk is drawn in the accent colour over the track.
        QCOMPARE(shown.pixelColor(20, 5), QColor("#4CC2FF"));
        QCOMPARE(shown.pixelColor(180, 5), QColor("#EEF1F5"));
    }
};

CADREL_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
