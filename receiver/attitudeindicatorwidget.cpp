/*
 * Draws an artificial horizon that eases towards the latest attitude instead of jumping to it.
 * onAttitude() stores a frame as target values and resets its age; the timer's onTick() ages it,
 * moves the shown values part of the way and repaints. paintEvent() works from the shown values,
 * back to front: the moving horizon with its ladder, the roll scale, the fixed aircraft symbol,
 * then the texts and, when isStale() holds, the veil. Toggling an inversion box flips the held
 * angles and passes the changed configuration to the controller.
 */
#include "receiver/attitudeindicatorwidget.h"

#include "core/rigvanecontroller.h"
#include "core/telemetrystate.h"
#include "profiles/helicopterconfig.h"
#include "profiles/profilemanager.h"
#include "receiver/instrumentfont.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QtMath>

#include <cmath>

namespace rigvane {

namespace {

const char *const CheckBoxSheet =
    "QCheckBox { color: #D4D4D4; background: rgba(20,26,34,170); border: 1px solid #383838; "
    "border-radius: 6px; padding: 4px 8px; font: bold 10pt 'Consolas'; }"
    "QCheckBox:hover { color: #ffffff; }QCheckBox::indicator { width: 14px; height: 14px; }";

// A point at radius r around c, at angle degrees counter-clockwise from 3 o'clock.
QPointF polar(const QPointF &c, double r, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    // Screen y grows downwards, so the sine is subtracted: 90 degrees gives the point straight
    // above c.
    return QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
}

} // namespace

AttitudeIndicatorWidget::AttitudeIndicatorWidget(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setWindowTitle(tr("Attitude Indicator"));
    setProperty("cadrelKeepColors", true);
    // Keeps this a top-level window even when a parent is passed in.
    setWindowFlag(Qt::Window);
    // Qt does not clear the background under this attribute, so paintEvent() has to cover the
    // whole widget itself; the sky and ground rectangles do that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Closing the main window quits the program and stops the car; a window of its own
    // (perhaps on another screen) must not keep it transmitting.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(640, 360);
    instrumentFamily();

    m_close = new QPushButton(QStringLiteral("✕"), this);
    m_close->setObjectName(QStringLiteral("attitudeClose"));
    m_close->setFixedSize(36, 36);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(20,26,34,200); color: #D4D4D4; border: 1px solid #383838; "
        "border-radius: 18px; font-size: 16pt; padding: 0; min-height: 0; }QPushButton:hover { background: rgba(60,70,86,230); color: #fff; }"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    const auto box = [this](const QString &text, const char *name) {
        auto *check = new QCheckBox(text, this);
        check->setObjectName(QLatin1String(name));
        check->setStyleSheet(QString::fromLatin1(CheckBoxSheet));
        check->setCursor(Qt::PointingHandCursor);
        // A click on a box leaves the keyboard focus where it was.
        check->setFocusPolicy(Qt::NoFocus);
        return check;
    };
    m_invertPitch = box(tr("Invert Pitch"), "invertPitch");
    m_invertRoll = box(tr("Invert Roll"), "invertRoll");
    m_invertYaw = box(tr("Invert Yaw"), "invertYaw");

    // A null controller is allowed: the boxes then start unchecked. The states are set before
    // toggled is connected below, so loading them does not run onInvertToggled() and write the
    // configuration back.
    if (controller) {
        const HelicopterConfig config = controller->profileManager()->helicopterConfig();
        m_invertPitch->setChecked(config.invertPitch);
        m_invertRoll->setChecked(config.invertRoll);
        m_invertYaw->setChecked(config.invertYaw);
    }
    for (QCheckBox *check : {m_invertPitch, m_invertRoll, m_invertYaw})
        connect(check, &QCheckBox::toggled, this, &AttitudeIndicatorWidget::onInvertToggled);

    if (controller) {
        connect(controller->telemetryState(), &TelemetryState::heliAttitudeReceived, this, &AttitudeIndicatorWidget::onAttitude);
        connect(controller, &QObject::destroyed, this, &QWidget::close);
        if (const TelemetryState *telemetry = controller->telemetryState();
            telemetry && telemetry->isHeliAttitudeValid()) {
            // Shown and target values start equal, so the first paint has the attitude in place
            // rather than sweeping up from zero. The age starts at zero as well, so this stored
            // attitude counts as fresh for about a second even if no frame follows.
            m_pitch = m_targetPitch = telemetry->heliPitchDeg();
            m_roll = m_targetRoll = telemetry->heliRollDeg();
            m_yaw = m_targetYaw = telemetry->heliYawDeg();
            m_hasAttitude = true;
        }
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("attitudeTick"));
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &AttitudeIndicatorWidget::onTick);
    // The timer drives the easing and also serves as the clock for isStale(), so stopping it would
    // freeze the age of the last frame.
    m_timer->start();
}

bool AttitudeIndicatorWidget::isStale() const
{
    // The age is counted in ticks, not read from a clock: 30 ticks give 0.99 and are still fresh,
    // the 31st gives 1.023 and is stale. The factor 0.033 is TickMs in seconds, so the two must
    // change together.
    return !m_hasAttitude || m_ticksSinceFrame * 0.033 > 1.0;
}

QString AttitudeIndicatorWidget::readout() const
{
    return QStringLiteral("PITCH %1°    ROLL %2°")
        .arg(double(m_pitch), 0, 'f', 1)
        .arg(double(m_roll), 0, 'f', 1);
}

void AttitudeIndicatorWidget::onAttitude(float pitchDeg, float rollDeg, float yawDeg)
{
    // The shown values are left alone here; onTick() brings them to these targets.
    m_targetPitch = pitchDeg;
    m_targetRoll = rollDeg;
    m_targetYaw = yawDeg;
    m_ticksSinceFrame = 0;
    m_hasAttitude = true;
}

void AttitudeIndicatorWidget::onTick()
{
    ++m_ticksSinceFrame;
    // Closes 35 percent of the remaining gap per tick. With the shown pitch at 0 and the target at
    // 10 the next values are 3.5, 5.8 and 7.3, so a step is mostly caught up within a few ticks.
    m_pitch += (m_targetPitch - m_pitch) * Smoothing;
    m_roll += (m_targetRoll - m_roll) * Smoothing;
    m_yaw += (m_targetYaw - m_yaw) * Smoothing;
    update();
}

// Compares the boxes with the stored configuration to find which axis changed, so the flips must
// run before the new states are written into config. The configuration is read afresh and only its
// three inversion fields are altered, which keeps the other settings as they are.
void AttitudeIndicatorWidget::onInvertToggled()
{
    if (!m_controller)
        return;
    HelicopterConfig config = m_controller->profileManager()->helicopterConfig();
    // The controller inverts from the next frame on; the display flips now to match it.
    const auto flip = [](bool now, bool stored, float &target, float &shown) {
        if (now != stored) {
            // Target and shown value change sign together: a pitch at 8 on its way to 10 becomes
            // -8 on its way to -10. Flipping just the target would make the horizon swing through
            // level.
            target = -target;
            shown = -shown;
        }
    };
    flip(m_invertPitch->isChecked(), config.invertPitch, m_targetPitch, m_pitch);
    flip(m_invertRoll->isChecked(), config.invertRoll, m_targetRoll, m_roll);
    flip(m_invertYaw->isChecked(), config.invertYaw, m_targetYaw, m_yaw);
    config.invertPitch = m_invertPitch->isChecked();
    config.invertRoll = m_invertRoll->isChecked();
    config.invertYaw = m_invertYaw->isChecked();
    m_controller->setHelicopterConfig(config);
    update();
}

void AttitudeIndicatorWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AttitudeIndicatorWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // 52 is the button's 36 px width plus a 16 px margin to the right edge.
    m_close->move(width() - 52, 16);
    // The boxes are stacked upwards from the bottom edge with 6 px between them, so yaw, first in
    // the list, ends up lowest. adjustSize() comes first because the position depends on the final
    // height.
    int bottom = height() - 16;
    for (QCheckBox *check : {m_invertYaw, m_invertRoll, m_invertPitch}) {
        check->adjustSize();
        check->move(16, bottom - check->height());
        bottom = check->y() - 6;
    }
}

void AttitudeIndicatorWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const float m = float(qMin(width(), height()));
    const QPointF c(width() / 2.0, height() / 2.0);
    // Pixels per degree of pitch, taken from the shorter side so that the scale suits either
    // orientation. In a view 720 px high it is 10.08, and 10 degrees of pitch shift the horizon by
    // about 101 px.
    const float k = 0.014f * m;
    const float r = 0.4f * m;

    p.save();
    // The order matters: the pitch shift comes after the rotation and so runs along the tilted
    // vertical, not the screen's. A positive roll turns the horizon counter-clockwise, since the
    // painter's positive angles are clockwise, and a positive pitch moves it down.
    p.translate(c);
    p.rotate(-double(m_roll));
    p.translate(0, double(k * m_pitch));
    drawHorizon(p, k);
    // Back to plain widget coordinates: the scale, the symbol and the texts do not move with the
    // horizon.
    p.restore();
    drawRollScale(p, c, r);
    drawAircraftSymbol(p, c, r);
    drawOverlay(p);
}

void AttitudeIndicatorWidget::drawHorizon(QPainter &p, float k)
{
    // Large enough to reach the corners when the horizon is rolled and shifted. A corner lies half
    // a diagonal from the centre and 90 degrees of pitch add 1.26 times the shorter side, at most
    // 0.89 diagonals, so 1.39 of the 1.5 are used.
    const double b = 1.5 * std::hypot(double(width()), double(height()));
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(-b, -b, 2 * b, b), QColor(QStringLiteral("#3d7fd1")));
    p.fillRect(QRectF(-b, 0, 2 * b, b), QColor(QStringLiteral("#7a5128")));
    p.setPen(QPen(QColor(QStringLiteral("#ffffff")), 3));
    p.drawLine(QPointF(-b, 0), QPointF(b, 0));
    drawPitchLadder(p, k);
}

QRectF AttitudeIndicatorWidget::ladderNumberRect(double half, double y, bool left)
{
    // Both boxes keep 10 px from the rung: for a half width of 50 the left one spans -110 to -60
    // and the right one 60 to 110.
    return left ? QRectF(-half - 60, y - 12, 50, 24) : QRectF(half + 10, y - 12, 50, 24);
}

int AttitudeIndicatorWidget::ladderNumberFlags(bool left)
{
    // Aligning towards the rung keeps that gap the same whatever the number's width.
    return (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextDontClip;
}

QString AttitudeIndicatorWidget::staleMessage()
{
    return tr("NO ATTITUDE TELEMETRY\n\nWaiting for CRSF ATTITUDE (0x1E) from the flight controller…");
}

QFont AttitudeIndicatorWidget::staleMessageFont(const QSize &view)
{
    // 22 px where it fits, smaller (wrapped) in a small view, so no line runs off an edge.
    const QRect room(0, 0, view.width() - 2 * StaleMargin, view.height());
    // Tries 22 down to 11 px and takes the first size whose wrapped text fits in both directions.
    // The width is checked too, because a single long word cannot be wrapped. If none fits, 10 px
    // is returned without a check.
    for (int px = 22; px > 10; --px) {
        const QFont font = instrumentFont(px, true);
        const QRect needed = QFontMetrics(font).boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, staleMessage());
        if (needed.width() <= room.width() && needed.height() <= room.height())
            return font;
    }
    return instrumentFont(10, true);
}

void AttitudeIndicatorWidget::drawPitchLadder(QPainter &p, float k)
{
    p.setFont(instrumentFont(int(qMax(8.0f * k, 10.0f)), true));
    const QColor colour(QStringLiteral("#ECECEC"));
    for (int o = -80; o <= 80; o += 5) {
        // Zero is the horizon line, which drawHorizon() has already drawn.
        if (o == 0)
            continue;
        const bool major = o % 10 == 0;
        p.setPen(QPen(colour, major ? 2.5 : 1.5));
        const double half = (major ? 0.08 : 0.04) * width();
        // Positive angles lie above the horizon. The rung for +10 is at -10k, and a pitch of 10
        // shifts the painter by +10k, which puts that rung at the centre of the view.
        const double y = -o * double(k);
        p.drawLine(QPointF(-half, y), QPointF(half, y));
        if (major) {
            const QString number = QString::number(std::abs(o));
            p.drawText(ladderNumberRect(half, y, true), ladderNumberFlags(true), number);
            p.drawText(ladderNumberRect(half, y, false), ladderNumberFlags(false), number);
        }
    }
}

void AttitudeIndicatorWidget::drawRollScale(QPainter &p, const QPointF &c, float r)
{
    p.save();
    const QColor colour(QStringLiteral("#ECECEC"));
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF circle(c.x() - r, c.y() - r, 2.0 * r, 2.0 * r);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from 3 o'clock. The arc
    // from 30 to 150 degrees spans the marks for +60 to -60 degrees of roll.
    p.drawArc(circle, 30 * 16, 120 * 16);
    for (int a : {-60, -45, -30, -20, -10, 0, 10, 20, 30, 45, 60}) {
        const bool major = a == 0 || std::abs(a) == 30 || std::abs(a) == 60;
        p.setPen(QPen(colour, major ? 2.5 : 1.5));
        // Roll counts clockwise from the top, so a mark at 30 sits at 60 degrees in polar() terms.
        const double theta = 90.0 - a;
        p.drawLine(polar(c, r, theta), polar(c, r * (1.0 - (major ? 0.06 : 0.035)), theta));
    }
    QPainterPath pointer;
    // The tip at 0.93 r stays just inside the long marks, which end at 0.94 r. The roll is not
    // clamped, so beyond 60 degrees the pointer runs on past the end of the arc.
    pointer.moveTo(polar(c, 0.93 * r, 90.0 - double(m_roll)));
    pointer.lineTo(polar(c, 0.84 * r, 90.0 - double(m_roll - 2.5f)));
    pointer.lineTo(polar(c, 0.84 * r, 90.0 - double(m_roll + 2.5f)));
    pointer.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(QStringLiteral("#ffcc00")));
    p.drawPath(pointer);
    p.restore();
}

void AttitudeIndicatorWidget::drawAircraftSymbol(QPainter &p, const QPointF &c, float r)
{
    p.save();
    const QColor yellow(QStringLiteral("#ffcc00"));
    QPen pen(yellow, 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double x = c.x();
    const double y = c.y();
    // Two wings, with their inner ends bent down, leave a gap around the centre dot, which marks
    // the point where the pitch is read off the ladder.
    p.drawLine(QPointF(x - 0.45 * r, y), QPointF(x - 0.1 * r, y));
    p.drawLine(QPointF(x - 0.1 * r, y), QPointF(x - 0.1 * r, y + 0.06 * r));
    p.drawLine(QPointF(x + 0.1 * r, y), QPointF(x + 0.45 * r, y));
    p.drawLine(QPointF(x + 0.1 * r, y), QPointF(x + 0.1 * r, y + 0.06 * r));
    p.setPen(Qt::NoPen);
    p.setBrush(yellow);
    p.drawEllipse(c, 0.018 * r, 0.018 * r);
    QPainterPath index;
    // The white triangle touches the roll scale's zero mark from inside.
    index.moveTo(x, y - r);
    index.lineTo(x - 0.04 * r, y - r + 0.07 * r);
    index.lineTo(x + 0.04 * r, y - r + 0.07 * r);
    index.closeSubpath();
    p.setBrush(QColor(QStringLiteral("#ffffff")));
    p.drawPath(index);
    p.restore();
}

void AttitudeIndicatorWidget::drawOverlay(QPainter &p)
{
    const int w = width();
    const int h = height();
    p.setPen(QColor(QStringLiteral("#ECECEC")));
    p.setFont(instrumentFont(16, true));
    p.drawText(QRectF(16, 14, 400, 22), Qt::AlignLeft | Qt::AlignVCenter, tr("ATTITUDE INDICATOR"));
    p.setPen(QColor(QStringLiteral("#C2C2C2")));
    p.setFont(instrumentFont(11, false));
    p.drawText(QRectF(16, 36, 400, 18), Qt::AlignLeft | Qt::AlignVCenter, tr("Artificial Horizon for RC Aircraft"));
    p.setPen(QColor(QStringLiteral("#F5F5F5")));
    p.setFont(instrumentFont(18, true));
    p.drawText(QRectF(0, h - 44, w, 30), Qt::AlignCenter, readout());
    // Painted last so that the veil dims the instrument and the read-out, which keeps its last
    // values. The buttons and boxes are child widgets, drawn above this painting, and stay bright.
    if (isStale()) {
        p.fillRect(rect(), QColor(0, 0, 0, 120));
        p.setPen(QColor(QStringLiteral("#ffb020")));
        p.setFont(staleMessageFont(size()));
        p.drawText(rect().adjusted(StaleMargin, 0, -StaleMargin, 0), Qt::AlignCenter | Qt::TextWordWrap,
                   staleMessage());
    }
}

} // namespace rigvane
