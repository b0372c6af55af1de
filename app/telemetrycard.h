#pragma once

#include "cadrelui/components/card.h"
#include "core/telemetryfield.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;

namespace cadrel {
class ListRow;
class ResponsiveGrid;
} // namespace cadrel

namespace rigvane {

struct LinkStatistics;

// The car page's Telemetry card: whether the car answers, the Signal and Link quality tiles,
// and one tile per sensor the user pinned, greyed once its value is more than two seconds old.
class TelemetryCard : public cadrel::Card
{
    Q_OBJECT

public:
    static constexpr qint64 StaleAfterMs = 2000;

    // The current record of a sensor id; a sensor never seen gives an empty record.
    using SensorLookup = std::function<TelemetryField(const QString &id)>;

    explicit TelemetryCard(QWidget *parent = nullptr);

    // One tile per pinned id, in list order; the tile area shows only when the list has ids.
    void rebuildDashboard(const QStringList &pinnedIds, const SensorLookup &lookup);
    // New values and stale marks of the pinned tiles at the wall-clock time nowMs.
    void refreshDashboard(const SensorLookup &lookup, qint64 nowMs);
    // The two fixed tiles from one link statistics record.
    void showLinkStatistics(const LinkStatistics &stats, bool carLinked);
    // The car-link line; an unlinked car also resets the two fixed tiles.
    void showCarLink(bool linked, bool running);
    void resetLinkTiles();

    // The caption a pinned sensor's tile shows, and its tooltip.
    static QString tileTitle(const QString &id, const TelemetryField &field);
    static QString tileCaption(const QString &id, const TelemetryField &field);
    // The Signal tile's text for an uplink RSSI.
    static QString signalText(int uplinkRssi1);

    QLabel *carLinkLabel() const { return m_carLink; }
    QLabel *signalValue() const { return m_signal; }
    QLabel *linkQualityValue() const { return m_linkQuality; }
    QWidget *tileArea() const { return m_tiles; }
    const QHash<QString, QLabel *> &valueLabels() const { return m_valueLabels; }
    QPushButton *settingsButton() const { return m_settings; }
    cadrel::ListRow *allSensorsRow() const { return m_allSensors; }

private:
    QLabel *m_carLink = nullptr;
    QLabel *m_signal = nullptr;
    QLabel *m_linkQuality = nullptr;
    QWidget *m_tiles = nullptr;
    cadrel::ResponsiveGrid *m_grid = nullptr;
    QHash<QString, QLabel *> m_valueLabels;
    QPushButton *m_settings = nullptr;
    cadrel::ListRow *m_allSensors = nullptr;
};

} // namespace rigvane
