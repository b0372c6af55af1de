#pragma once

#include "cadrelui/components/lazycard.h"
#include "core/gpsfix.h"

#include <QList>
#include <QPointF>
#include <QUrl>

class QLabel;
class QPushButton;
class QTimer;

namespace cadrel {
class MapView;
}

namespace rigvane {

// The car page's Location card: the map with the car's position, GPS speed and satellites, and
// "Open in Maps", which shows the last valid fix in the system browser.
//
// Shown only with a receiver that has GPS, so below its header it is built when first shown or
// reached through an accessor; the tiles' texts, the map's visibility and the last position
// pushed before are kept and shown then.
class LocationCard : public cadrel::LazyCard
{
    Q_OBJECT

public:
    explicit LocationCard(QWidget *parent = nullptr);

    // The web map's search page for a position (7 decimals each).
    static QUrl mapsUrl(double latitude, double longitude);

    GpsFix lastFix() const { return m_lastFix; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QPushButton *openInMapsButton() const { return m_openInMaps; }
    // Each builds the tiles and the map when they are not built yet.
    QLabel *speedValue();
    QLabel *satellitesValue();
    cadrel::MapView *mapView();
    QTimer *refreshTimer() const { return m_timer; }

    void setTileTexts(const QString &speed, const QString &satellites);
    void setMapShown(bool shown);


public Q_SLOTS:
    // Every fix, valid or not, moves the marker; the heading shows from 2 km/h.
    void onGpsUpdated(const rigvane::GpsFix &fix);
    // Opens the last fix when it is valid; nothing otherwise.
    void openInMaps();

Q_SIGNALS:
    // Once a second while it is shown, when it is shown, and after every fix: the card's texts
    // want refreshing.
    void refreshRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildBody() override;

    GpsFix m_lastFix;
    // The map's track, as it would hold it, while the map is not built.
    QList<QPointF> m_pendingTrack;
    GpsFix m_lastPlaced; // the last fix the map would have taken (a finite position)
    QString m_speedText;
    QString m_satellitesText;
    bool m_mapShown = true;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_openInMaps = nullptr;
    QLabel *m_speed = nullptr;
    QLabel *m_satellites = nullptr;
    cadrel::MapView *m_map = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace rigvane
