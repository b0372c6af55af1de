/*
 * Draws a draggable, zoomable tile map with the car's position, its track and three buttons. The
 * shared state is m_centre, the view's middle in world pixels at m_zoom, so a change of zoom must
 * convert it too. setPosition, the mouse and the wheel change that state and ask for a repaint;
 * painting looks tiles up in memory and requests the absent ones, whose replies trigger the next
 * repaint. While m_following is set, new fixes recentre the map; dragging clears it and the third
 * button sets it again.
 */
#include "cadrelui/mapview.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QStandardPaths>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#ifndef CADREL_VERSION_TEXT
#define CADREL_VERSION_TEXT "0"
#endif

namespace cadrel {

namespace {

// The latitude at which the projected world becomes square: project gives y = 0 here, and the
// tangent would run off towards the poles.
constexpr double MaxLatitude = 85.05112878;
// In degrees; about a metre of latitude.
constexpr double TrackEpsilon = 0.00001;
constexpr int TileSize = 256;
constexpr double Pi = 3.14159265358979323846;

// The tile server from the settings; anything that is not an http(s) address falls back to the
// default so that a stray value cannot point the view at a file or another scheme.
QUrl tileServerFromSettings()
{
    const QUrl url(QSettings().value(MapView::tileServerKey(), MapView::defaultTileServer()).toString());
    const QString scheme = url.scheme().toLower();
    // The host check turns away a value that has a scheme but names no server.
    if (url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        return url;
    return QUrl(MapView::defaultTileServer());
}

QByteArray userAgent()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(CADREL_VERSION_TEXT);
    return QStringLiteral("QuennelCadrel/%1 (RC car GPS map)").arg(version).toUtf8();
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

int floorDiv(double value)
{
    // Rounds down rather than towards zero: -10 lies in column -1, where a plain integer cast
    // would give 0 and leave a gap at the left edge.
    return int(std::floor(value / TileSize));
}

} // namespace

// Tiles enter m_tiles at cost 1, so its limit of 256 is a number of tiles, not of bytes.
MapView::MapView(QWidget *parent)
    : QWidget(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_tiles(256)
    , m_tileServer(tileServerFromSettings())
    , m_userAgent(userAgent())
{
    // Without tracking, moves arrive only while a button is held, and the map's buttons would not
    // react to hovering.
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);

    auto *cache = new QNetworkDiskCache(m_network);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                             + QStringLiteral("/map-tiles"));
    cache->setMaximumCacheSize(DiskCacheBytes);
    m_network->setCache(cache);
}

MapView::~MapView()
{
    // Replies still in flight must not reach this view while its members are torn down.
    delete m_network;
    m_network = nullptr;
}

QString MapView::tileServerKey()
{
    return QStringLiteral("map/tileServer");
}

QString MapView::defaultTileServer()
{
    return QStringLiteral("https://tile.openstreetmap.org");
}

QString MapView::tileKey(int zoom, int x, int y)
{
    return QStringLiteral("%1/%2/%3").arg(zoom).arg(x).arg(y);
}

// Web Mercator: degrees to world pixels, with x growing eastwards from longitude -180 and y
// growing southwards. At zoom 1 the world is 512 pixels wide, so latitude 0, longitude 0 lands on
// (256, 256).
QPointF MapView::project(double latitude, double longitude, int zoom)
{
    const double lat = std::clamp(latitude, -MaxLatitude, MaxLatitude);
    const double world = TileSize * std::ldexp(1.0, zoom);
    const double x = (longitude + 180.0) / 360.0 * world;
    const double y = (1.0 - std::asinh(std::tan(lat * Pi / 180.0)) / Pi) / 2.0 * world;
    return {x, y};
}

// Track points hold longitude in x and latitude in y. Each new point is compared with the last one
// kept, so a standing car adds nothing, while a slow creep is recorded once it adds up to more
// than the tolerance. Past MaxTrackPoints the oldest points go.
void MapView::appendTrackPoint(QList<QPointF> &track, const QPointF &point)
{
    const bool same = !track.isEmpty() && std::abs(track.last().x() - point.x()) <= TrackEpsilon
                      && std::abs(track.last().y() - point.y()) <= TrackEpsilon;
    if (same)
        return;
    track.append(point);
    if (track.size() > MaxTrackPoints)
        track.remove(0, track.size() - MaxTrackPoints);
}

void MapView::setPosition(double latitude, double longitude, double headingDegrees, bool headingValid)
{
    // A fix that is not a number would poison the centre and the track for good.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    const bool hadFix = m_hasFix;
    m_hasFix = true;
    m_latitude = latitude;
    m_longitude = longitude;
    m_heading = std::isfinite(headingDegrees) ? headingDegrees : 0.0;
    // A heading that is not finite counts as none, whatever the caller says, and the car is drawn
    // as a dot.
    m_headingValid = headingValid && std::isfinite(headingDegrees);

    appendTrackPoint(m_track, QPointF(longitude, latitude));

    // Only the first fix turns following on; later ones must not pull back a map the user has
    // dragged away.
    if (!hadFix)
        m_following = true;
    if (m_following)
        m_centre = project(m_latitude, m_longitude, m_zoom);
    update();
}

// Changes the zoom so that the world point under the anchor stays there. The anchor is in widget
// coordinates and has no effect while the map follows the car, which stays centred instead.
void MapView::zoomTo(int zoom, const QPointF &anchor)
{
    const int z = std::clamp(zoom, MinZoom, MaxZoom);
    if (z == m_zoom)
        return;
    // World pixels double with each level: one level in gives 2, one out gives 0.5.
    const double f = std::ldexp(1.0, z - m_zoom);
    m_zoom = z;
    if (m_following && m_hasFix) {
        m_centre = project(m_latitude, m_longitude, m_zoom);
    } else {
        const double w2 = width() / 2.0;
        const double h2 = height() / 2.0;
        // In a view 400 wide with centre x 1000 and the anchor at 300, the point under the anchor
        // is 1100. One level in it is 2200, so the centre becomes 2100.
        m_centre = QPointF((m_centre.x() - w2 + anchor.x()) * f - anchor.x() + w2,
                           (m_centre.y() - h2 + anchor.y()) * f - anchor.y() + h2);
    }
    update();
}

void MapView::requestTile(int zoom, int x, int y)
{
    const QString key = tileKey(zoom, x, y);
    // Every repaint asks again for the tiles it lacks; these two sets keep that from starting a
    // second download or repeating a failed one.
    if (m_pending.contains(key) || m_failed.contains(key))
        return;
    m_pending.insert(key);

    QUrl url = m_tileServer;
    QString path = url.path();
    // A server path of "/osm/" and the key "3/4/2" give "/osm/3/4/2.png", without a double slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1Char('/') + key + QStringLiteral(".png"));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    // Tiles already in the disk cache set up by the constructor are used before the network.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { onTileReply(reply, key); });
}

void MapView::onTileReply(QNetworkReply *reply, const QString &key)
{
    // Deleted later because this runs inside the reply's own finished signal.
    reply->deleteLater();
    m_pending.remove(key);

    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image.loadFromData(reply->readAll());
    // A network error and a body that is not a picture both end here, since the image stays null
    // in either case.
    if (image.isNull()) {
        m_failed.insert(key);
        return;
    }
    // The cache owns the pixmap and may delete it on a later insert, so a pointer from object()
    // must not be kept beyond its immediate use.
    m_tiles.insert(key, new QPixmap(QPixmap::fromImage(image)), 1);
    update();
}

// 30-pixel squares, 10 from the right edge and 6 apart: their tops are at 10, 46 and 82. Painting
// and hit testing share this.
QRectF MapView::buttonRect(int index) const
{
    return QRectF(width() - 40, 10 + 36 * index, 30, 30);
}

// The index of the button under the point, or -1. Before the first fix the buttons are not
// painted, so none can be hit.
int MapView::buttonAt(const QPointF &point) const
{
    if (!m_hasFix)
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (buttonRect(i).contains(point))
            return i;
    }
    return -1;
}

QSize MapView::sizeHint() const
{
    return {320, 240};
}

QSize MapView::minimumSizeHint() const
{
    return {200, 160};
}

void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Tokens::surfaceAlt);

    if (!m_hasFix) {
        paintWaiting(painter);
        return;
    }

    // World pixel at the widget's top left corner; subtracting it turns world positions into
    // widget ones.
    const double left = m_centre.x() - width() / 2.0;
    const double top = m_centre.y() - height() / 2.0;
    paintTiles(painter, left, top);
    if (isDark())
        painter.fillRect(rect(), withAlpha(Tokens::bg, 0.35));
    paintTrackAndCar(painter, left, top);
    paintButtons(painter);
    paintAttribution(painter);
}

void MapView::paintWaiting(QPainter &painter)
{
    painter.setPen(Tokens::muted);
    painter.setFont(cadrel::font(14, 500));
    // The two rectangles are shifted so that the lines' centres sit 7 pixels above and 15 below
    // the widget's middle.
    painter.drawText(QRectF(rect()).adjusted(16, 0, -16, -14), Qt::AlignCenter,
                     tr("Waiting for a GPS fix"));
    painter.setPen(Tokens::faint);
    painter.setFont(cadrel::font(12.5, 400));
    painter.drawText(QRectF(rect()).adjusted(16, 30, -16, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     tr("The car appears here once the receiver has a fix"));
}

// Draws the tiles that touch the view. Rows stop at the world's top and bottom, while columns
// continue past the date line by wrapping around.
void MapView::paintTiles(QPainter &painter, double left, double top)
{
    const int n = 1 << m_zoom;
    const int firstColumn = floorDiv(left);
    const int lastColumn = floorDiv(left + width());
    const int firstRow = floorDiv(top);
    const int lastRow = floorDiv(top + height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    for (int j = std::max(firstRow, 0); j <= std::min(lastRow, n - 1); ++j) {
        for (int i = firstColumn; i <= lastColumn; ++i) {
            const QRectF target(TileSize * double(i) - left, TileSize * double(j) - top, TileSize,
                                TileSize);
            // The second step handles columns left of the world: with n = 4, column -1 gives 3,
            // where % alone would give -1.
            const int e = ((i % n) + n) % n;
            if (const QPixmap *tile = m_tiles.object(tileKey(m_zoom, e, j))) {
                painter.drawPixmap(target, *tile, QRectF(tile->rect()));
                continue;
            }
            requestTile(m_zoom, e, j);
            // Until the tile arrives, the matching quarter of the tile one level up stands in,
            // enlarged. Tile (5, 2) takes the top right quarter of (2, 1). Without that one
            // either, the background shows.
            if (const QPixmap *parent = m_tiles.object(tileKey(m_zoom - 1, e / 2, j / 2))) {
                // The parent may not be exactly 256 px: take its quarter in its own pixels.
                const double qw = parent->width() / 2.0;
                const double qh = parent->height() / 2.0;
                painter.drawPixmap(target, *parent, QRectF((e % 2) * qw, (j % 2) * qh, qw, qh));
            }
        }
    }
}

void MapView::paintTrackAndCar(QPainter &painter, double left, double top)
{
    const QPointF offset(left, top);
    if (m_track.size() > 1) {
        QPainterPath path;
        for (int k = 0; k < m_track.size(); ++k) {
            // The track is kept in degrees and projected at each paint, so zooming needs no
            // conversion of it.
            const QPointF p = project(m_track[k].y(), m_track[k].x(), m_zoom) - offset;
            if (k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter.setBrush(Qt::NoBrush);
        // The wide white line goes under the narrow one and leaves a 1.5-pixel edge on both sides,
        // which sets the track off from the tiles.
        painter.setPen(QPen(withAlpha(Qt::white, 0.8), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        painter.setPen(QPen(Tokens::accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }

    const QPointF car = project(m_latitude, m_longitude, m_zoom) - offset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Tokens::red, 0.18));
    painter.drawEllipse(car, 20, 20);

    painter.setPen(QPen(Qt::white, 2.5));
    painter.setBrush(Tokens::red);
    if (m_headingValid) {
        QPainterPath arrow;
        // Drawn pointing up, which is north on the map; rotation is clockwise, so a heading of 90
        // points right.
        arrow.moveTo(0, -11);
        arrow.lineTo(8, 9);
        arrow.lineTo(0, 4);
        arrow.lineTo(-8, 9);
        arrow.closeSubpath();
        painter.save();
        painter.translate(car);
        painter.rotate(m_heading);
        painter.drawPath(arrow);
        // Undoes the shift and rotation, which would otherwise carry over to the buttons and the
        // attribution.
        painter.restore();
    } else {
        painter.drawEllipse(car, 7.5, 7.5);
    }
}

void MapView::paintButtons(QPainter &painter)
{
    for (int i = 0; i < 3; ++i) {
        const QRectF square = buttonRect(i);
        painter.setPen(QPen(Tokens::line, 1));
        painter.setBrush(m_hoveredButton == i ? Tokens::surfaceAlt : Tokens::surface);
        painter.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);

        // The third button is accented while the map follows the car.
        const QColor glyph = (i == 2 && m_following) ? Tokens::accent : Tokens::ink;
        painter.setPen(QPen(glyph, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const double cx = square.center().x();
        const double cy = square.center().y();
        if (i < 2) {
            painter.drawLine(QPointF(cx - 6, cy), QPointF(cx + 6, cy));
            // Plus and minus share the horizontal stroke; only the first button gets the vertical
            // one.
            if (i == 0)
                painter.drawLine(QPointF(cx, cy - 6), QPointF(cx, cy + 6));
            continue;
        }
        painter.drawEllipse(QPointF(cx, cy), 5.5, 5.5);
        painter.drawLine(QPointF(cx, cy - 10), QPointF(cx, cy - 7));
        painter.drawLine(QPointF(cx, cy + 7), QPointF(cx, cy + 10));
        painter.drawLine(QPointF(cx - 10, cy), QPointF(cx - 7, cy));
        painter.drawLine(QPointF(cx + 7, cy), QPointF(cx + 10, cy));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glyph);
        painter.drawEllipse(QPointF(cx, cy), 2, 2);
    }
}

void MapView::paintAttribution(QPainter &painter)
{
    const QString text = tr("© OpenStreetMap contributors");
    const QFont attributionFont = cadrel::font(10.5, 400);
    const QFontMetricsF metrics(attributionFont);
    const double a = metrics.horizontalAdvance(text);
    const double f = metrics.height();
    // Sized from the measured text, with 6 pixels at either side, and set into the bottom right
    // corner.
    const QRectF box(width() - a - 12, height() - f - 4, a + 12, f + 4);
    painter.fillRect(box, withAlpha(Tokens::surface, 0.8));
    painter.setFont(attributionFont);
    painter.setPen(Tokens::muted);
    painter.drawText(box, Qt::AlignCenter, text);
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int button = buttonAt(event->position());
    if (button == 0 || button == 1) {
        // Anchored at the middle of the view, so the buttons leave the centre in place.
        zoomTo(m_zoom + (button == 0 ? 1 : -1), QPointF(width() / 2.0, height() / 2.0));
    } else if (button == 2) {
        m_following = true;
        if (m_hasFix)
            m_centre = project(m_latitude, m_longitude, m_zoom);
        update();
    } else if (m_hasFix) {
        m_dragging = true;
        m_lastDrag = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    if (m_dragging) {
        const QPointF delta = point - m_lastDrag;
        m_lastDrag = point;
        // A press without movement leaves following on.
        if (!delta.isNull()) {
            // The centre moves against the pointer, so the map moves with it: dragging 10 to the
            // right lowers the centre's x by 10.
            m_centre -= delta;
            m_following = false;
            update();
        }
        // Hovering is not tracked during a drag, which keeps the closed hand.
        return;
    }
    const int button = buttonAt(point);
    // Repaints only when the pointer enters or leaves a button, not at every move.
    if (button != m_hoveredButton) {
        m_hoveredButton = button;
        setCursor(button >= 0 ? Qt::PointingHandCursor : Qt::OpenHandCursor);
        update();
    }
}

void MapView::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Zooms in about the pointer, not about the middle of the view.
    if (m_hasFix && buttonAt(event->position()) < 0)
        zoomTo(m_zoom + 1, event->position());
}

void MapView::wheelEvent(QWheelEvent *event)
{
    if (m_hasFix) {
        // An ordinary wheel notch reports 120, so 240 zooms two levels at once.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            zoomTo(m_zoom + steps, event->position());
    }
    // Accepted even before a fix, so that a surrounding scroll area does not scroll instead.
    event->accept();
}

void MapView::leaveEvent(QEvent *event)
{
    // No move event follows once the pointer is outside, so the highlight has to be cleared here.
    if (m_hoveredButton != -1) {
        m_hoveredButton = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

} // namespace cadrel
