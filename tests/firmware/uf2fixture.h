#pragma once

#include <QByteArray>
#include <QFile>

namespace cadreltest {

// Three blocks for the RP2040 made by an independent encoder (data/makeuf2.js), so the image
// check and its test image cannot share a misreading of the format.
inline QByteArray uf2FixtureImage()
{
    QFile file(QStringLiteral(CADREL_FIRMWARE_DATA "/rp2040-3blocks.uf2"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace cadreltest
