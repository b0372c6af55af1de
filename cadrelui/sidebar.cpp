/*
 * Builds the navigation column and moves its plate, its width and its live dots. Clicks on the
 * page and footer items only emit signals; setCurrentIndex and setCollapsed change the state, and
 * both lead to placeHighlight, which derives the plate's place from the current item's geometry.
 * Two animations write the plate's geometry and the column's width. The event filter keeps the
 * rest in step: a new size or layout of the item container places the plate again, and a change to
 * the plate or a dot has the dots' background colour worked out anew.
 */
#include "cadrelui/sidebar.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/dot.h"
#include "cadrelui/components/paintcache.h"
#include "cadrelui/components/shadow.h"
#include "cadrelui/logopixmap.h"
#include "cadrelui/navbutton.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace cadrel {

namespace {

// The plate sits this far inside the highlight (room for its shadow), with this corner radius;
// the live dots read both to know whether they rest on it.
constexpr int kPlateInset = 14;
constexpr int kPlateRadius = 10;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// The dark plate under the current page item; it reaches 14 px beyond the item for its shadow.
class Highlight : public QWidget
{
public:
    explicit Highlight(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Takes off the margin that placeHighlight added, so the plate is as large as the item
        // while the shadow has 14 px around it to be drawn in.
        const QRectF inner =
            QRectF(rect()).adjusted(kPlateInset, kPlateInset, -kPlateInset, -kPlateInset);
        drawShadow(&painter, inner, kPlateRadius, 6, 16, -6, withAlpha(Tokens::shadow, 0.35));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::inverse);
        painter.drawRoundedRect(inner, kPlateRadius, kPlateRadius);
    }
};

// The collapse / expand button of the version card: three bars on a raised square.
class Hamburger : public QAbstractButton
{
public:
    explicit Hamburger(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // Hamburger has no Q_OBJECT of its own, so the text is looked up in Sidebar's translation
        // context.
        setToolTip(Sidebar::tr("Collapse / expand the sidebar"));
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        drawShadow(&painter, r, 8, 1, 2, 0, withAlpha(Tokens::shadow, 0.08));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_hovered ? Tokens::subtle : Tokens::surface);
        painter.drawRoundedRect(r, 8, 8);
        painter.setBrush(Tokens::inkSoft);
        // The bars start at y = 8.75, 13.25 and 17.75; the middle one is 1.5 high, which centres
        // it on 14, half of the 28 px button.
        for (int i = -1; i <= 1; ++i)
            painter.drawRoundedRect(QRectF(8, 13.25 + 4.5 * i, 12, 1.5), 1, 1);
    }

    void enterEvent(QEnterEvent *event) override
    {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    bool m_hovered = false;
};

Sidebar::Sidebar(const QString &versionText, QWidget *parent)
    : QFrame(parent)
    , m_glass(new PaintCache(this))
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(ExpandedWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 22, 20, 18);
    header->setSpacing(4);
    m_bigLogo = new QLabel(this);
    m_bigLogo->setPixmap(logoPixmap(150, false));
    header->addWidget(m_bigLogo);
    // Both logos share the header and setCollapsed swaps them; the column starts expanded, so this
    // one starts hidden.
    m_smallLogo = new QLabel(this);
    m_smallLogo->setPixmap(logoPixmap(36, true));
    m_smallLogo->setAlignment(Qt::AlignCenter);
    m_smallLogo->hide();
    header->addWidget(m_smallLogo);
    m_caption = new QLabel(tr("Cadrel"), this);
    m_caption->setFont(cadrel::font(12, 500));
    m_caption->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 2px;").arg(colorName(Tokens::faint)));
    header->addWidget(m_caption);
    layout->addLayout(header);

    m_itemsContainer = new QWidget(this);
    auto *itemsLayout = new QVBoxLayout(m_itemsContainer);
    itemsLayout->setContentsMargins(10, 6, 10, 6);
    itemsLayout->setSpacing(2);
    m_highlight = new Highlight(m_itemsContainer);
    // The filter has to see the plate's moves, since the dots' colour depends on where the plate
    // is. The dots below are watched for the same reason.
    m_highlight->installEventFilter(this);
    const QString names[] = {tr("Dashboard"), tr("Motion System"), tr("Rigvane"), tr("Race control")};
    for (const QString &name : names) {
        auto *item = new NavButton(name, m_itemsContainer, NavButton::Ring);
        // Read before the append, so it equals the item's place in m_items, the number
        // setCurrentIndex expects back.
        const int index = int(m_items.size());
        connect(item, &QAbstractButton::clicked, this, [this, index] { emit navigate(index); });
        itemsLayout->addWidget(item);
        item->liveDot()->installEventFilter(this);
        m_items.append(item);
    }
    m_itemsContainer->installEventFilter(this);
    layout->addWidget(m_itemsContainer);

    layout->addStretch();

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    footer->setSpacing(6);
    const bool dark = isDark();
    // Text and icon show the theme that a click leads to, not the one in use.
    m_themeItem = new NavButton(dark ? tr("Light mode") : tr("Dark mode"), this,
                                dark ? NavButton::Sun : NavButton::Moon);
    m_themeItem->setToolTip(dark ? tr("Switch to the light theme") : tr("Switch to the dark theme"));
    connect(m_themeItem, &QAbstractButton::clicked, this, &Sidebar::themeToggleRequested);
    footer->addWidget(m_themeItem);
    m_infoItem = new NavButton(tr("Info"), this, NavButton::Info);
    connect(m_infoItem, &QAbstractButton::clicked, this, &Sidebar::infoRequested);
    footer->addWidget(m_infoItem);

    auto *card = new QFrame(this);
    // The card alone (".QFrame"), not the label in it, which stays see-through.
    card->setStyleSheet(QStringLiteral(".QFrame { background: %1; border-radius: 12px; }").arg(colorName(Tokens::bg)));
    // Its face hides the backdrop: the glow drifting behind the sidebar's foot repaints around it.
    setOpaqueBody(card, 12);
    auto *cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->setSpacing(10);
    m_hamburger = new Hamburger(card);
    // Folding is done here at once, without a signal to the window.
    connect(m_hamburger, &QAbstractButton::clicked, this, [this] { setCollapsed(!m_collapsed, true); });
    cardLayout->addWidget(m_hamburger);
    m_version = new QLabel(versionText, card);
    // Keeps QLabel from reading a version text with angle brackets as rich text.
    m_version->setTextFormat(Qt::PlainText);
    m_version->setFont(cadrel::monoFont(12, 400));
    setTextTone(m_version, TextTone::Faint);
    cardLayout->addWidget(m_version, 1);
    footer->addWidget(card);
    layout->addLayout(footer);

    m_highlightAnimation = new QVariantAnimation(this);
    m_highlightAnimation->setEasingCurve(kitEasingCurve());
    connect(m_highlightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_highlight->setGeometry(value.toRect()); });
    m_widthAnimation = new QVariantAnimation(this);
    m_widthAnimation->setEasingCurve(kitEasingCurve(0.7));
    // A fixed width sets minimum and maximum together, so the layout around the column has to
    // follow each step.
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedWidth(value.toInt()); });
    connect(m_widthAnimation, &QVariantAnimation::finished, this, &Sidebar::onCollapseFinished);

    // Comes last because it uses the items, the Info item, the plate and the plate's animation.
    setCurrentIndex(0, false);
}

// Cannot be inline in the header: Highlight is only declared there, and the conversion to QWidget
// needs the full class. The same holds for collapseButton.
QWidget *Sidebar::highlight() const
{
    return m_highlight;
}

QAbstractButton *Sidebar::collapseButton() const
{
    return m_hamburger;
}

bool Sidebar::motionEnabled() const
{
    return Motion::enabled();
}

QList<NavButton *> Sidebar::allItems() const
{
    QList<NavButton *> all = m_items;
    all << m_infoItem << m_themeItem;
    return all;
}

void Sidebar::setCurrentIndex(int index, bool animate)
{
    // The index is not checked: one past the last item leaves every item inactive, and
    // placeHighlight then hides the plate as it does for a negative one.
    m_currentIndex = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setActive(i == index);
    m_infoItem->setActive(index < 0);
    placeHighlight(animate);
}

void Sidebar::placeHighlight(bool animate)
{
    if (m_currentIndex < 0 || m_currentIndex >= m_items.size()) {
        // Stopped as well as hidden, so that no later step goes on moving a plate nobody sees.
        m_highlightAnimation->stop();
        m_highlight->hide();
        return;
    }
    // The 14 matches kPlateInset and has to change with it. An item at (10, 6) of 216 × 40 px
    // gives a target at (-4, -8) of 244 × 68 px, and the plate painted inside it covers the item
    // exactly.
    const QRect target = m_items[m_currentIndex]->geometry().adjusted(-14, -14, 14, 14);
    // Asked before show() changes the answer. A plate that was hidden has no meaningful place to
    // slide from, so it jumps to the target.
    const bool wasHidden = m_highlight->isHidden();
    m_highlight->show();
    // Below its siblings, so that the items draw over the plate.
    m_highlight->lower();
    m_highlightAnimation->stop();
    if (animate && !wasHidden && motionEnabled()) {
        m_highlightAnimation->setDuration(360);
        // Starting from the present geometry lets a second choice during a slide carry on from
        // there without a jump.
        m_highlightAnimation->setStartValue(m_highlight->geometry());
        m_highlightAnimation->setEndValue(target);
        m_highlightAnimation->start();
    } else {
        m_highlight->setGeometry(target);
    }
}

void Sidebar::setItemLive(int index, bool live)
{
    if (index < 0 || index >= m_items.size())
        return;
    NavButton *item = m_items[index];
    Dot *dot = item->liveDot();
    // Remembers the live state apart from the dot's visibility, since a live dot is hidden while
    // its item is collapsed; onCollapseFinished reads it to bring the dot back.
    dot->setProperty("on", live);
    dot->setPulsing(live, 1200);
    dot->setVisible(live && !item->isCollapsed());
}

void Sidebar::setCollapsed(bool collapsed, bool animate)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    // Folding hides the texts before the width shrinks, while unfolding shows them only in
    // onCollapseFinished, once there is room. The narrow column therefore never has to hold them.
    if (collapsed) {
        m_bigLogo->hide();
        m_caption->hide();
        m_version->hide();
        for (NavButton *item : allItems())
            item->setCollapsed(true);
    }
    m_smallLogo->setVisible(collapsed);

    // Stopping short of the end emits no finished signal, so a fold that is reversed midway does
    // not run onCollapseFinished for the direction given up.
    m_widthAnimation->stop();
    const int target = collapsed ? CollapsedWidth : ExpandedWidth;
    if (animate && motionEnabled()) {
        m_widthAnimation->setDuration(300);
        // A reversal at 150 px goes on from 150 instead of jumping to either end.
        m_widthAnimation->setStartValue(width());
        m_widthAnimation->setEndValue(target);
        m_widthAnimation->start();
    } else {
        setFixedWidth(target);
        // No animation runs here to emit finished, so the closing step is called directly.
        onCollapseFinished();
    }
}

void Sidebar::onCollapseFinished()
{
    if (!m_collapsed) {
        m_bigLogo->show();
        m_caption->show();
        m_version->show();
        for (NavButton *item : allItems()) {
            item->setCollapsed(false);
            // An item without the property yields an invalid QVariant, which reads as false, so
            // its dot stays hidden.
            item->liveDot()->setVisible(item->liveDot()->property("on").toBool());
        }
    }
    // The items have a new width now; the plate follows without a slide, in both directions.
    placeHighlight(false);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The items can move without a change of index. Placing the plate without animation also ends
    // a slide in progress, whose target would be out of date.
    if (watched == m_itemsContainer
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeHighlight(false);
    const bool placed = event->type() == QEvent::Move || event->type() == QEvent::Resize
        || event->type() == QEvent::Show || event->type() == QEvent::Hide;
    // Hide and Show count too, because a dot may keep the plate's colour only while the plate is
    // there.
    if (placed
        && (watched == m_highlight
            || std::any_of(m_items.cbegin(), m_items.cend(),
                           [watched](NavButton *item) { return item->liveDot() == watched; })))
        placeLiveDotsOnPlate();
    return QFrame::eventFilter(watched, event);
}

void Sidebar::placeLiveDotsOnPlate()
{
    // The plate the highlight paints, and the part of it its rounded corners leave whole.
    const QRect plate =
        m_highlight->geometry().adjusted(kPlateInset, kPlateInset, -kPlateInset, -kPlateInset);
    // Two overlapping bands stand in for the rounded shape. A plate of 216 × 40 px gives one of
    // 196 × 40 and one of 216 × 20, and a dot must lie wholly in one of them; one that reaches
    // into a 10 px corner square does not count.
    const QRect across = plate.adjusted(kPlateRadius, 0, -kPlateRadius, 0);
    const QRect down = plate.adjusted(0, kPlateRadius, 0, -kPlateRadius);
    for (NavButton *item : std::as_const(m_items)) {
        Dot *dot = item->liveDot();
        // The plate is in the container's coordinates, so the item's position is added to the
        // dot's.
        const QRect onContainer = dot->geometry().translated(item->pos());
        // Only the current item draws nothing under its dot; the plate must rest, not pass.
        const bool onPlate = !m_highlight->isHidden() && item->isActive()
            && (across.contains(onContainer) || down.contains(onContainer));
        dot->setUnderColor(onPlate ? Tokens::inverse : QColor());
    }
}

void Sidebar::paintEvent(QPaintEvent *event)
{
    // The glass is a card's face in a see-through surface.
    QPainter painter(this);
    paintCardFace(m_glass, painter, event->region(), rect(), Tokens::line, withAlpha(Tokens::surface, 0.72));
}

} // namespace cadrel
