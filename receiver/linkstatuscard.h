#pragma once

#include "core/linkstatistics.h"

#include <QFrame>

class QLabel;

namespace rigvane {

// The Telemetry window's grid of the radio link's numbers: both RSSIs, link quality, SNR, TX
// power and RF mode, or "--" and a hint while no statistics have come.
class LinkStatusCard : public QFrame
{
    Q_OBJECT

public:
    enum Cell { Rssi1, Rssi2, LinkQuality, Snr, TxPower, RfMode, CellCount };

    explicit LinkStatusCard(QWidget *parent = nullptr);

    // txPowerText is the module's option text for its power, empty while unknown.
    void showStatistics(const LinkStatistics &stats, bool hasLink, const QString &txPowerText);

    QLabel *valueLabel(Cell cell) const { return m_values[cell]; }
    QLabel *hint() const { return m_hint; }

private:
    QLabel *m_values[CellCount] = {};
    QLabel *m_hint = nullptr;
};

} // namespace rigvane
