/*
 * Draws the rig as flat shaded faces, painting far things before near ones. In a repaint, poseFor
 * turns the four stored commands into a pose, toWorld places platform points with it, and project
 * maps them to pixels. project relies on the scale and origin that paintEvent sets first. addBox
 * only queues faces in m_faces; drawFaces sorts, paints and empties that queue, so each batch of
 * boxes needs a drawFaces call after it.
 */
#include "motion/previewrig3d.h"

#include "motion/previewpainting.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

// The fixed view: from behind the rig and to its left, looking down a little.
constexpr float ViewYaw = -0.5f;
constexpr float ViewElevation = 0.38f;
constexpr float DegToRad = 0.017453292f;

// Worked out once, because the view never turns; depthOf and project use them for every point.
const float CosYaw = std::cos(ViewYaw);
const float SinYaw = std::sin(ViewYaw);
const float CosElevation = std::cos(ViewElevation);
const float SinElevation = std::sin(ViewElevation);

// Actuator feet on the floor, FL, FR, RL, RR; the platform is 2 wide and 2.5 long.
constexpr float BaseX[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
constexpr float BaseY[4] = {1.25f, 1.25f, -1.25f, -1.25f};

// Wheel centre and radius in platform units. At y 0.93 it sits just on the driver's side of the
// column, which starts at 0.95, so painting it after the column is right.
constexpr float WheelY = 0.93f;
constexpr float WheelZ = 0.72f;
constexpr float WheelRadius = 0.32f;

} // namespace

PreviewRig3D::PreviewRig3D(QWidget *parent)
    : QWidget(parent)
{
    // Room for the largest batch, three boxes of six faces; clearing a vector keeps its capacity,
    // so later paints reuse it.
    m_faces.reserve(18);
}

void PreviewRig3D::setState(const std::array<float, 4> &commands, float wheelAngleDeg,
                            float pitchCueDeg, float rollCueDeg, float heaveCue, bool live)
{
    m_commands = commands;
    m_wheelAngle = wheelAngleDeg;
    m_pitchCue = pitchCueDeg;
    m_rollCue = rollCueDeg;
    m_heaveCue = heaveCue;
    m_live = live;
    update();
}

// Fits one rigid plane to four heights, comparing the front pair with the rear and the left pair
// with the right. Commands 1, 1, -1, -1 give heights 1.05 and 0.45, so heave is 0.75 and pitch
// atan(0.6 / 2.5), about 13.5 degrees. A twist such as 1, -1, -1, 1 cancels out and leaves the
// platform level.
PreviewRig3D::Pose PreviewRig3D::poseFor(const std::array<float, 4> &commands)
{
    std::array<float, 4> h{};
    // Commands of -1 to 1 become heights of 0.45 to 1.05, with 0.75 at rest.
    for (std::size_t i = 0; i < 4; ++i)
        h[i] = commands[i] * 0.3f + 0.75f;
    Pose pose;
    pose.heave = (h[0] + h[1] + h[2] + h[3]) / 4.0f;
    pose.pitch = std::atan2(((h[0] + h[1]) - (h[2] + h[3])) / 2.0f, 2.5f);
    pose.roll = std::atan2(((h[0] + h[2]) - (h[1] + h[3])) / 2.0f, 2.0f);
    return pose;
}

// Shows the cues passed to setState, not the pose worked out from the commands. A heave cue of
// 0.25 reads "+25%". The three texts go in through one arg call, so the percent sign in the heave
// text can't be taken for a placeholder.
QString PreviewRig3D::valueText() const
{
    return tr("Pitch %1  Roll %2  Heave %3")
        .arg(signedNumber(m_pitchCue, 1, tr("°")), signedNumber(m_rollCue, 1, tr("°")),
             signedNumber(m_heaveCue * 100.0f, 0, tr("%")));
}

// The index is an actuator number from 0 to 3 in command order. A rig that isn't live is grey
// whatever its command.
QColor PreviewRig3D::actuatorColor(int index) const
{
    if (!m_live)
        return cadrel::Tokens::disabled;
    const float command = std::fabs(m_commands[std::size_t(index)]);
    // Exactly 0.9 still gets the blend; only travel beyond it, in either direction, turns red.
    if (command > 0.9f)
        return cadrel::Tokens::red;
    return mixColor(cadrel::Tokens::faint, cadrel::Tokens::accent, command);
}

QColor PreviewRig3D::frameColor() const
{
    return m_live ? cadrel::Tokens::inverse : cadrel::Tokens::disabled;
}

QColor PreviewRig3D::deckColor() const
{
    return m_live ? cadrel::Tokens::faint : cadrel::Tokens::line;
}

// Rolls about the y axis, then pitches about the x axis, then lifts by the heave. Swapping the two
// turns would move the corners whenever both angles are non-zero.
PreviewRig3D::Vec3 PreviewRig3D::toWorld(const Pose &pose, const Vec3 &v) const
{
    const float cr = std::cos(pose.roll);
    const float sr = std::sin(pose.roll);
    const float cp = std::cos(pose.pitch);
    const float sp = std::sin(pose.pitch);
    const float x1 = v.x * cr + v.z * sr;
    const float z1 = v.z * cr - v.x * sr;
    const float y2 = v.y * cp - z1 * sp;
    const float z2 = z1 * cp + v.y * sp + pose.heave;
    return {x1, y2, z2};
}

// Distance along the floor away from the viewer: larger is farther. Height plays no part in it.
float PreviewRig3D::depthOf(const Vec3 &w)
{
    return w.y * CosYaw - w.x * SinYaw;
}

QPointF PreviewRig3D::project(const Vec3 &w) const
{
    const double sx = m_originX + (w.x * CosYaw + w.y * SinYaw) * m_scale;
    // Screen y grows downwards, so both depth and height are subtracted. Nothing is divided by
    // depth, so far parts keep their size.
    const double sy = m_originY - (depthOf(w) * SinElevation + w.z * CosElevation) * m_scale;
    return QPointF(sx, sy);
}

// a is the corner with the smallest coordinates and b the one with the largest, in platform space.
// Corners 0 to 3 go round the lower face and 4 to 7 lie above them in the same order.
void PreviewRig3D::addBox(const Pose &pose, const Vec3 &a, const Vec3 &b, const QColor &base)
{
    const std::array<Vec3, 8> c = {
        toWorld(pose, {a.x, a.y, a.z}), toWorld(pose, {b.x, a.y, a.z}),
        toWorld(pose, {b.x, b.y, a.z}), toWorld(pose, {a.x, b.y, a.z}),
        toWorld(pose, {a.x, a.y, b.z}), toWorld(pose, {b.x, a.y, b.z}),
        toWorld(pose, {b.x, b.y, b.z}), toWorld(pose, {a.x, b.y, b.z}),
    };
    struct Side
    {
        int corners[4];
        float shade;
        bool top;
    };
    // Each side lists its corners going round the edge; another order would draw a crossed shape.
    static const Side sides[6] = {
        {{0, 1, 2, 3}, 0.55f, false}, // bottom
        {{4, 5, 6, 7}, 1.0f, true},   // top
        {{0, 1, 5, 4}, 0.8f, false},  // rear
        {{2, 3, 7, 6}, 0.7f, false},  // front
        {{1, 2, 6, 5}, 0.65f, false}, // right
        {{0, 3, 7, 4}, 0.75f, false}, // left
    };
    for (const Side &side : sides) {
        Face face;
        float depth = 0.0f;
        for (int k = 0; k < 4; ++k) {
            face.corners[std::size_t(k)] = c[std::size_t(side.corners[k])];
            depth += depthOf(face.corners[std::size_t(k)]);
        }
        // The mean of the four corners, taken after the tilt, is the face's single sorting key.
        face.depth = depth / 4.0f;
        // Tops are lightened by 12% white, the other sides darkened by their shade: 0.8 for the
        // rear keeps 0.55 + 0.36 = 91% of the base colour.
        face.color = side.top ? mixColor(base, Qt::white, 0.12f)
                              : mixColor(Qt::black, base, 0.55f + 0.45f * side.shade);
        m_faces.push_back(face);
    }
}

void PreviewRig3D::drawFaces(QPainter &painter)
{
    // Farthest first, so nearer faces cover those behind them.
    std::sort(m_faces.begin(), m_faces.end(),
              [](const Face &a, const Face &b) { return a.depth > b.depth; });
    for (const Face &face : m_faces)
        drawQuad(painter, face);
    // Emptied so that the next batch doesn't paint these faces again.
    m_faces.clear();
}

void PreviewRig3D::drawQuad(QPainter &painter, const Face &face) const
{
    QPolygonF polygon;
    for (const Vec3 &corner : face.corners)
        polygon << project(corner);
    painter.setPen(QPen(mixColor(face.color, Qt::black, 0.25f), 1));
    painter.setBrush(face.color);
    painter.drawPolygon(polygon);
}

void PreviewRig3D::paintEvent(QPaintEvent *)
{
    using cadrel::Tokens;
    QPainter p(this);
    drawPreviewPanel(p, rect());
    drawPreviewHeader(p, rect(), tr("3DOF rig"), valueText());
    p.setRenderHint(QPainter::Antialiasing, true);

    // Must be set before the first project call below. The tighter side decides: 300 by 205 pixels
    // gives min(165 / 3.3, 300 / 4.2) = 50 pixels per unit.
    m_scale = std::min((height() - 40) / 3.3f, width() / 4.2f);
    m_originX = width() * 0.5;
    m_originY = height() * 0.7;
    const Pose pose = poseFor(m_commands);

    p.setPen(Qt::NoPen);
    p.setBrush(Tokens::line);
    p.drawPolygon(QPolygonF({project({-1.25f, -1.5f, 0}), project({1.25f, -1.5f, 0}),
                             project({1.25f, 1.5f, 0}), project({-1.25f, 1.5f, 0})}));

    std::array<int, 4> order = {0, 1, 2, 3};
    // Far actuators go first. With this view the order is FR, FL, RR, RL, with depths of about
    // 1.58, 0.62, -0.62 and -1.58.
    std::sort(order.begin(), order.end(), [](int a, int b) {
        return depthOf({BaseX[a], BaseY[a], 0}) > depthOf({BaseX[b], BaseY[b], 0});
    });
    for (int i : order) {
        const float x = BaseX[i];
        const float y = BaseY[i];
        p.setPen(QPen(Tokens::muted, 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(project({x, y, 0}), project({x, y, 0.45f}));
        p.setPen(QPen(actuatorColor(i), 5, Qt::SolidLine, Qt::RoundCap));
        // The moving rod starts at 0.4, inside the fixed part that ends at 0.45, so no gap shows.
        // Its upper end is the tilted platform corner, which keeps rod and deck joined.
        p.drawLine(project({x, y, 0.4f}), project(toWorld(pose, {x, y, 0})));
    }

    // The deck is painted as a batch of its own. Its wide top has a mean depth near the middle, so
    // in a shared sort it could cover parts of the seat that stand farther back.
    addBox(pose, {-1.0f, -1.25f, -0.08f}, {1.0f, 1.25f, 0.0f}, deckColor());
    drawFaces(p);

    const QColor frame = frameColor();
    addBox(pose, {-0.42f, -0.55f, 0.0f}, {0.42f, 0.35f, 0.22f}, frame);
    addBox(pose, {-0.42f, -0.72f, 0.0f}, {0.42f, -0.52f, 1.05f}, frame);
    addBox(pose, {-0.06f, 0.95f, 0.0f}, {0.06f, 1.07f, 0.62f}, frame);
    drawFaces(p);

    // Angle 0 is the top of the rim; positive turns it clockwise as the driver sees it.
    const float turn = m_wheelAngle * DegToRad;
    // The rim lies in the platform's plane y = 0.93 and so tilts with it. A turn of 90 degrees
    // puts the marker at x = 0.32, on the driver's right.
    const auto rimPoint = [&](float alpha) {
        return project(toWorld(pose, {WheelRadius * std::sin(alpha), WheelY,
                                      WheelZ + WheelRadius * std::cos(alpha)}));
    };
    QPainterPath rim;
    // 49 points make 48 segments; the last point falls on the first and closes the rim.
    for (int i = 0; i <= 48; ++i) {
        const QPointF point = rimPoint(float(i) / 48.0f * 6.2831853f + turn);
        if (i == 0)
            rim.moveTo(point);
        else
            rim.lineTo(point);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Tokens::inverse, 5));
    p.drawPath(rim);

    const QPointF hub = project(toWorld(pose, {0.0f, WheelY, WheelZ}));
    p.setPen(QPen(Tokens::inverse, 3));
    // Spokes to the right, the left and the bottom, leaving the top to the red marker.
    for (float offset : {1.5708f, -1.5708f, 3.14159f})
        p.drawLine(hub, rimPoint(turn + offset));

    p.setPen(Qt::NoPen);
    p.setBrush(Tokens::red);
    p.drawEllipse(rimPoint(turn), 4.0, 4.0);
}

} // namespace rigvane
