#include "cadrelui/theme/embeddedfont.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

namespace cadrel {

int addEmbeddedFont(const QString &resourcePath)
{
    const QResource resource(resourcePath);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
        && resource.size() > 0) {
        // The resource's bytes live as long as the program: no copy is needed.
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    }
    return QFontDatabase::addApplicationFont(resourcePath);
}

} // namespace cadrel
