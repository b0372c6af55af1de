#include "profiles/writefileatomic.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace rigvane {

bool writeFileAtomic(const QString &path, const QByteArray &content, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const auto fail = [&file, error] {
        if (error)
            *error = file.errorString();
        return false;
    };
    // Unbuffered, and flushed before the commit: a full disk must fail here, while the old file
    // is still in place. A buffered write fails only inside commit(), which (Qt 6.4) then still
    // renames the short temporary file over the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    if (file.write(content) != content.size() || !file.flush()) {
        const bool failed = fail();
        file.cancelWriting();
        return failed;
    }
    if (!file.commit())
        return fail();
    return true;
}

} // namespace rigvane
