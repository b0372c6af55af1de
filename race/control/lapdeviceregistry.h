#pragma once

#include <QHash>
#include <QString>

namespace rigvane {

// Which race holds which lap-timing device (a decoder's Bluetooth address, or "bridge:" and a
// bridge address): one table for the whole process, so two races never share a decoder.
// GUI thread only.
QHash<QString, QString> &lapDeviceRegistry();

} // namespace rigvane
