/*
 * Loads the embedded logo, recolours its weakly saturated pixels and, in the same pass, finds the
 * bounds of its red ones for an optional crop. The result is scaled for the screen's pixel ratio.
 */
#include "cadrelui/logopixmap.h"

#include "cadrelui/theme/tokens.h"

#include <QGuiApplication>
#include <QImage>

#include <cmath>

// The ui layer is a static library: its image resources are pulled in explicitly, outside any
// namespace.
static void initChromeImages()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(chrome);
        return true;
    }();
    Q_UNUSED(done);
}

namespace cadrel {

QPixmap logoPixmap(int width, bool cropToMark)
{
    initChromeImages();
    QImage image(QStringLiteral(":/images/quennel-logo.png"));
    if (image.isNull() || width <= 0)
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);

    const QColor inverse = Tokens::inverse;
    // The bounds start inverted, so a picture without a red pixel fails the crop test below and
    // stays whole.
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            const QColor color = QColor::fromRgba(pixel);
            if (color.hsvSaturationF() < 0.3f) {
                // Keeping the pixel's alpha preserves the smooth edges.
                line[x] = qRgba(inverse.red(), inverse.green(), inverse.blue(), alpha);
            } else if (alpha > 160) {
                // Faint edge pixels do not count towards the bounds. Red lies at both ends of the
                // hue circle, hence the two ranges.
                const int hue = color.hsvHue();
                if (hue < 20 || hue > 340) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        }
    }

    if (cropToMark && right >= left && bottom >= top)
        image = image.copy(QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-1, -1, 1, 1));

    qreal ratio = 1.0;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        ratio = qGuiApp->devicePixelRatio();
    // Width 100 at ratio 1.5 makes 150 pixels, still shown 100 wide.
    const int pixels = int(std::lround(width * ratio));
    QPixmap pixmap = QPixmap::fromImage(image.scaledToWidth(pixels, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace cadrel
