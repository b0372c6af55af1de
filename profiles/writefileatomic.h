#pragma once

class QByteArray;
class QString;

namespace rigvane {

// Writes the whole content under path or nothing: the target is replaced only once the content
// is completely on disk, so a failed write leaves the previous file (or no file) in place.
// Missing parent folders are created. On failure, error (when given) receives the system's reason.
bool writeFileAtomic(const QString &path, const QByteArray &content, QString *error = nullptr);

} // namespace rigvane
