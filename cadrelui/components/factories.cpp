/*
 * Assembles small widgets and leaves much of their look to the stylesheet, which can select on the
 * dynamic properties set here. The card header builds its texts with the label factory. The
 * collapse button carries behaviour: its state starts from the default or a stored setting, and
 * from then on its toggled signal drives the body's visibility, the chevron and the stored value.
 * Creation and toggling both go through applyCollapse, so button and body follow one rule.
 */
#include "cadrelui/components/factories.h"

#include "cadrelui/store/settingssync.h"
#include "cadrelui/theme/tokens.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace cadrel {

namespace {

QPixmap chevronPixmap(bool open, int ratio)
{
    QPixmap pixmap(14 * ratio, 14 * ratio);
    // The ratio is set before painting starts, so the points below stay in a 14-unit square at
    // either scale: at ratio 2 the pixmap is 28 × 28 pixels and the open chevron's tip (7, 5)
    // lands at (14, 10).
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Tokens::muted, 1.7);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPolygonF points = open
        ? QPolygonF({QPointF(3, 9), QPointF(7, 5), QPointF(11, 9)})
        : QPolygonF({QPointF(3, 5.5), QPointF(7, 9.5), QPointF(11, 5.5)});
    p.drawPolyline(points);
    return pixmap;
}

} // namespace

QLabel *makeLabel(const QString &text, const char *role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The format is set before the text, so markup in the text is not interpreted even for a
    // moment.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (role)
        label->setProperty("role", QString::fromLatin1(role));
    return label;
}

QPushButton *makeButton(const QString &text, bool primary, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    if (primary)
        button->setProperty("primary", true);
    return button;
}

QHBoxLayout *makeCardHeader(const QString &title, const QString &subtitle, QWidget *trailing,
                            QLabel **titleLabel, QLabel **subtitleLabel)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *titleWidget = makeLabel(title, "h2");
    texts->addWidget(titleWidget);
    QLabel *subtitleWidget = nullptr;
    // An empty but non-null subtitle still gets its label, which a caller can fill later through
    // subtitleLabel.
    if (!subtitle.isNull()) {
        subtitleWidget = makeLabel(subtitle, "muted");
        subtitleWidget->setWordWrap(true);
        texts->addWidget(subtitleWidget);
    }
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignTop);

    if (titleLabel)
        *titleLabel = titleWidget;
    if (subtitleLabel)
        *subtitleLabel = subtitleWidget;
    return row;
}

QFrame *makeHairline(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("hairline", true);
    line->setFixedHeight(1);
    return line;
}

QIcon makeChevronIcon(bool open)
{
    QIcon icon;
    icon.addPixmap(chevronPixmap(open, 1), QIcon::Normal, QIcon::Off);
    icon.addPixmap(chevronPixmap(open, 2), QIcon::Normal, QIcon::Off);
    return icon;
}

void applyCollapse(QPushButton *button, QWidget *body, bool open)
{
    if (body)
        body->setVisible(open);
    if (button) {
        button->setIcon(makeChevronIcon(open));
        button->setToolTip(open ? QCoreApplication::translate("cadrel", "Hide")
                                : QCoreApplication::translate("cadrel", "Show"));
    }
}

QPushButton *makeCollapseButton(QWidget *body, bool defaultOpen, const QString &settingsKey,
                                QWidget *parent, const std::function<void()> &beforeOpen)
{
    auto *button = new QPushButton(parent);
    button->setProperty("iconRound", true);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(14, 14));

    bool open = defaultOpen;
    if (!settingsKey.isEmpty())
        open = QSettings().value(settingsKey, defaultOpen).toBool();

    // Set before the signal is connected: restoring the state must not run the handler, which
    // would call beforeOpen a second time and write the setting back.
    button->setChecked(open);
    if (open && beforeOpen)
        beforeOpen();
    applyCollapse(button, body, open);

    // The body may be deleted before the button: a guarded pointer keeps a later toggle safe.
    const QPointer<QWidget> guardedBody(body);
    // The key and beforeOpen are copied into the handler, so whatever beforeOpen refers to must
    // live as long as the button.
    QObject::connect(button, &QPushButton::toggled, button,
                     [button, guardedBody, settingsKey, beforeOpen](bool on) {
        if (on && beforeOpen && guardedBody)
            beforeOpen();
        applyCollapse(button, guardedBody.data(), on);
        if (!settingsKey.isEmpty())
            rigvane::storeSetting(settingsKey, on);
    });
    return button;
}

} // namespace cadrel
