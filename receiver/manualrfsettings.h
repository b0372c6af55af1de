#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace rigvane {

// One common RF setting of the transmitter's radio module, for modules that cannot report
// their parameters: written blind by field id, the value being the option's position.
struct ManualRfSetting
{
    uint8_t fieldId = 0;
    QString label; // translated where shown
    QStringList options; // the module's own texts, not translated
    int defaultIndex = 0;
};

// The five settings offered when the module's parameters cannot be read, in display order.
const QList<ManualRfSetting> &manualRfSettings();

} // namespace rigvane
