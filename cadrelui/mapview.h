#pragma once

#include <QCache>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QPainter;

namespace cadrel {

// Where the RC car is: a tiled web map with the car's GPS track, a marker for its position and
// heading, zoom and follow buttons, drag to pan and wheel or double click to zoom. Tiles come from
// the tile server in the setting "map/tileServer", are kept on disk between runs and in memory
// while the view lives; a tile that failed is not asked for again by this view.
class MapView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MinZoom = 3;
    static constexpr int MaxZoom = 19;
    static constexpr int MaxTrackPoints = 3000;
    static constexpr qint64 DiskCacheBytes = 209715200; // 200 MiB

    explicit MapView(QWidget *parent = nullptr);
    ~MapView() override;

    // The settings key of the tile server's base address and its default.
    static QString tileServerKey();
    static QString defaultTileServer();

    // "zoom/x/y".
    static QString tileKey(int zoom, int x, int y);
    // Web Mercator world pixels (256-pixel tiles) at the zoom; latitudes clamped to the map.
    static QPointF project(double latitude, double longitude, int zoom);
    // Adds a position (x longitude, y latitude) to a track as the map does: not again when it is
    // where the last one is, and the oldest dropped beyond MaxTrackPoints.
    static void appendTrackPoint(QList<QPointF> &track, const QPointF &point);

    void setPosition(double latitude, double longitude, double headingDegrees, bool headingValid);
    void zoomTo(int zoom, const QPointF &anchor);
    void requestTile(int zoom, int x, int y);
    void onTileReply(QNetworkReply *reply, const QString &key);

    // The overlay button under a point (0 zoom in, 1 zoom out, 2 follow), -1 for none or no fix.
    int buttonAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int zoom() const { return m_zoom; }
    QPointF centre() const { return m_centre; }
    bool isFollowing() const { return m_following; }
    bool hasFix() const { return m_hasFix; }
    const QList<QPointF> &track() const { return m_track; }
    QUrl tileServer() const { return m_tileServer; }
    QNetworkAccessManager *networkManager() const { return m_network; }
    bool isTileCached(const QString &key) const { return m_tiles.contains(key); }
    bool isTilePending(const QString &key) const { return m_pending.contains(key); }
    bool isTileFailed(const QString &key) const { return m_failed.contains(key); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF buttonRect(int index) const;
    void paintWaiting(QPainter &painter);
    void paintTiles(QPainter &painter, double left, double top);
    void paintTrackAndCar(QPainter &painter, double left, double top);
    void paintButtons(QPainter &painter);
    void paintAttribution(QPainter &painter);

    QNetworkAccessManager *m_network = nullptr;
    QCache<QString, QPixmap> m_tiles;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    QUrl m_tileServer;
    QByteArray m_userAgent;
    bool m_hasFix = false;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_heading = 0;
    bool m_headingValid = false;
    QList<QPointF> m_track;
    int m_zoom = 16;
    QPointF m_centre;
    bool m_following = true;
    bool m_dragging = false;
    QPointF m_lastDrag;
    int m_hoveredButton = -1;
};

} // namespace cadrel
