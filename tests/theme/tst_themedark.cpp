/*
 * Checks the dark variant: the switched tokens and palette, the rewriting of light colours in
 * style sheets, and the pixels that widgets end up with. initTestCase() installs the theme once
 * for all functions. From then on a sheet set on a widget is rewritten through the same colour map
 * that remapColors() uses, unless the widget or an ancestor opts out by a property. The map and
 * the rewriting are first tested on bare strings, then through setStyleSheet(), and last through
 * painted buttons and the force bar.
 */
#include "testmain.h"
#include "texttonecases.h"

#include "car/ffbbar.h"
#include "cadrelui/theme/colorremap.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/tone.h"

#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QSettings>

namespace {

struct ButtonLook
{
    QColor fill;
    QColor text;
};

// Paints the button with solid block glyphs so that its text colour can be read off a pixel:
// the centre is covered by the glyphs, the left edge inside the padding only by the fill.
ButtonLook buttonLook(QPushButton *button)
{
    button->setText(QString(3, QChar(0x2588)));
    // The samples depend on this size: the fill is read at (8, 20) and the text at (80, 20).
    button->resize(160, 40);
    const QImage image = button->grab().toImage();
    return {image.pixelColor(8, image.height() / 2),
            image.pixelColor(image.width() / 2, image.height() / 2)};
}

QString embeddedStyleSheet()
{
    QFile file(":/theme/cadrel.qss");
    // An empty string stands for a file that could not be opened, so the caller has to check for
    // it before it draws conclusions from the text.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The theme installed in its dark variant, chosen through the environment over a stored "light".
class TestThemeDark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both sources are set before the install because it picks the variant. The stored "light"
        // makes sure that the dark theme can only come from the environment.
        QSettings().setValue("ui/theme", "light");
        qputenv("VEQCADREL_THEME", "dark");
        cadrel::installTheme(*qApp);
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void install_switchesTokensAndPalette()
    {
        QVERIFY(cadrel::isDark());
        QCOMPARE(cadrel::Tokens::bg, QColor("#0B1016"));
        QCOMPARE(cadrel::Tokens::ink, QColor("#E8EDF3"));
        QCOMPARE(cadrel::Tokens::onInverse, QColor("#0F1720"));
        QCOMPARE(cadrel::Tokens::shadow, QColor("#000000"));
        // The shared colours keep their values; the checked toggle follows the accent.
        QCOMPARE(cadrel::Tokens::accent, QColor("#4CC2FF"));
        QCOMPARE(cadrel::Tokens::red, QColor("#E5262B"));
        QCOMPARE(cadrel::Tokens::green, QColor("#12A66A"));
        QCOMPARE(cadrel::Tokens::amber, QColor("#D98A00"));
        QCOMPARE(cadrel::Tokens::toggleOn, cadrel::Tokens::accent);
        QCOMPARE(cadrel::toneBackground(4), QColor("#3A1619"));
        // Tone 7 is out of range and falls back to neutral here as well: #A3AEBC is the dark
        // counterpart of the light neutral #5B6675.
        QCOMPARE(cadrel::toneForeground(7), QColor("#A3AEBC"));

        QCOMPARE(qApp->palette().color(QPalette::Window), QColor("#0B1016"));
        QCOMPARE(qApp->palette().color(QPalette::Base), QColor("#141B23"));
        QCOMPARE(qApp->palette().color(QPalette::Disabled, QPalette::Text), QColor("#4E5866"));
    }

    void textTone_givesTheTokenColour_data() { texttonecases::addRows(); }
    void textTone_givesTheTokenColour() { texttonecases::check(); }

    void install_rewritesApplicationStyleSheet()
    {
        const QString installed = qApp->styleSheet();
        QVERIFY(!installed.isEmpty());
        // No light colour may be left in any spelling. This also means that no dark replacement
        // may itself be one of the map's light colours.
        for (const auto &pair : cadrel::darkColorMap())
            QVERIFY2(!installed.contains(pair.first, Qt::CaseInsensitive), qPrintable(pair.first));
        QVERIFY(installed.contains("#0B1016"));
        // Colours written as rgb() are passed over by the rewriting, so a rule can keep its colour
        // in both themes by using that form. This one equals #12A66A, the shared green.
        QVERIFY(installed.contains("rgb(18, 166, 106)"));
    }

    void remapColors_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        // A three-digit colour counts as its six-digit form: #fff is looked up as #FFFFFF and
        // comes out in the long form. One that is not in the map keeps its short spelling, as #abc
        // does below.
        QTest::newRow("short white") << "color: #fff;" << "color: #141B23;";
        QTest::newRow("long lower case") << "background: #f3f5f8;" << "background: #0B1016;";
        QTest::newRow("long upper case") << "border: 1px solid #E1E6ED;" << "border: 1px solid #2E3946;";
        QTest::newRow("unknown kept as written") << "color: #A1B2C3;" << "color: #A1B2C3;";
        QTest::newRow("unknown lower case kept") << "color: #a1b2c3;" << "color: #a1b2c3;";
        QTest::newRow("unknown short kept short") << "color: #abc;" << "color: #abc;";
        // The whole run of digits has to be taken into account. Matching just the first six here
        // would give #141B2380, a different colour with the old alpha attached.
        QTest::newRow("eight digits with alpha") << "color: #FFFFFF80;" << "color: #FFFFFF80;";
        QTest::newRow("four digits") << "color: #1234;" << "color: #1234;";
        QTest::newRow("rgb") << "color: rgb(255, 255, 255);" << "color: rgb(255, 255, 255);";
        QTest::newRow("named") << "color: white;" << "color: white;";
        QTest::newRow("shared accent") << "border-color: #4CC2FF;" << "border-color: #4CC2FF;";
        QTest::newRow("already dark") << "background: #0B1016;" << "background: #0B1016;";
        QTest::newRow("several in a row")
            << "QFrame{background:#FFFFFF;border:1px solid #E6EAF0}QLabel{color:#0f1720}"
            << "QFrame{background:#141B23;border:1px solid #26303B}QLabel{color:#E8EDF3}";
        // One separator between two colours is enough, and the next row needs none at all after
        // the last digit.
        QTest::newRow("adjacent matches") << "#FFF,#F3F5F8" << "#141B23,#0B1016";
        QTest::newRow("colour at the very end") << "color:#5B6675" << "color:#A3AEBC";
        QTest::newRow("no colour") << "padding: 4px;" << "padding: 4px;";
        QTest::newRow("empty") << "" << "";
    }

    void remapColors()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        const QString once = cadrel::remapColors(sheet);
        QCOMPARE(once, expected);
        // A second pass must change nothing, since code may read a widget's sheet, which is
        // already rewritten, and set it again.
        QCOMPARE(cadrel::remapColors(once), once);
    }

    void remapColors_isIdempotentOnEveryMappedColourAndTheSheet()
    {
        const auto &map = cadrel::darkColorMap();
        // Pins the size of the map, so adding or dropping a colour has to be repeated here.
        QCOMPARE(map.size(), 33);
        for (const auto &pair : map) {
            QCOMPARE(cadrel::remapColors(pair.first), pair.second);
            // No replacement may be mapped on to something else, or a colour would shift again
            // with each pass.
            QCOMPARE(cadrel::remapColors(pair.second), pair.second);
        }

        const QString sheet = embeddedStyleSheet();
        QVERIFY(!sheet.isEmpty());
        const QString once = cadrel::remapColors(sheet);
        // Without at least one mapped colour in the sheet, the comparison below would hold
        // trivially.
        QVERIFY(once != sheet);
        QCOMPARE(cadrel::remapColors(once), once);
    }

    void remapper_rewritesInlineStyleSheet()
    {
        QWidget parent;
        auto *child = new QFrame(&parent);
        child->setStyleSheet("background: #FFFFFF; color: #5b6675; border-color: #4CC2FF;");
        // styleSheet() gives back the rewritten text and not what was passed in. The accent is
        // shared by both themes and stays.
        QCOMPARE(child->styleSheet(), QStringLiteral("background: #141B23; color: #A3AEBC; border-color: #4CC2FF;"));

        // A sheet built from the dark tokens is already right and is left as it is.
        const QString fromTokens = QStringLiteral("color: %1;").arg(cadrel::colorName(cadrel::Tokens::ink));
        parent.setStyleSheet(fromTokens);
        QCOMPARE(parent.styleSheet(), fromTokens);
    }

    void remapper_keepColors_data()
    {
        QTest::addColumn<int>("keeperDepth"); // 0 the widget itself, 1 its parent, 2 its grandparent
        QTest::newRow("on the widget") << 0;
        QTest::newRow("on the parent") << 1;
        QTest::newRow("on the grandparent") << 2;
    }

    void remapper_keepColors()
    {
        QFETCH(int, keeperDepth);
        QWidget grandparent;
        auto *parent = new QWidget(&grandparent);
        auto *widget = new QFrame(parent);
        // Indexed by keeperDepth: 0 is the widget, 1 its parent, 2 its grandparent. The property
        // is set before the sheet, so it is in place when the sheet arrives.
        QWidget *chain[] = {widget, parent, &grandparent};
        chain[keeperDepth]->setProperty("cadrelKeepColors", true);

        const QString canvas = QStringLiteral("background: #F3F5F8; color: #0F1720;");
        widget->setStyleSheet(canvas);
        QCOMPARE(widget->styleSheet(), canvas);

        // A widget beside the keeper is still rewritten.
        auto *sibling = new QFrame(&grandparent);
        // At depth 2 the keeper is the sibling's own parent, so the sibling would be exempt too
        // and has nothing to show.
        if (keeperDepth < 2) {
            sibling->setStyleSheet(canvas);
            QCOMPARE(sibling->styleSheet(), QStringLiteral("background: #0B1016; color: #E8EDF3;"));
        }
    }

    void remapper_keepColorsFalseStillRewrites()
    {
        QFrame widget;
        // The value counts, not the mere presence of the property.
        widget.setProperty("cadrelKeepColors", false);
        widget.setStyleSheet("color: #0F1720;");
        QCOMPARE(widget.styleSheet(), QStringLiteral("color: #E8EDF3;"));
    }

    void buttons_darkColours_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");
        QTest::newRow("plain") << QByteArray() << QVariant() << QColor("#141B23") << QColor("#E8EDF3");
        QTest::newRow("primary") << QByteArray("primary") << QVariant(true) << QColor("#E8EDF3") << QColor("#141B23");
        QTest::newRow("danger") << QByteArray("danger") << QVariant(true) << QColor("#141B23") << QColor("#FF8487");
        // The two transmit colours are the shared green and red, given here as rgb: 18, 166, 106
        // is #12A66A and 229, 38, 43 is #E5262B. Their text is real white, not the #141B23 that a
        // rewritten #FFFFFF would become.
        QTest::newRow("tx go keeps green") << QByteArray("txState") << QVariant("go") << QColor(18, 166, 106) << QColor(Qt::white);
        QTest::newRow("tx stop keeps red") << QByteArray("txState") << QVariant("stop") << QColor(229, 38, 43) << QColor(Qt::white);
        QTest::newRow("tx locked") << QByteArray("txState") << QVariant("locked") << QColor("#0B1016") << QColor("#4E5866");
    }

    void buttons_darkColours()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QColor, fill);
        QFETCH(QColor, text);

        QPushButton button;
        // Set before the first grab polishes the button, so it needs no second polish. The empty
        // name of the "plain" row leaves the button without a property.
        if (!property.isEmpty())
            button.setProperty(property.constData(), value);
        const ButtonLook look = buttonLook(&button);
        QCOMPARE(look.fill, fill);
        QCOMPARE(look.text, text);
    }

    void plainButton_darkBorder()
    {
        QPushButton button;
        button.resize(160, 40);
        const QImage image = button.grab().toImage();
        // The 1 px border along the middle of the top edge.
        QCOMPARE(image.pixelColor(image.width() / 2, 0), QColor("#2E3946"));
    }

    // The wheel's force bar is painted by hand: its track and level follow the theme too.
    void forceBar_drawsWithTheDarkColours()
    {
        rigvane::FfbBar bar;
        bar.resize(200, 22);
        // On a 200 px bar the middle is x = 100. A positive level shows to the right of it, so x =
        // 125 is inside the level and x = 20 lies in the idle left half.
        bar.setValue(0.5f);
        const QImage image = bar.grab().toImage();
        const int y = image.height() / 2;
        QCOMPARE(image.pixelColor(20, y), cadrel::Tokens::subtle);          // the idle half
        QCOMPARE(image.pixelColor(125, y), cadrel::Tokens::ink);            // the level
        // Comparing with the token alone would also pass if the token were still light; this bound
        // does not depend on the token.
        QVERIFY(image.pixelColor(20, y).lightnessF() < 0.3);
    }
};

CADREL_TEST_MAIN(TestThemeDark)
#include "tst_themedark.moc"
