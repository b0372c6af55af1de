#pragma once

#include <cstdint>

namespace rigvane {

// The receiver's settings by their number in its ELRS parameter list, as its firmware numbers
// them: one table for the console, the radio and the operations that read and write them.
namespace receiverparameters {

constexpr uint8_t kOsdParam = 1;
constexpr uint8_t kGpsEnabledParam = 3;
constexpr uint8_t kGpsRateParam = 4;
constexpr uint8_t kGpsStatusParam = 5;
constexpr uint8_t kOlderModeParam = 6;
constexpr uint8_t kGpsTelemParam = 7;
constexpr uint8_t kImuTelemParam = 8;
constexpr uint8_t kMotionTelemParam = 9;
constexpr uint8_t kMotionRateParam = 10;
constexpr uint8_t kImuAxesParam = 12;
constexpr uint8_t kGyroParam = 13;
constexpr uint8_t kMotionSensorsParam = 15;
constexpr uint8_t kMountFlatParam = 16;
constexpr uint8_t kMountNoseUpParam = 17;
constexpr uint8_t kModeParam = 21;
constexpr uint8_t kMotionQuickParam = 22;
constexpr uint8_t kMotionCompactParam = 23;

} // namespace receiverparameters

} // namespace rigvane
