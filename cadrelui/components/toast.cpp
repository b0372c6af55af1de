/*
 * Shows a message capsule near the bottom of a window, holds it and fades it out. showToast finds
 * or creates the window's one toast, and showMessage starts the fade in and the hold timer, whose
 * timeout starts fadeOut. Both fades share one animation and begin at the current opacity, so a
 * message arriving during a fade out turns it around without a jump. Opacity also sets the
 * vertical position.
 */
#include "cadrelui/components/toast.h"

#include "cadrelui/components/shadow.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace cadrel {

namespace {

// The object name by which showToast finds an existing toast again.
const QString toastName = QStringLiteral("cadrelToast");

QFont toastFont()
{
    return cadrel::font(13.5, 500);
}

// The capsule inside the widget: the margins leave room for the shadow.
QRectF capsule(const QRect &widgetRect)
{
    // The height of 64 set in showMessage leaves a capsule of 64 - 6 - 18 = 40, and the added
    // width of 56 less 24 of margins leaves 16 px on each side of the text.
    return QRectF(widgetRect).adjusted(12, 6, -12, -18);
}

} // namespace

Toast::Toast(QWidget *window)
    : QWidget(window)
    , m_fade(new QVariantAnimation(this))
    , m_hold(new QTimer(this))
{
    setObjectName(toastName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_fade->setEasingCurve(kitEasingCurve());
    m_hold->setSingleShot(true);

    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        placeAt(m_opacity);
        update();
    });
    // Both fades end here; only one that ended near zero may hide the widget.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_opacity <= 0.01)
            hide();
    });
    connect(m_hold, &QTimer::timeout, this, &Toast::fadeOut);
}

void Toast::placeAt(qreal opacity)
{
    const QWidget *owner = parentWidget();
    if (!owner)
        return;
    const int x = (owner->width() - width()) / 2;
    // The last term slides the toast: at opacity 0 it sits 10 px lower, at 0.5 it is 5 px lower,
    // and at 1 it rests 28 px above the window's bottom edge.
    const int y = owner->height() - height() - 28 + int(10 * (1 - opacity));
    move(x, y);
}

void Toast::showMessage(const QString &text)
{
    m_text = text;
    resize(QFontMetrics(toastFont()).horizontalAdvance(text) + 56, 64);
    // Start from where the present opacity puts it, centred for the new width.
    placeAt(m_opacity);
    show();
    raise();

    m_fade->stop();
    m_fade->setDuration(motionMs(350));
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(1.0);
    // With a zero duration the end state is set directly instead of through animation steps.
    if (m_fade->duration() != 0) {
        m_fade->start();
    } else {
        m_opacity = 1.0;
        placeAt(m_opacity);
        update();
    }
    // Starting a running timer restarts it, so a new message gets the full hold. The time counts
    // from the start of the fade in, not its end.
    m_hold->start(1800);
}

void Toast::fadeOut()
{
    m_fade->stop();
    m_fade->setDuration(motionMs(250));
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(0.0);
    if (m_fade->duration() != 0) {
        m_fade->start();
    } else {
        m_opacity = 0;
        hide();
    }
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QRectF r = capsule(rect());
    const qreal radius = r.height() / 2;

    QColor shadow = Tokens::shadow;
    shadow.setAlphaF(0.5f);
    drawShadow(&p, r, radius, 10, 20, -10, shadow);

    p.setPen(Qt::NoPen);
    p.setBrush(Tokens::inverse);
    p.drawRoundedRect(r, radius, radius);

    p.setFont(toastFont());
    p.setPen(Tokens::onInverse);
    p.drawText(r, Qt::AlignCenter, m_text);
}

void showToast(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    auto *toast = window->findChild<Toast *>(toastName, Qt::FindDirectChildrenOnly);
    // The window becomes the toast's parent and deletes it along with its other children.
    if (!toast)
        toast = new Toast(window);
    toast->showMessage(text);
}

} // namespace cadrel
