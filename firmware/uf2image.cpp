/*
 * Checks a firmware image block by block and refuses it at the first field that does not fit.
 * Fields are read through word() as little-endian 32-bit values, so the host's byte order does not
 * matter.
 */
#include "firmware/uf2image.h"

#include <QtEndian>

namespace rigvane {

namespace {

constexpr int BlockSize = 512;
constexpr quint32 MagicStart0 = 0x0A324655;
constexpr quint32 MagicStart1 = 0x9E5D5157;
constexpr quint32 MagicEnd = 0x0AB16F30;
constexpr quint32 FamilyIdPresent = 0x00002000;
constexpr quint32 Rp2040Family = 0xE48BFF56;
constexpr quint32 MaxPayload = 476;

quint32 word(const char *block, int offset)
{
    return qFromLittleEndian<quint32>(block + offset);
}

} // namespace

bool isUf2Image(const QByteArray &image)
{
    // The size test comes first because the loop reads up to byte 511 of a block: 1024 bytes pass
    // as two blocks, 1000 are refused.
    if (image.isEmpty() || image.size() % BlockSize != 0)
        return false;
    const qsizetype count = image.size() / BlockSize;
    for (qsizetype n = 0; n < count; ++n) {
        const char *block = image.constData() + n * BlockSize;
        if (word(block, 0) != MagicStart0 || word(block, 4) != MagicStart1
            || word(block, 508) != MagicEnd)
            return false;
        const quint32 flags = word(block, 8);
        if (word(block, 16) > MaxPayload)
            return false;
        if (word(block, 20) != quint32(n) || word(block, 24) != quint32(count))
            return false;
        if ((flags & FamilyIdPresent) && word(block, 28) != Rp2040Family)
            return false;
    }
    return true;
}

} // namespace rigvane
