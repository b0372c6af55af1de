/*
 * Checks what the interface pieces show under the dark theme: the sidebar's theme item, the grey
 * of the logo, the map background and the strength of the window dimming. The theme is installed a
 * single time before the tests and stays for the whole process, so the tests build their widgets
 * on that shared state. Colours are read back from rendered images and compared with the theme
 * tokens.
 */
#include "testmain.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/dimoverlay.h"
#include "cadrelui/logopixmap.h"
#include "cadrelui/mapview.h"
#include "cadrelui/navbutton.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QDialog>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// The alpha the overlay paints over a clear image (without any window background).
int overlayAlpha(QWidget *overlay)
{
    QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(10, 10).alpha();
}

} // namespace

// The chrome's choices that depend on the dark theme, installed once for this process.
class TestChromeDark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The variable has to be set before installTheme() runs; isDark() then proves that the
        // choice took effect.
        qputenv("VEQCADREL_THEME", "dark");
        cadrel::installTheme(*qApp);
        QVERIFY(cadrel::isDark());
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void sidebar_offersTheLightTheme()
    {
        cadrel::Sidebar sidebar(QStringLiteral("v1"));
        QCOMPARE(sidebar.themeItem()->text(), QStringLiteral("Light mode"));
        QCOMPARE(sidebar.themeItem()->iconKind(), cadrel::NavButton::Sun);
        QCOMPARE(sidebar.themeItem()->toolTip(), QStringLiteral("Switch to the light theme"));
    }

    void logo_greyTakesTheDarkInverse()
    {
        const QImage source(QStringLiteral(":/images/quennel-logo.png"));
        // Asking for the source's own width keeps both images at the same scale, so pixels at the
        // same (x, y) can be compared.
        const QImage logo = cadrel::logoPixmap(source.isNull() ? 100 : source.width(), false).toImage();
        QVERIFY(!source.isNull());
        bool checked = false;
        for (int y = 0; y < source.height() && !checked; ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QColor before = source.pixelColor(x, y);
                // Opaque, weakly coloured pixels count as grey; the first match decides, and the
                // last check fails if there was none.
                if (before.alpha() == 255 && before.hsvSaturationF() < 0.3f) {
                    QCOMPARE(logo.pixelColor(x, y).rgb(), cadrel::Tokens::inverse.rgb());
                    checked = true;
                    break;
                }
            }
        }
        QVERIFY(checked);
    }

    void map_dimsTheTiles()
    {
        QSettings().setValue(cadrel::MapView::tileServerKey(), QStringLiteral("http://127.0.0.1:9/tiles"));
        cadrel::MapView view;
        view.resize(320, 240);
        view.zoomTo(3, QPointF());
        view.setPosition(0, 0, 0, false);
        const QColor painted = view.grab().toImage().pixelColor(40, 200);
        const QColor base = cadrel::Tokens::surfaceAlt;
        const QColor dim = cadrel::Tokens::bg;
        // Mixes 65% map background with 35% theme background: 100 under 20 gives 65 + 7 = 72. The
        // checks allow 2 for rounding.
        const auto blend = [](int under, int over) { return under * 0.65 + over * 0.35; };
        QVERIFY(qAbs(painted.red() - blend(base.red(), dim.red())) <= 2);
        QVERIFY(qAbs(painted.green() - blend(base.green(), dim.green())) <= 2);
        QVERIFY(qAbs(painted.blue() - blend(base.blue(), dim.blue())) <= 2);
    }

    void overlay_dimsHarder()
    {
        QWidget window;
        window.resize(200, 100);
        cadrel::DimOverlay overlay(&window);
        overlay.setProgress(1.0);
        // 128 of 255 is about half, against 71 in the dialog chrome tests.
        QCOMPARE(overlayAlpha(&overlay), 128);
    }
};

CADREL_TEST_MAIN(TestChromeDark)

#include "tst_chromedark.moc"
