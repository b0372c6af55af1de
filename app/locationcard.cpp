/*
 * Shows the car's GPS position on a map with speed and satellite tiles, and opens it in the
 * browser on request. The constructor makes just the header and the timer; the tiles and the map
 * wait for buildBody. Until then the setters and onGpsUpdated store what they are given, and
 * buildBody applies it; afterwards they write to the widgets directly. The tile texts are not made
 * here: refreshRequested signals that they are due, and setTileTexts takes them in.
 */
#include "app/locationcard.h"

#include "app/stattile.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/mapview.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace rigvane {

LocationCard::LocationCard(QWidget *parent)
    : cadrel::LazyCard(parent, cadrel::Card::Normal)
{
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(12);

    m_openInMaps = new QPushButton(tr("Open in Maps"), this);
    m_openInMaps->setProperty("small", true);
    m_openInMaps->setCursor(Qt::PointingHandCursor);
    m_openInMaps->setToolTip(tr("Show the car's position in your browser (Google Maps)"));
    connect(m_openInMaps, &QPushButton::clicked, this, &LocationCard::openInMaps);
    body->addLayout(cadrel::makeCardHeader(tr("Location"), tr("Waiting for a GPS fix"),
                                           m_openInMaps, nullptr, &m_subtitle));

    // Only created here; showEvent starts it and hideEvent stops it.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &LocationCard::refreshRequested);
}

void LocationCard::buildBody()
{
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    m_speed = addStatTile(tr("GPS speed"), tiles, this, 2);
    m_satellites = addStatTile(tr("Satellites"), tiles, this, 1);
    // Null means setTileTexts has not been called yet, so the tile keeps its initial text. A
    // pushed text that is empty but not null is still applied.
    if (!m_speedText.isNull())
        m_speed->setText(m_speedText);
    if (!m_satellitesText.isNull())
        m_satellites->setText(m_satellitesText);
    bodyLayout()->addLayout(tiles);

    m_map = new cadrel::MapView(this);
    m_map->setMinimumHeight(300);
    // Track points hold longitude in x and latitude in y, so the replay swaps them for
    // setPosition, which takes latitude first.
    if (!m_pendingTrack.isEmpty()) {
        // The track as it came, then the last fix with its heading (on the track's last point).
        for (const QPointF &point : std::as_const(m_pendingTrack))
            m_map->setPosition(point.y(), point.x(), 0.0, false);
        m_map->setPosition(m_lastPlaced.latitude, m_lastPlaced.longitude, m_lastPlaced.headingDeg,
                           m_lastPlaced.groundSpeedKmh >= 2.0f);
        m_pendingTrack.clear();
    }
    if (!m_mapShown)
        m_map->hide();
    bodyLayout()->addWidget(m_map);
}

QLabel *LocationCard::speedValue()
{
    ensureBody();
    return m_speed;
}

QLabel *LocationCard::satellitesValue()
{
    ensureBody();
    return m_satellites;
}

cadrel::MapView *LocationCard::mapView()
{
    ensureBody();
    return m_map;
}

// The labels are null until buildBody has run, so before that the texts can only be stored.
void LocationCard::setTileTexts(const QString &speed, const QString &satellites)
{
    m_speedText = speed;
    m_satellitesText = satellites;
    if (isBodyBuilt()) {
        m_speed->setText(speed);
        m_satellites->setText(satellites);
    }
}

void LocationCard::setMapShown(bool shown)
{
    m_mapShown = shown;
    if (isBodyBuilt())
        m_map->setVisible(shown);
}

void LocationCard::showEvent(QShowEvent *event)
{
    cadrel::LazyCard::showEvent(event);
    // The age of the fix ticks on only where someone can read it.
    m_timer->start();
    // The timer's first tick comes a full second later; without this the card would show old texts
    // until then.
    emit refreshRequested();
}

void LocationCard::hideEvent(QHideEvent *event)
{
    cadrel::LazyCard::hideEvent(event);
    m_timer->stop();
}

QUrl LocationCard::mapsUrl(double latitude, double longitude)
{
    QUrl url(QStringLiteral("https://www.google.com/maps/search/"));
    // Fixed notation keeps small values out of exponent form: 0.00001 is written 0.0000100 and not
    // 1e-05. Latitude goes first, as in query=52.5000000,13.4000000.
    url.setQuery(QStringLiteral("api=1&query=%1,%2")
                     .arg(QString::number(latitude, 'f', 7), QString::number(longitude, 'f', 7)));
    return url;
}

void LocationCard::onGpsUpdated(const GpsFix &fix)
{
    // Taken over even when invalid, so an invalid fix after a valid one makes openInMaps do
    // nothing until the next valid one.
    m_lastFix = fix;
    if (isBodyBuilt())
        m_map->setPosition(fix.latitude, fix.longitude, fix.headingDeg, fix.groundSpeedKmh >= 2.0f);
    else if (std::isfinite(fix.latitude) && std::isfinite(fix.longitude)) {
        // m_lastPlaced is written together with the track, so buildBody has a fix with a finite
        // position to place whenever the track is not empty.
        cadrel::MapView::appendTrackPoint(m_pendingTrack, QPointF(fix.longitude, fix.latitude));
        m_lastPlaced = fix;
    }
    emit refreshRequested();
}

void LocationCard::openInMaps()
{
    if (!m_lastFix.valid)
        return;
    QDesktopServices::openUrl(mapsUrl(m_lastFix.latitude, m_lastFix.longitude));
}

} // namespace rigvane
