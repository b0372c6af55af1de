#pragma once

// Pixel probes shared by the widget kit tests: widgets are rendered offscreen with grab() and
// read at points computed from their geometry.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace kitprobe {

inline QImage render(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Channel-wise closeness of two opaque colours.
inline bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// `top` composited at `alpha` over an opaque `bottom`.
inline QColor blend(const QColor &top, qreal alpha, const QColor &bottom)
{
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

inline QString describe(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace kitprobe

// QCOMPARE-like check of two colours with a tolerance, printing both on failure.
#define KIT_COMPARE_COLOR(actual, expected, tolerance)                                          \
    QVERIFY2(kitprobe::near((actual), (expected), (tolerance)),                                 \
             qPrintable(kitprobe::describe(actual) + QStringLiteral(" != ")                     \
                        + kitprobe::describe(expected)))
