/*
 * Paints four upright bars from the last commands it was given. setState stores the values and
 * asks for a repaint; paintEvent then works out each bar's height, colour and figure. The height
 * and percent() use the same mapping from -1..1, so a change to one must be made in the other.
 */
#include "motion/previewactuators.h"

#include "motion/previewpainting.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// Limits a value when it is used, not when it is stored, so commands() still returns what was
// passed in.
float clamped(float value)
{
    return std::clamp(value, -1.0f, 1.0f);
}

} // namespace

PreviewActuators::PreviewActuators(QWidget *parent)
    : QWidget(parent)
{
}

void PreviewActuators::setState(const std::array<float, 4> &commands, bool live)
{
    m_commands = commands;
    m_live = live;
    update();
}

int PreviewActuators::percent(int index) const
{
    // Takes an index from 0 to 3. A command of 0.25 gives 1.25 / 2 * 100 = 62.5, rounded to 63.
    return int(std::lround((clamped(m_commands[std::size_t(index)]) + 1.0f) / 2.0f * 100.0f));
}

QColor PreviewActuators::fillColor(int index) const
{
    if (!m_live)
        return cadrel::Tokens::disabled;
    // Tests the size, so both ends of the travel turn red; exactly 0.9 is still accent.
    return std::fabs(m_commands[std::size_t(index)]) > 0.9f ? cadrel::Tokens::red
                                                            : cadrel::Tokens::accent;
}

void PreviewActuators::paintEvent(QPaintEvent *)
{
    using cadrel::Tokens;
    QPainter p(this);
    drawPreviewPanel(p, rect());
    drawPreviewHeader(p, rect(), tr("Actuators"), tr("%"));
    p.setRenderHint(QPainter::Antialiasing, true);

    static const char *const names[4] = {QT_TR_NOOP("FL"), QT_TR_NOOP("FR"), QT_TR_NOOP("RL"),
                                         QT_TR_NOOP("RR")};
    const double top = 48;
    const double bottom = height() - 22;
    const double span = bottom - top;
    // Ten pixels stay free on each side: a width of 220 gives columns of 50 with centres at 35,
    // 85, 135 and 185.
    const double column = (width() - 20) / 4.0;
    for (int i = 0; i < 4; ++i) {
        const double cx = 10 + column * (i + 0.5);
        const QRectF track(cx - 6, top, 12, span);
        p.setPen(Qt::NoPen);
        p.setBrush(Tokens::subtle);
        p.drawRoundedRect(track, 6, 6);
        // Measured up from the bottom: over a span of 100, a command of 0.5 fills 75.
        const double fill = (clamped(m_commands[std::size_t(i)]) + 1.0) / 2.0 * span;
        p.setBrush(fillColor(i));
        p.drawRoundedRect(QRectF(cx - 6, bottom - fill, 12, fill), 6, 6);

        p.setFont(cadrel::font(11, 500));
        p.setPen(Tokens::muted);
        p.drawText(QRectF(cx - 20, bottom + 3, 40, 16), Qt::AlignCenter, tr(names[i]));
        p.setFont(cadrel::monoFont(11, 400));
        p.setPen(Tokens::ink);
        p.drawText(QRectF(cx - 20, top - 16, 40, 14), Qt::AlignCenter,
                   QString::number(percent(i)));
    }
}

} // namespace rigvane
