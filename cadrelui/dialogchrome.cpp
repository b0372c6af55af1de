#include "cadrelui/dialogchrome.h"

#include "cadrelui/components/shadow.h"
#include "cadrelui/dimoverlay.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/translucency.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace cadrel {

namespace {

// The transparent margin around the card that holds its shadow.
constexpr int MarginLeft = 28;
constexpr int MarginTop = 18;
constexpr int MarginRight = 28;
constexpr int MarginBottom = 44;
constexpr int ExtraWidth = MarginLeft + MarginRight;
// Limits and explicit sizes grow by this much; across it is exactly the margins, down it also
// leaves room for the header.
constexpr int ExtraHeight = 124;
// Without translucent windows there is no shadow margin, only the header.
constexpr int HeaderExtraHeight = ExtraHeight - MarginTop - MarginBottom;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QIcon makeCloseIcon()
{
    static QIcon icon;
    if (icon.isNull()) {
        for (const qreal ratio : {1.0, 2.0}) {
            const int side = int(std::lround(12 * ratio));
            QPixmap pixmap(side, side);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Tokens::muted, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(2, 2), QPointF(10, 10));
            painter.drawLine(QPointF(10, 2), QPointF(2, 10));
            painter.end();
            icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
        }
    }
    return icon;
}

void applyDialogChrome(QDialog *dialog, const QString &subtitle)
{
    if (!dialog || dialog->property("cadrelDialog").toBool())
        return;
    dialog->setProperty("cadrelDialog", true);

    const bool resized = dialog->testAttribute(Qt::WA_Resized);
    const QSize size = dialog->size();
    const QSize minimum = dialog->minimumSize();
    const QSize maximum = dialog->maximumSize();

    dialog->setWindowFlags((dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Dialog
                           | Qt::FramelessWindowHint);
    // Where nothing composites the window, its transparent margin would be black: the card then
    // fills the whole window and casts no shadow.
    const bool floating = translucentWindowsWork();
    dialog->setProperty("cadrelFloating", floating);
    if (floating)
        dialog->setAttribute(Qt::WA_TranslucentBackground);
    const int extraWidth = floating ? ExtraWidth : 0;
    const int extraHeight = floating ? ExtraHeight : HeaderExtraHeight;
    setStyleProperty(dialog, "cadrelChrome", true);

    auto *content = new QWidget(dialog);
    content->setObjectName(QStringLiteral("cadrelDialogContent"));
    // Setting a widget's layout on another widget moves it there with all its widgets.
    if (QLayout *own = dialog->layout())
        content->setLayout(own);

    auto *header = new QWidget(dialog);
    header->setObjectName(QStringLiteral("cadrelDialogHeader"));
    header->setCursor(Qt::SizeAllCursor);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(24, 20, 18, 6);
    headerLayout->setSpacing(12);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(dialog->windowTitle(), header);
    title->setTextFormat(Qt::PlainText);
    title->setFont(cadrel::font(19, 600));
    title->setCursor(Qt::SizeAllCursor);
    texts->addWidget(title);
    auto *subtitleLabel = new QLabel(subtitle, header);
    subtitleLabel->setTextFormat(Qt::PlainText);
    setStyleProperty(subtitleLabel, "role", QStringLiteral("muted"));
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setHidden(subtitle.isEmpty());
    texts->addWidget(subtitleLabel);
    headerLayout->addLayout(texts, 1);

    auto *close = new QPushButton(header);
    close->setIcon(makeCloseIcon());
    close->setIconSize(QSize(12, 12));
    setStyleProperty(close, "iconRound", true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(DialogChrome::tr("Close"));
    // Enter answers the dialog's own default, never the header's close.
    close->setAutoDefault(false);
    // Through the virtual slot, so a dialog's own reject runs.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    headerLayout->addWidget(close, 0, Qt::AlignTop);

    auto *frame = new QVBoxLayout(dialog);
    if (floating)
        frame->setContentsMargins(MarginLeft, MarginTop, MarginRight, MarginBottom);
    else
        frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(header, 0);
    frame->addWidget(content, 1);

    new DialogChrome(dialog, header, title, subtitleLabel);

    const QList<QDialogButtonBox *> boxes = dialog->findChildren<QDialogButtonBox *>();
    for (QDialogButtonBox *box : boxes) {
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            button->setCursor(Qt::PointingHandCursor);
            const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
            if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole
                || role == QDialogButtonBox::ApplyRole)
                setStyleProperty(button, "primary", true);
        }
    }

    const auto grown = [](int value, int extra) { return int(std::min<qint64>(qint64(value) + extra, QWIDGETSIZE_MAX)); };
    if (minimum.width() > 0 || minimum.height() > 0)
        dialog->setMinimumSize(grown(minimum.width(), extraWidth), grown(minimum.height(), extraHeight));
    if (maximum.width() < QWIDGETSIZE_MAX || maximum.height() < QWIDGETSIZE_MAX)
        dialog->setMaximumSize(grown(maximum.width(), extraWidth), grown(maximum.height(), extraHeight));
    if (resized)
        dialog->resize(size + QSize(extraWidth, extraHeight));

    const QString sheet = dialog->styleSheet();
    if (!sheet.isEmpty() && floating)
        dialog->setStyleSheet(sheet
                              + QStringLiteral("\nQDialog { background: transparent; }\n"
                                               "#cadrelDialogHeader, #cadrelDialogContent { background: transparent; }"));
}

void fitDialogToArea(QDialog *dialog, const QSize &available)
{
    if (!dialog || available.isEmpty())
        return;
    // A minimum taller or wider than the screen would push the dialog's own buttons off it;
    // the dialog's content scrolls instead.
    if (dialog->minimumWidth() > available.width())
        dialog->setMinimumWidth(available.width());
    if (dialog->minimumHeight() > available.height())
        dialog->setMinimumHeight(available.height());
    if (QLayout *layout = dialog->layout())
        layout->activate();
    const QSize size = dialog->sizeHint()
                           .expandedTo(dialog->minimumSize())
                           .boundedTo(dialog->maximumSize())
                           .boundedTo(available);
    dialog->resize(size);
}

namespace {

void growDialogNow(QDialog *dialog, QWidget *grown)
{
    if (!dialog || !dialog->isVisible() || !grown->isVisibleTo(dialog))
        return;
    // The grown widget's own need, read directly: the hints cached up its chain of layouts
    // catch up only one posted layout request at a time.
    int need = grown->sizeHint().height();
    if (grown->hasHeightForWidth() && grown->heightForWidth(grown->width()) > 0)
        need = grown->heightForWidth(grown->width());
    const int lacking = need - grown->height();
    if (lacking <= 0)
        return;
    QSize size = QSize(dialog->width(), dialog->height() + lacking).boundedTo(dialog->maximumSize());
    const QScreen *screen = dialog->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (!area.isEmpty())
        size = size.boundedTo(area.size());
    if (size == dialog->size())
        return;
    dialog->resize(size);
    if (area.isEmpty())
        return;
    QPoint to = dialog->pos();
    to.setX(std::clamp(to.x(), area.left(), area.right() + 1 - size.width()));
    to.setY(std::clamp(to.y(), area.top(), area.bottom() + 1 - size.height()));
    if (to != dialog->pos())
        dialog->move(to);
}

} // namespace

void growDialogToContent(QDialog *dialog, QWidget *grown)
{
    if (!dialog || !grown || !dialog->isVisible())
        return;
    // Widgets just added to a shown layout show themselves through a queued call; this runs
    // after them, so their room is counted.
    QMetaObject::invokeMethod(
        grown, [dialog = QPointer<QDialog>(dialog), grown] { growDialogNow(dialog, grown); },
        Qt::QueuedConnection);
}

DialogChrome::DialogChrome(QDialog *dialog, QWidget *header, QLabel *titleLabel, QLabel *subtitleLabel)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_header(header)
    , m_title(titleLabel)
    , m_subtitle(subtitleLabel)
    , m_fade(new QVariantAnimation(this))
{
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(kitEasingCurve());
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyFade(value.toReal()); });
    dialog->installEventFilter(this);
    header->installEventFilter(this);
}

bool DialogChrome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (QWindow *handle = m_dialog->windowHandle()) {
                handle->startSystemMove();
                return true;
            }
        }
        return false;
    }
    if (watched != m_dialog)
        return false;

    switch (event->type()) {
    case QEvent::Show:
        // Before the dialog centres itself over its opener. A dialog its opener did not size
        // gets its whole content where the screen has room; Qt alone stops at two thirds.
        if (!m_dialog->testAttribute(Qt::WA_Resized)) {
            if (QScreen *screen = m_dialog->screen())
                fitDialogToArea(m_dialog, screen->availableGeometry().size());
            m_dialog->setAttribute(Qt::WA_Resized, false);
        }
        break;
    case QEvent::Paint:
        paintCard();
        break;
    case QEvent::ShowToParent:
        // Sent once the dialog has been shown and has placed itself over its parent (the plain
        // show event comes before that, when its position is still the old one).
        onShow();
        break;
    case QEvent::Hide:
        if (m_overlay)
            m_overlay->deleteLater();
        m_overlay = nullptr;
        break;
    case QEvent::WindowTitleChange:
        m_title->setText(m_dialog->windowTitle());
        break;
    default:
        break;
    }
    return false;
}

void DialogChrome::paintCard()
{
    QPainter painter(m_dialog);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_dialog->property("cadrelFloating").toBool()) {
        // An opaque window: the card is the whole window, square, with its hairline.
        painter.fillRect(m_dialog->rect(), Tokens::surface);
        painter.setPen(QPen(Tokens::line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(m_dialog->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    const QRectF card = QRectF(m_dialog->rect()).adjusted(MarginLeft, MarginTop, -MarginRight, -MarginBottom);
    drawShadow(&painter, card, 20, 20, 44, -14, withAlpha(Tokens::shadow, isDark() ? 0.6 : 0.3));
    drawShadow(&painter, card, 20, 1, 3, 0, withAlpha(Tokens::shadow, 0.06));
    painter.setPen(QPen(Tokens::line, 1));
    painter.setBrush(Tokens::surface);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

void DialogChrome::onShow()
{
    QWidget *parent = m_dialog->parentWidget();
    QWidget *window = parent ? parent->window() : nullptr;
    // A dialog opened from a chromed dialog does not dim its opener a second time.
    if (window && !window->property("cadrelDialog").toBool() && !m_overlay) {
        auto *overlay = new DimOverlay(window);
        overlay->show();
        overlay->raise();
        m_overlay = overlay;
    }

    m_restingPos = m_dialog->pos();
    if (Motion::enabled()) {
        m_dialog->setWindowOpacity(0.0);
        m_fade->stop();
        m_fade->setDuration(180);
        m_fade->start();
    } else if (m_overlay) {
        m_overlay->setProgress(1.0);
    }
}

void DialogChrome::applyFade(qreal value)
{
    m_dialog->setWindowOpacity(value);
    m_dialog->move(m_restingPos.x(), m_restingPos.y() + int(std::lround((1.0 - value) * 12.0)));
    if (m_overlay)
        m_overlay->setProgress(value);
}

} // namespace cadrel
