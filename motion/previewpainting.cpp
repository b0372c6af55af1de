#include "motion/previewpainting.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace rigvane {

void drawPreviewPanel(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cadrel::Tokens::surfaceAlt);
    painter.drawRoundedRect(rect.adjusted(0, 0, -1, -1), 10, 10);
    painter.restore();
}

int previewHeaderWidth(const QString &caption, const QString &value)
{
    // Two pixels of slack: the rounded advances can fall short of the drawn text.
    return 20 + QFontMetrics(cadrel::font(12, 500)).horizontalAdvance(caption)
        + QFontMetrics(cadrel::monoFont(12.5, 400)).horizontalAdvance(value) + 2;
}

QString previewCaptionText(const QString &caption, const QString &value, int width)
{
    // Only a caption that would run into the value is elided, and then with a little room
    // before the value; one that fits is drawn whole.
    if (previewHeaderWidth(caption, value) <= width)
        return caption;
    const int room = width - 20 - QFontMetrics(cadrel::monoFont(12.5, 400)).horizontalAdvance(value) - 8;
    return QFontMetrics(cadrel::font(12, 500)).elidedText(caption, Qt::ElideRight, qMax(0, room));
}

void drawPreviewHeader(QPainter &painter, const QRect &rect, const QString &caption,
                       const QString &value)
{
    const QRect area = rect.adjusted(10, 8, -10, 0);
    painter.save();
    const QFont valueFont = cadrel::monoFont(12.5, 400);
    painter.setFont(cadrel::font(12, 500));
    painter.setPen(cadrel::Tokens::muted);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, previewCaptionText(caption, value, rect.width()));
    painter.setFont(valueFont);
    painter.setPen(cadrel::Tokens::ink);
    painter.drawText(area, Qt::AlignRight | Qt::AlignTop, value);
    painter.restore();
}

QString signedNumber(float x, int decimals, const QString &suffix)
{
    // Only a number of at least 0.05 gets its plus; a negative one keeps its own minus, so
    // -0.04 reads "-0" at no decimals. Halves round away from zero.
    const QString sign = x > 0.0f && std::fabs(x) >= 0.05f ? QStringLiteral("+") : QString();
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(double(x) * scale) / scale;
    QString number = QString::number(std::fabs(rounded), 'f', decimals);
    if (x < 0.0f)
        number.prepend(QLatin1Char('-'));
    return sign + number + suffix;
}

QColor mixColor(const QColor &a, const QColor &b, float t)
{
    const double k = std::clamp(double(t), 0.0, 1.0);
    const auto mix = [k](double from, double to) { return from + (to - from) * k; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), 1.0f);
}

QString previewStatusDot(bool on)
{
    const QColor color = on ? cadrel::Tokens::green : cadrel::Tokens::faint;
    return QStringLiteral("<span style='color:%1'>●</span>").arg(color.name(QColor::HexRgb));
}

} // namespace rigvane
