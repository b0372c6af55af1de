/*
 * Caps a reply twice: by its announced length and by the unread bytes it holds.
 */
#include "firmware/boundeddownload.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace rigvane {

void abortReplyBeyond(QNetworkReply *reply, qint64 limit)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            reply->abort();
    });
    // A missing length header reads as 0 and passes the check above; this one still applies.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit] {
        if (reply->bytesAvailable() > limit)
            reply->abort();
    });
}

} // namespace rigvane
