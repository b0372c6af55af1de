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

namespace rigvane {

LocationCard::LocationCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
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

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    m_speed = addStatTile(tr("GPS speed"), tiles, this, 2);
    m_satellites = addStatTile(tr("Satellites"), tiles, this, 1);
    body->addLayout(tiles);

    m_map = new cadrel::MapView(this);
    m_map->setMinimumHeight(300);
    body->addWidget(m_map);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &LocationCard::refreshRequested);
}

void LocationCard::showEvent(QShowEvent *event)
{
    cadrel::Card::showEvent(event);
    // The age of the fix ticks on only where someone can read it.
    m_timer->start();
    emit refreshRequested();
}

void LocationCard::hideEvent(QHideEvent *event)
{
    cadrel::Card::hideEvent(event);
    m_timer->stop();
}

QUrl LocationCard::mapsUrl(double latitude, double longitude)
{
    QUrl url(QStringLiteral("https://www.google.com/maps/search/"));
    url.setQuery(QStringLiteral("api=1&query=%1,%2")
                     .arg(QString::number(latitude, 'f', 7), QString::number(longitude, 'f', 7)));
    return url;
}

void LocationCard::onGpsUpdated(const GpsFix &fix)
{
    m_lastFix = fix;
    m_map->setPosition(fix.latitude, fix.longitude, fix.headingDeg, fix.groundSpeedKmh >= 2.0f);
    emit refreshRequested();
}

void LocationCard::openInMaps()
{
    if (!m_lastFix.valid)
        return;
    QDesktopServices::openUrl(mapsUrl(m_lastFix.latitude, m_lastFix.longitude));
}

} // namespace rigvane
