#pragma once

#include <QMetaType>

#include <cstdint>

namespace rigvane {

// One CRSF link-statistics frame: signal strength, quality and power of both radio directions.
struct LinkStatistics
{
    int uplinkRssi1 = 0; // dBm, 0 when the transmitter reported none
    int uplinkRssi2 = 0;
    uint8_t linkQuality = 0; // percent
    int8_t snr = 0; // dB
    uint8_t antenna = 0;
    uint8_t rfMode = 0;
    uint8_t txPower = 0; // index into the power table (see CrsfProtocol::txPowerMilliwatts)
    int downlinkRssi = 0;
    uint8_t downlinkLinkQuality = 0;
    int8_t downlinkSnr = 0;
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::LinkStatistics)
