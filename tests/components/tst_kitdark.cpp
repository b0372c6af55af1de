/*
 * Renders two kit widgets off screen under the dark theme and compares single pixels with the
 * theme's tokens, which hold their dark values only once initTestCase has run.
 */
#include "testmain.h"
#include "kitprobe.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

// Kit widgets read their colours at paint time, so they follow the dark theme installed at start.
class TestKitDark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before installTheme, so that the variable is there when the theme is chosen; if
        // isDark then fails, Qt Test skips the colour tests.
        qputenv("VEQCADREL_THEME", "dark");
        cadrel::installTheme(*qApp);
        QVERIFY(cadrel::isDark());
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void segmentedThumb_usesBorderHoverInTheDark()
    {
        cadrel::Segmented control({QStringLiteral("A"), QStringLiteral("B")});
        control.resize(208, 52);
        const QImage image = kitprobe::render(&control);
        // Nothing selects a segment, so the thumb is expected under the first; y 26 is half of the
        // 52 px height.
        KIT_COMPARE_COLOR(image.pixelColor(int(control.segmentRect(0).left()) + 14, 26), cadrel::Tokens::borderHover, 1);
        KIT_COMPARE_COLOR(image.pixelColor(int(control.segmentRect(1).left()) + 14, 26), cadrel::Tokens::bg, 1);
        // Were these two tokens equal, the thumb check above could not tell which one was painted.
        QVERIFY(cadrel::Tokens::borderHover != cadrel::Tokens::segmentThumb);
    }

    void card_paintsTheDarkSurface()
    {
        QWidget host;
        host.resize(300, 200);
        auto *card = new cadrel::Card(&host, 1);
        card->setGeometry(50, 50, 200, 100);
        host.show();
        const QImage image = kitprobe::render(&host);
        // The card covers x 50 to 249 and y 50 to 149: (150, 100) is mid-card, (150, 50) its top
        // border row, far from the corners.
        KIT_COMPARE_COLOR(image.pixelColor(150, 100), cadrel::Tokens::surface, 0);
        KIT_COMPARE_COLOR(image.pixelColor(150, 50), cadrel::Tokens::line, 1);
    }
};

CADREL_TEST_MAIN(TestKitDark)
#include "tst_kitdark.moc"
