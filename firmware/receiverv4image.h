#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace rigvane {

// A VEQ receiver V4 firmware checked against its description (.json): the right board, the
// flash start, the size and digest the description gives, a vector table that starts in the
// image. The flasher writes only what passed.
struct ReceiverV4Image
{
    Q_DECLARE_TR_FUNCTIONS(ReceiverV4Image)

public:
    // Where the board's flash starts: the address the description must name and the vector
    // table must point into.
    static constexpr quint32 FlashStart = 0x08000000;

    QByteArray data;   // the file, padded with 0xFF to a multiple of 8 bytes
    QString version;   // the description's version, trimmed
    int size = 0;      // the file's length before padding

    // Checks the firmware file against its description and fills image on success; error gets
    // a translated sentence on failure.
    static bool validate(const QByteArray &firmware, const QByteArray &description,
                         ReceiverV4Image *image, QString *error);
};

// -1, 0 or 1 as version a is older than, equal to or newer than b; fields split at '.', a
// missing or non-numeric field counts as 0.
int compareVersions(const QString &a, const QString &b);

} // namespace rigvane
