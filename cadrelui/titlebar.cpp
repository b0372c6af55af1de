/*
 * Paints a window's mark and title and turns button clicks into signals. paintEvent measures the
 * title, hands PaintCache a size, a key text and a callback to paintFace, and then draws the
 * picture. An event filter on the window repaints the bar when the title changes. A left press on
 * the bar starts a system move, and a left double click asks for maximising.
 */
#include "cadrelui/titlebar.h"

#include "cadrelui/components/paintcache.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/winbutton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace cadrel {

TitleBar::TitleBar(QWidget *window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_face(new PaintCache(this))
{
    setFixedHeight(38);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch comes first and takes the free width, which pushes the buttons to the end of the
    // bar.
    layout->addStretch();

    // The order matters: m_buttons is filled as listed here, and syncMaximizeButton expects the
    // maximise button at index 1.
    const struct
    {
        WinButton::Kind kind;
        QString tip;
        void (TitleBar::*signal)();
    } specs[] = {
        {WinButton::Minimize, tr("Minimize"), &TitleBar::minimizeRequested},
        {WinButton::Maximize, tr("Maximize"), &TitleBar::maximizeRequested},
        {WinButton::Close, tr("Close"), &TitleBar::closeRequested},
    };
    for (const auto &spec : specs) {
        auto *button = new WinButton(spec.kind, this);
        button->setToolTip(spec.tip);
        // Painted glyphs only: screen readers need the name spelled out.
        button->setAccessibleName(spec.tip);
        connect(button, &QAbstractButton::clicked, this, spec.signal);
        layout->addWidget(button);
        m_buttons.append(button);
    }

    // The bar paints the window's title: repaint when it changes.
    if (m_window)
        m_window->installEventFilter(this);
}

bool TitleBar::isOnButton(const QPoint &point) const
{
    // The buttons are children of the bar, so their geometry is already in its coordinates.
    for (const WinButton *button : m_buttons) {
        if (!button->isHidden() && button->geometry().contains(point))
            return true;
    }
    return false;
}

void TitleBar::syncMaximizeButton()
{
    if (m_buttons.size() < 2)
        return;
    // The QPointer turns null when the window is destroyed, which then counts as not maximised.
    const bool maximized = m_window && m_window->isMaximized();
    WinButton *button = m_buttons.at(1);
    button->setMaximized(maximized);
    button->setToolTip(maximized ? tr("Restore") : tr("Maximize"));
    button->setAccessibleName(button->toolTip());
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowTitleChange)
        update();
    return QWidget::eventFilter(watched, event);
}

void TitleBar::paintEvent(QPaintEvent *event)
{
    // The mark and the title are all it paints: the picture ends where the title does.
    const QString title = m_window ? m_window->windowTitle() : QString();
    // Shaping the title costs more than blending the picture: it is measured when it changes.
    if (m_window && (m_titleEnd < 0 || title != m_measuredTitle)) {
        m_measuredTitle = title;
        // The start of 34 and the font must match paintFace, or the picture would cut the title. A
        // title 100 wide ends at 34 + 100 + 4 = 138.
        m_titleEnd = 34 + QFontMetrics(cadrel::font(12.5, 500)).horizontalAdvance(title) + 4;
    }
    // Without a window only the mark is painted; it ends at 24, inside the 26 used here.
    const QSize picture(std::min(width(), m_window ? m_titleEnd : 26), height());
    // The plus sign keeps the key of a window with an empty title apart from the empty key of no
    // window.
    m_face->picture(picture, m_window ? QLatin1Char('+') + title : title, [this](QPainter &p) { paintFace(p); });
    QPainter painter(this);
    m_face->draw(painter, event->region());
}

void TitleBar::paintFace(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::red);
    painter.drawRoundedRect(QRectF(16, height() / 2.0 - 4, 8, 8), 2, 2);

    if (!m_window)
        return;
    painter.setFont(cadrel::font(12.5, 500));
    painter.setPen(Tokens::muted);
    // At a width of 800 the text may run from 34 to 634, while the three buttons, 46 wide each,
    // take the last 138.
    painter.drawText(QRectF(34, 0, width() - 200, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_window->windowTitle());
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_window) {
        // The handle is null until the window has its native window; a press before that moves
        // nothing.
        if (QWindow *handle = m_window->windowHandle())
            handle->startSystemMove();
    }
    QWidget::mousePressEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit maximizeRequested();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace cadrel
