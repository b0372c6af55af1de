#pragma once

#include <QByteArray>

namespace rigvane {

// The largest image the RP2040's flash can take as UF2 (2 MiB of 256-byte payloads, padded to
// 512-byte blocks, with room to spare), and the largest version file worth reading.
constexpr qint64 MaxUf2ImageBytes = 32 * 1024 * 1024;
constexpr qint64 MaxVersionFileBytes = 64 * 1024;

// True when the bytes are a whole UF2 image for the boot loader: a non-zero number of 512-byte
// blocks, each with the three magic numbers, a payload of at most 476 bytes, the block numbers
// 0..N-1 in order with the count N in every block, and the RP2040 family wherever a block
// names its family.
bool isUf2Image(const QByteArray &image);

} // namespace rigvane
