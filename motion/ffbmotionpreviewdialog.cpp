/*
 * Drives a live preview window from a timer: each tick reads the latest force level and motion
 * snapshot and passes them to painted views. tick() is the hub. It shapes the force, settles the
 * wheel angle, either from the real steering axis or from a simulated spring, and then hands over
 * to showMotion(). The rig view is given the wheel angle as well, so the wheel has to be settled
 * first. The constructor takes a preview hold on the motion sender, and the destructor gives it
 * back.
 */
#include "motion/ffbmotionpreviewdialog.h"

#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "core/wheelforcefeedback.h"
#include "motion/motiontelemetrysender.h"
#include "motion/previewactuators.h"
#include "motion/previewgball.h"
#include "motion/previewheading.h"
#include "motion/previewpainting.h"
#include "motion/previewrig3d.h"
#include "motion/previewwheel.h"

#include "car/contentscrollarea.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// The simulated hands-off wheel: a spring towards where the force pushes it, stepped at the
// window's own rate.
constexpr float SpringStiffness = 60.0f;
// Critical damping for a stiffness of 60 would be 2·√60, about 15.5. At 12 the wheel settles
// quickly with hardly any overshoot.
constexpr float SpringDamping = 12.0f;
// Has to match TickMs (33 ms). If only one of them changes, the simulated wheel moves faster or
// slower than real time.
constexpr float StepSeconds = 0.033f;
// Degrees from the centre to either lock, so 900 in all. It scales the real steering axis and also
// limits the simulated wheel's target.
constexpr float FullLockDeg = 450.0f;

// Rounds to a whole number for the labels. The integer result also prints -0.4 as "0" and not as
// "-0".
long rounded(float value)
{
    return std::lround(value);
}

} // namespace

FfbMotionPreviewDialog::FfbMotionPreviewDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("ffbMotionPreviewDialog"));
    setWindowTitle(tr("FFB and Motion Preview"));
    setMinimumWidth(820);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    QLabel *intro = cadrel::makeLabel(
        tr("What the car's telemetry does to the steering wheel and a 3DOF motion system, live. "
           "Start transmission with the car on; no wheel or rig needed."),
        nullptr, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // The two columns scroll only when the screen is shorter than their views need (a 720 px
    // screen is); with room the area shows them whole and looks like no area at all.
    auto *body = new QWidget;
    auto *columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    layout->addWidget(new ContentScrollArea(body, this), 1);

    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(cadrel::makeLabel(tr("Steering wheel (FFB)"), "h2", this));
    m_wheel = new PreviewWheel(this);
    m_wheel->setMinimumSize(230, 230);
    left->addWidget(m_wheel, 1);
    m_forceLabel = cadrel::makeLabel(QString(), nullptr, this);
    m_forceLabel->setObjectName(QStringLiteral("previewForce"));
    m_forceLabel->setFont(cadrel::monoFont(12.5, 400));
    left->addWidget(m_forceLabel);
    m_note = cadrel::makeLabel(QString(), "muted", this);
    m_note->setObjectName(QStringLiteral("previewWheelNote"));
    m_note->setWordWrap(true);
    left->addWidget(m_note);
    // Adding the column to body's layout also moves its widgets under body, whatever parent they
    // were created with, so they scroll along with it.
    columns->addLayout(left, 2);

    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(cadrel::makeLabel(tr("Motion system (3DOF)"), "h2", this));
    m_rig = new PreviewRig3D(this);
    m_rig->setMinimumSize(380, 300);
    right->addWidget(m_rig, 3);
    auto *dials = new QHBoxLayout;
    dials->setSpacing(10);
    m_heading = new PreviewHeading(this);
    m_gBall = new PreviewGBall(this);
    m_actuators = new PreviewActuators(this);
    // The casts give the braced list one element type; three different pointer types would not
    // deduce.
    for (QWidget *view : {static_cast<QWidget *>(m_heading), static_cast<QWidget *>(m_gBall),
                          static_cast<QWidget *>(m_actuators)}) {
        view->setMinimumSize(150, 130);
        dials->addWidget(view);
    }
    right->addLayout(dials, 2);
    // Rich text for the coloured dots; the host in it is escaped.
    m_status = cadrel::makeLabel(QString(), nullptr, this);
    m_status->setObjectName(QStringLiteral("previewStatus"));
    m_status->setTextFormat(Qt::RichText);
    m_status->setWordWrap(true);
    right->addWidget(m_status);
    QLabel *explain = cadrel::makeLabel(
        tr("The rig follows the car's pitch and roll plus the G-forces (accelerating tilts you "
           "back, a turn leans you outwards), mixed onto the four actuators like the VEQ 3DOF. "
           "Your motion software's settings decide how far the real rig moves."),
        "muted", this);
    explain->setWordWrap(true);
    right->addWidget(explain);
    columns->addLayout(right, 3);

    // A null controller is tolerated: the window is still built, but tick() returns early and the
    // views are never fed.
    if (controller) {
        // The level is only stored here and drawn at the next tick, so the rate of incoming frames
        // does not set the rate of repainting.
        connect(controller->wheelForceFeedback(), &WheelForceFeedback::ffbLevelReceived, this,
                [this](float level) { m_level = level; });
        // The main window deletes the controller before its child windows.
        connect(controller, &QObject::destroyed, this, [this] {
            // m_timer is assigned further down, but before this lambda can run. Stopping it first
            // means no tick follows the controller's end, even if the dialog object lives on after
            // close().
            m_timer->stop();
            close();
        });
        m_sender = controller->motionTelemetrySender();
        // The sender is remembered in m_sender so that the destructor releases the same object
        // that was acquired here.
        if (m_sender)
            m_sender->acquirePreview();
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("previewTick"));
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &FfbMotionPreviewDialog::tick);
    m_timer->start();
    // Fills the views and labels at once instead of one interval later. It needs every view to
    // exist, so it stays after the layout code.
    tick();

    cadrel::applyDialogChrome(this, QString());
}

// The hold ends with the object, not with closing: a window that is merely hidden keeps its
// preview and its timer running.
FfbMotionPreviewDialog::~FfbMotionPreviewDialog()
{
    if (m_sender)
        m_sender->releasePreview();
}

void FfbMotionPreviewDialog::tick()
{
    RigvaneController *c = m_controller;
    // Covers both a dialog built without a controller and one whose controller has since been
    // destroyed, as the QPointer then reads null.
    if (!c)
        return;
    const float level = m_level;
    // Both values are shown: level as it was received, and force as the wheel settings shape it.
    const float force = c->wheelForceFeedback()->shapeForce(level);

    // The real steering axis is used only for a connected base that has force feedback; any other
    // device gets the simulation. A steering value of 0.5 shows as 225 degrees. Both branches
    // write m_wheelAngle, so after unplugging the simulation starts from the last real angle.
    if (c->wheelBaseDevice()->isConnected() && c->wheelBaseHasForceFeedback()) {
        m_wheelAngle = c->steering() * FullLockDeg;
        m_note->setText(c->wheelForceFeedback()->isWheelFfbEnabled()
                            ? tr("Your wheel: turns as you steer. FFB is on.")
                            : tr("Your wheel: turns as you steer. FFB is off (Force feedback → "
                                 "Enable)."));
    } else {
        stepHandsOffWheel(force);
    }

    const WheelForceFeedback *ffb = c->wheelForceFeedback();
    const float frameRate = ffb ? ffb->motionStats().frameRate() : 0.0f;
    const bool wheelLive =
        c->wheelForceFeedback()->receiverFfbState() == ReceiverFfbState::Detected && frameRate > 0.0f;
    // The wheel counts as live only if the receiver's force feedback is detected and frames are
    // arriving as well.
    m_wheel->setState(m_wheelAngle, level, force, wheelLive);

    // Negative numbers bring their own sign, so only the plus is added. The 0.005 threshold is
    // about where the rounded percentage leaves 0: 0.004 reads "0%" and 0.3 reads "+30%".
    m_forceLabel->setText(tr("Force %1%2% → at the wheel %3%\nG-force frames %4/s")
                              .arg(level > 0.005f ? QStringLiteral("+") : QString(),
                                   QString::number(rounded(level * 100.0f)),
                                   QString::number(rounded(force * 100.0f)),
                                   QString::number(rounded(frameRate))));

    if (MotionTelemetrySender *sender = c->motionTelemetrySender())
        showMotion(*sender);
}

// Moves the simulated wheel by one fixed time step and explains the simulation in the note.
// Strength is only quoted in that text here; the force passed in is already shaped.
void FfbMotionPreviewDialog::stepHandsOffWheel(float force)
{
    const WheelForceFeedback *ffb = m_controller->wheelForceFeedback();
    const float strength = ffb ? ffb->settings().strength : 0.0f;
    const float centering = ffb ? ffb->settings().centering : 0.0f;
    // Weaker centering lets the same force turn the wheel further: 0.5 against a centering of 0.5
    // aims at 180 degrees. The floor of 0.15 prevents a division by zero, and with centering at 0
    // the same force would give 600, which is clamped to 450.
    const float target =
        std::clamp(force / std::max(0.15f, centering) * 180.0f, -FullLockDeg, FullLockDeg);
    m_wheelVelocity +=
        ((target - m_wheelAngle) * SpringStiffness - m_wheelVelocity * SpringDamping) * StepSeconds;
    // Uses the velocity just updated, which keeps the spring stable at this coarse step. From rest
    // with a target of 180, the velocity becomes about 356 degrees per second and the wheel moves
    // about 11.8 degrees.
    m_wheelAngle += m_wheelVelocity * StepSeconds;
    m_note->setText(tr("No force-feedback wheel (a gamepad has none): simulated with hands off. "
                       "The force turns it against the centering spring (Strength %1%, "
                       "Centering %2%).")
                        .arg(QString::number(rounded(strength * 100.0f)),
                             QString::number(rounded(centering * 100.0f))));
}

void FfbMotionPreviewDialog::showMotion(MotionTelemetrySender &sender)
{
    const MotionTelemetrySender::PreviewSnapshot s = sender.previewSnapshot();
    const bool live = s.attitudeFresh || s.gFresh;
    // Each g adds 6 degrees of tilt to the car's own angle, within 10 degrees either way: 1 g with
    // a pitch of 2 gives 8, while 1.5 g with a pitch of 3 gives 12 and is cut to 10.
    const float pitchCue = std::clamp(s.lonG * 6.0f + s.pitchDeg, -10.0f, 10.0f);
    // Lateral g is subtracted: a roll of 1 degree with 0.5 g gives -2.
    const float rollCue = std::clamp(s.rollDeg - s.latG * 6.0f, -10.0f, 10.0f);
    const float heaveCue = std::clamp(s.heaveVelocity * 2.0f, -1.0f, 1.0f);

    // Pitch and roll are scaled to -1..1, while heave gets at most half of an actuator's range.
    const float p = pitchCue / 10.0f;
    const float r = rollCue / 10.0f;
    const float h = heaveCue * 0.5f;
    const auto limit = [](float v) { return std::clamp(v, -1.0f, 1.0f); };
    // Pitch sets the first two actuators against the last two, roll sets the first and third
    // against the others, and heave moves all four alike. A pitch cue of 5 alone gives 0.5, 0.5,
    // -0.5, -0.5. Full pitch and roll together would ask the first for 2, hence the limit.
    const std::array<float, 4> commands = {limit(r + p + h), limit(-r + p + h), limit(r - p + h),
                                           limit(-r - p + h)};

    // The rig and the actuators count as live when either source is fresh; the heading and the
    // g-ball each depend on their own source.
    m_rig->setState(commands, m_wheelAngle, pitchCue, rollCue, heaveCue, live);
    m_heading->setState(s.yawDeg, s.attitudeFresh);
    m_gBall->setState(s.latG, s.lonG, heaveCue, s.gFresh);
    m_actuators->setState(commands, live);

    const QString stream = sender.isEnabled()
        ? tr("on → %1:%2").arg(sender.host().toHtmlEscaped(), QString::number(sender.port()))
        : tr("off (preview only)");
    const QString liveText = tr("live");
    const QString noData = tr("no data");
    // All arguments go in with one arg() call, so a percent sign inside the host text is not taken
    // for a place marker.
    m_status->setText(tr("%1 Attitude %2   %3 G-forces %4   %5 Rig stream %6")
                          .arg(previewStatusDot(s.attitudeFresh),
                               s.attitudeFresh ? liveText : noData, previewStatusDot(s.gFresh),
                               s.gFresh ? liveText : noData, previewStatusDot(sender.isEnabled()),
                               stream));
}

} // namespace rigvane
