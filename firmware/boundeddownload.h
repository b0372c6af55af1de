#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace rigvane {

// Release files are read whole into memory: a reply announced or arriving beyond its limit is
// aborted at once, before it is buffered (its finished signal then reports the abort).
void abortReplyBeyond(QNetworkReply *reply, qint64 limit);

} // namespace rigvane
