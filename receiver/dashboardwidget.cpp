/*
 * Simulates a speed from throttle and brake and paints it as a racing dashboard. On each timer
 * tick the widget reads the controller's live values, advance() moves the speed by one fixed time
 * step, and a repaint is requested if something visible changed. step() takes the same path with
 * given inputs. Speed and top speed stay in km/h throughout; the conversion to mph happens in
 * paintEvent(), for the texts alone.
 */
#include "receiver/dashboardwidget.h"

#include "core/rigvanecontroller.h"
#include "profiles/axissettings.h"
#include "receiver/dashboardsettingsdialog.h"
#include "receiver/instrumentfont.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// Seconds of simulated time per advance(). The real time between ticks is not measured, so late
// ticks slow the simulation down.
constexpr float Dt = 0.016f;

const char *const ButtonSheet =
    // No padding: the application's button padding would squeeze the glyph to a sliver.
    "QPushButton { background: rgba(30,36,46,180); color: #D4D4D4; border: 1px solid #383838; "
    "border-radius: 18px; font-size: 16pt; padding: 0; min-height: 0; }QPushButton:hover { background: rgba(60,70,86,220); color: #fff; }";

QPointF polar(const QPointF &c, double r, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    // Angles run counter-clockwise from 3 o'clock and screen y grows downwards, hence the minus.
    // The dial's start at 225 degrees is therefore at the lower left.
    return QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
}

QColor alpha(QColor colour, int a)
{
    colour.setAlpha(a);
    return colour;
}

} // namespace

DashboardWidget::DashboardWidget(RigvaneController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setWindowTitle(tr("Dashboard"));
    setProperty("cadrelKeepColors", true);
    setWindowFlag(Qt::Window);
    // Qt leaves the background uncleared, so paintEvent() must fill the whole widget, which its
    // gradient does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Closing the main window quits the program and stops the car; a window of its own
    // (perhaps on another screen) must not keep it transmitting.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(640, 360);
    instrumentFamily();
    // Loaded before the timer starts, as the first tick already needs the top speed and the rates.
    m_settings.load();

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(36, 36);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QString::fromLatin1(ButtonSheet));
        return b;
    };
    m_settingsButton = button(QStringLiteral("⚙"), "dashboardSettings");
    m_close = button(QStringLiteral("✕"), "dashboardClose");
    connect(m_settingsButton, &QPushButton::clicked, this, &DashboardWidget::openSettings);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    if (controller)
        connect(controller, &QObject::destroyed, this, &QWidget::close);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("dashboardTick"));
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &DashboardWidget::tick);
    m_timer->start();
}

QString DashboardWidget::gearText(int gear)
{
    if (gear < 0)
        return QStringLiteral("R");
    if (gear == 0)
        return QStringLiteral("N");
    return QString::number(gear);
}

void DashboardWidget::tick()
{
    // The old values are kept so that a dashboard at rest is not repainted on every tick.
    const float speed = m_speed;
    const float throttle = m_throttle;
    const float brake = m_brake;
    const int gear = m_gear;
    const bool pitLimiter = m_pitLimiter;
    // Without a controller the last inputs stay in place and the speed goes on developing from
    // them.
    if (m_controller) {
        const DriveLive &live = m_controller->live();
        // advance() relies on the range 0 to 1: a throttle above 1 would turn its coasting term
        // into a gain.
        m_throttle = std::clamp(live.throttle, 0.0f, 1.0f);
        m_brake = std::clamp(live.brake, 0.0f, 1.0f);
        m_gear = m_controller->gear();
        m_pitLimiter = m_controller->isPitLimiterActive();
    }
    advance();
    // The pit limiter's light blinks: it changes on every tick while it is on, and once more
    // when it goes off.
    const bool changed = m_speed != speed || m_throttle != throttle || m_brake != brake
        || m_gear != gear || m_pitLimiter || pitLimiter;
    if (changed)
        update();
}

// Advances one time step with the given inputs and repaints unconditionally. With a controller
// present, the next tick() replaces these inputs by the live ones.
void DashboardWidget::step(float throttle, float brake)
{
    m_throttle = std::clamp(throttle, 0.0f, 1.0f);
    m_brake = std::clamp(brake, 0.0f, 1.0f);
    advance();
    update();
}

void DashboardWidget::advance()
{
    // At least 1, since the next line divides by it.
    const float top = float(std::max(m_settings.topSpeedKmh, 1));
    // The pull fades as the speed nears the top and is cut off at zero above it, while the brake
    // and an 18 percent drag for a released throttle work against it. With top 120, accel 45 and
    // decel 90, full throttle adds 0.72 km/h per tick from standstill and 0.36 at 60 km/h;
    // coasting takes off about 0.26.
    m_speed += Dt * (std::max(0.0f, 1.0f - m_speed / top) * float(m_settings.accel) * m_throttle
                     - float(m_settings.decel) * m_brake - 0.18f * float(m_settings.decel) * (1.0f - m_throttle));
    // Stops the brake from driving the speed below zero, and brings it down at the next tick after
    // the top speed was lowered.
    m_speed = std::clamp(m_speed, 0.0f, top);
    m_runningTime += Dt;
}

void DashboardWidget::openSettings()
{
    // exec() runs its own event loop, so the timer keeps ticking and the dashboard stays live
    // behind the dialog.
    DashboardSettingsDialog dialog(m_settings, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_settings = dialog.settings();
        // A new unit or top speed shows at once, also while the car stands still.
        update();
    }
    // Takes the keyboard focus back from the button that opened the dialog.
    setFocus();
}

void DashboardWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_close->move(width() - 52, 16);
    // 96 is the close button's 52 px, a gap of 8 and this button's own 36.
    m_settingsButton->move(width() - 96, 16);
}

void DashboardWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DashboardWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();

    QLinearGradient background(0, 0, 0, h);
    background.setColorAt(0, QColor(QStringLiteral("#0d1117")));
    background.setColorAt(1, QColor(QStringLiteral("#05070a")));
    p.fillRect(rect(), background);

    const double top = std::max(m_settings.topSpeedKmh, 1);
    // Speed and top are both in km/h, so this share is the same in either unit; the lights, the
    // arc, the needle and the colour are derived from it.
    const double fraction = std::clamp(double(m_speed) / top, 0.0, 1.0);
    const double unit = m_settings.useMph ? DashboardSettings::MphPerKmh : 1.0;
    const double shownSpeed = m_speed * unit;
    const double shownTop = m_settings.topSpeedKmh * unit;
    const QString unitText = m_settings.useMph ? QStringLiteral("MPH") : QStringLiteral("KM/H");
    p.setPen(Qt::NoPen);

    // Rev lights.
    const QRectF bar((w - 0.42 * w) / 2, 0.05 * h, 0.42 * w, 0.05 * h);
    // Rounded to whole lights: half the top speed gives 7.5 and so 8 lit.
    const int lit = int(std::lround(fraction * 15));
    const double gap = 0.012 * bar.width();
    // Fifteen cells and the 14 gaps between them fill the bar's width exactly.
    const double segment = (bar.width() - 14 * gap) / 15;
    for (int i = 0; i < 15; ++i) {
        const QRectF cell(bar.left() + i * (segment + gap), bar.top(), segment, bar.height());
        if (i >= lit) {
            p.setBrush(QColor(QStringLiteral("#1c222c")));
            p.drawRoundedRect(cell, 3, 3);
            continue;
        }
        // Nine green, three amber and three red lights from left to right.
        const QColor colour(i <= 8 ? QStringLiteral("#39d353") : i <= 11 ? QStringLiteral("#ffb020") : QStringLiteral("#ff3b3b"));
        p.setBrush(colour);
        p.drawRoundedRect(cell, 3, 3);
        // A translucent cell, 2 px larger on each side, gives the glow.
        p.setBrush(alpha(colour, 70));
        p.drawRoundedRect(cell.adjusted(-2, -2, 2, 2), 4, 4);
    }

    // Pedal bars.
    const QRectF pedals((w - 0.7 * w) / 2, h - 0.18 * h - 0.05 * h, 0.7 * w, 0.18 * h);
    // The two bars and the gap between them take 0.34, 0.34 and 0.18 of the area's height.
    const double b = 0.34 * pedals.height();
    const auto pedalBar = [&](double y, const QString &name, const QColor &colour, double value) {
        const QRectF track(pedals.left(), y, pedals.width(), b);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#161b23")));
        p.drawRoundedRect(track, 6, 6);
        const double fill = track.width() * std::clamp(value, 0.0, 1.0);
        // A fill of a pixel or less is left out, so a released pedal shows an empty track.
        if (fill > 1) {
            const QRectF filled(track.left(), track.top(), fill, track.height());
            p.setBrush(colour);
            p.drawRoundedRect(filled, 6, 6);
            QLinearGradient shine(0, filled.top(), 0, filled.bottom());
            shine.setColorAt(0, QColor(255, 255, 255, 70));
            shine.setColorAt(0.5, QColor(255, 255, 255, 10));
            shine.setColorAt(1, QColor(0, 0, 0, 30));
            p.setBrush(shine);
            p.drawRoundedRect(filled, 6, 6);
        }
        p.setPen(QPen(QColor(0, 0, 0, 90), 1));
        // Nine lines divide the track into tenths, drawn over the fill so that they stay visible
        // on it.
        for (int i = 1; i <= 9; ++i) {
            const double x = track.left() + track.width() * i / 10.0;
            p.drawLine(QPointF(x, track.top() + 2), QPointF(x, track.bottom() - 2));
        }
        p.setPen(QColor(QStringLiteral("#cdd5e1")));
        p.setFont(instrumentFont(int(0.7 * b), true, true));
        p.drawText(track.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
    };
    pedalBar(pedals.top(), tr("BRAKE"), QColor(QStringLiteral("#ff4d4d")), m_brake);
    pedalBar(pedals.top() + b + 0.18 * pedals.height(), tr("GAS"), QColor(QStringLiteral("#39d353")), m_throttle);

    // Speedometer.
    const double t = bar.bottom();
    const double u = 0.03 * h;
    // Half the height left between the lights and the pedals, but at least 10 and at most 0.24 of
    // the width. In a view of 1280 x 720 the height decides: (532.8 - 93.6) / 2 = 219.6, below the
    // 307.2 the width allows.
    const double r = std::min(std::max((pedals.top() - u) - (t + u), 20.0) / 2, 0.24 * w);
    // The scale numbers sit at 1.16 r, so this puts the topmost one at t + u. The lowest are 0.82
    // r below the centre, which makes 1.98 r in total and fits the 2 r available.
    const QPointF c(w / 2, t + u + 1.16 * r);
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const auto arcPen = [](const QColor &colour, double width, Qt::PenCapStyle cap) {
        QPen pen(colour, width);
        pen.setCapStyle(cap);
        return pen;
    };
    p.setBrush(Qt::NoBrush);
    p.setPen(arcPen(QColor(QStringLiteral("#2C2C2C")), 0.14 * r, Qt::FlatCap));
    // In sixteenths of a degree; the negative span runs clockwise, from the lower left over the
    // top to the lower right.
    p.drawArc(circle, 225 * 16, -270 * 16);
    p.setPen(arcPen(QColor(QStringLiteral("#7a1f1f")), 0.14 * r, Qt::FlatCap));
    // Starts at -4.5 degrees and runs about 40.4 degrees clockwise: 229.5 of the 270 degrees lie
    // before it, so it marks the last 15 percent of the scale.
    p.drawArc(circle, -72, -647);
    // The hue falls from 120 degrees, green, at standstill to 0, red, at top speed; halfway it is
    // 60, yellow.
    const QColor value = QColor::fromHsvF(float((1.0 - fraction) * 120.0 / 360.0), 0.85f, 0.95f);
    // Skipped near zero, where the round caps would still leave a blob at the start of the scale.
    if (fraction > 0.001) {
        const int span = -int(fraction * 270 * 16);
        p.setPen(arcPen(alpha(value, 60), 0.14 * r * 1.6, Qt::RoundCap));
        p.drawArc(circle, 225 * 16, span);
        p.setPen(arcPen(value, 0.14 * r * 0.66, Qt::RoundCap));
        p.drawArc(circle, 225 * 16, span);
    }
    p.setFont(instrumentFont(int(0.1 * r), false, true));
    for (int i = 0; i <= 10; ++i) {
        // Ten steps of 27 degrees cover the 270, which puts the middle number at the top.
        const double angle = 225.0 - 27.0 * i;
        p.setPen(QPen(QColor(QStringLiteral("#5a6678")), 2));
        p.drawLine(polar(c, 0.86 * r, angle), polar(c, 1.02 * r, angle));
        const QPointF at = polar(c, 1.16 * r, angle);
        p.setPen(QColor(QStringLiteral("#8a93a4")));
        p.drawText(QRectF(at.x() - 0.18 * r, at.y() - 0.09 * r, 0.36 * r, 0.18 * r), Qt::AlignCenter,
                   QString::number(std::lround(shownTop * i / 10.0)));
    }
    // The same mapping as the arc, so the needle sits at its end: half the top speed gives 90
    // degrees, straight up.
    const double needle = 225.0 - 270.0 * fraction;
    p.setPen(arcPen(value, 0.035 * r, Qt::RoundCap));
    p.drawLine(polar(c, 0.8 * r, needle), polar(c, 1.04 * r, needle));
    p.setPen(Qt::NoPen);
    const QPointF tip = polar(c, r, needle);
    p.setBrush(alpha(value, 110));
    p.drawEllipse(tip, 0.1 * r, 0.1 * r);
    p.setBrush(value);
    p.drawEllipse(tip, 0.055 * r, 0.055 * r);
    p.setPen(QColor(QStringLiteral("#F5F5F5")));
    p.setFont(instrumentFont(int(0.62 * r), true, true));
    p.drawText(QRectF(c.x() - r, c.y() - 0.55 * r, 2 * r, 0.7 * r), Qt::AlignCenter, QString::number(std::lround(shownSpeed)));
    p.setPen(QColor(QStringLiteral("#7f8a9c")));
    p.setFont(instrumentFont(int(0.14 * r), false, true));
    p.drawText(QRectF(c.x() - r, c.y() + 0.12 * r, 2 * r, 0.22 * r), Qt::AlignCenter, unitText);

    // Gear and pit limiter.
    const QRectF gearBox(0.04 * w, 0.08 * h, 0.1 * w, 0.16 * h);
    const QColor red(QStringLiteral("#EF5350"));
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(red, 45));
    p.drawRoundedRect(gearBox.adjusted(-3, -3, 3, 3), 12, 12);
    p.setBrush(QColor(QStringLiteral("#10151d")));
    p.setPen(QPen(red, 2));
    p.drawRoundedRect(gearBox, 10, 10);
    p.setPen(QColor(QStringLiteral("#F5F5F5")));
    p.setFont(instrumentFont(int(0.6 * gearBox.height()), true, true));
    p.drawText(gearBox, Qt::AlignCenter, gearText(m_gear));

    const QRectF pit(gearBox.left(), gearBox.bottom() + 10, 0.1 * w, 0.05 * h);
    p.setPen(Qt::NoPen);
    QColor pitFill(m_pitLimiter ? QStringLiteral("#ffb020") : QStringLiteral("#3a4150"));
    // The sine moves the opacity between 0.10 and 1.00, about once per second of m_runningTime,
    // which advance() counts up. While the limiter is off, the light stays at half opacity.
    pitFill.setAlphaF(m_pitLimiter ? float(std::clamp(std::sin(m_runningTime * 6.0) * 0.45 + 0.55, 0.0, 1.0)) : 0.5f);
    p.setBrush(pitFill);
    p.drawRoundedRect(pit, 8, 8);
    p.setPen(QColor(m_pitLimiter ? QStringLiteral("#10151d") : QStringLiteral("#6b7686")));
    p.setFont(instrumentFont(int(0.5 * pit.height()), true));
    p.drawText(pit, Qt::AlignCenter, tr("PIT LIMITER"));
}

} // namespace rigvane
