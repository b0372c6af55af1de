/*
 * Builds a firmware image that depends only on its size, and a JSON description computed from a
 * given image, so the two agree until a test changes one of them.
 */
#include "receiverv4images.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace cadreltest {

QByteArray receiverV4Firmware(int size)
{
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + 3) & 0xFF);
    if (size >= 8) {
        qToLittleEndian<quint32>(0x20024000u, data.data());
        // Size 1024 gives 0x08000000 + 0x200 - 3 = 0x080001FD; size 64 gives 0x0800003D.
        qToLittleEndian<quint32>(0x08000000u + quint32(qMin(size, 0x200)) - 3u, data.data() + 4);
    }
    return data;
}

QByteArray receiverV4Description(const QByteArray &firmware, const QString &version)
{
    QJsonObject object;
    object.insert(QStringLiteral("hardware"), QStringLiteral("VEQ-V4-G0B1"));
    object.insert(QStringLiteral("flash_address"), QStringLiteral("0x08000000"));
    object.insert(QStringLiteral("size"), int(firmware.size()));
    object.insert(QStringLiteral("sha256"), QString::fromLatin1(
        QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex()));
    object.insert(QStringLiteral("version"), version);
    return QJsonDocument(object).toJson();
}

} // namespace cadreltest
