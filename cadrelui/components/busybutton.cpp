/*
 * Swaps the button's label for an indented busy text and disables it until the caller or a timer
 * ends the busy state. Busy periods are numbered, which lets a late timer recognise a newer one.
 * Painting places the spinner inside the indent.
 */
#include "cadrelui/components/busybutton.h"

#include "cadrelui/components/spinner.h"
#include "cadrelui/theme/tokens.h"

#include <QPointer>
#include <QTimer>

namespace cadrel {

BusyButton::BusyButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_normalText(text)
    , m_spinner(new Spinner(this, 11, Tokens::muted))
{
    m_spinner->hide();
}

void BusyButton::setBusy(bool busy, const QString &text)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        ++m_busyPeriod;
        // Read at each start, so a label set while idle is the one put back.
        m_normalText = QPushButton::text();
        setText(QString(6, QLatin1Char(' ')) + (text.isEmpty() ? m_normalText : text));
        m_spinner->show();
        setEnabled(false);
    } else {
        setText(m_normalText);
        m_spinner->hide();
        setEnabled(true);
    }
    update();
}

void BusyButton::setBusyFor(const QString &text, int ms)
{
    setBusy(true, text);
    const quint64 period = m_busyPeriod;
    QTimer::singleShot(ms, this, [this, period] {
        // A busy period begun after this one outlives this timer.
        if (m_busy && m_busyPeriod == period)
            setBusy(false);
    });
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    const QFontMetrics metrics(font());
    // Two of the six leading spaces stay left of the spinner: at width 200, with text 120 and
    // spaces 4 wide, x is 40 + 8 = 48.
    const int x = (width() - metrics.horizontalAdvance(QPushButton::text())) / 2
        + metrics.horizontalAdvance(QStringLiteral("  "));
    const int y = (height() - m_spinner->height()) / 2;
    if (m_spinner->pos() != QPoint(x, y))
        m_spinner->move(x, y);
}

} // namespace cadrel
