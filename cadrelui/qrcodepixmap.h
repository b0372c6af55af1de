#pragma once

#include <QPixmap>
#include <QString>

namespace cadrel {

// The QR code of text (UTF-8, error correction medium or better where free, automatic version
// and mask), square, each module an integer number of pixels (size / modules, at least 1),
// with no quiet zone; null when the text does not fit any QR version.
QPixmap qrCodePixmap(const QString &text, int size);

} // namespace cadrel
