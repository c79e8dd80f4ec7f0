#include "base/ReplyCap.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QVariant>

namespace replycap {

namespace {

// Marks a reply that Hold ended, for Ended to tell.
const char* const EndedProperty = "replycap.ended";

void End(QNetworkReply* reply) {
    if (reply->isFinished())
        return;
    reply->setProperty(EndedProperty, true);
    reply->abort();
}

bool Announced(const QNetworkReply* reply, qint64 bytes) {
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && length > bytes;
}

} // namespace

void Hold(QNetworkReply* reply, const Ceiling& ceiling) {
    const qint64 bytes = ceiling.bytes;
    // Without a bound of its own Qt's network thread reads ahead as fast as the answer comes, and
    // gathers what the reply has not taken yet: tens of MiB before the first readyRead. One byte
    // more than the ceiling is what tells an answer that is too long from one that fits.
    const auto bound = [reply, bytes] { reply->setReadBufferSize(bytes + 1); };
    bound();
    // Qt hands the bound to its network thread only once the request has gone there, which for a
    // request with a body (a POST) is on the next turn of the loop: it is given again then, before
    // the answer can come, and once more with the head.
    QMetaObject::invokeMethod(reply, bound, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, bytes, bound] {
        if (Announced(reply, bytes))
            End(reply);
        else
            bound();
    });
    // Qt reports progress a tenth of a second apart at most, and not at all while its buffer is
    // full and unread; what waits to be read is known at every arrival.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, bytes] {
        if (reply->bytesAvailable() > bytes)
            End(reply);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, bytes](qint64 received, qint64) {
        if (received > bytes || Announced(reply, bytes))
            End(reply);
    });
    if (ceiling.deadlineMs > 0) {
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply] { End(reply); });
        QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
        deadline->start(ceiling.deadlineMs);
    }
}

bool Ended(const QNetworkReply* reply) {
    return reply->property(EndedProperty).toBool();
}

} // namespace replycap
