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
    // One byte more than the ceiling is what tells an answer that is too long from one that fits.
    reply->setReadBufferSize(bytes + 1);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, bytes] {
        if (Announced(reply, bytes))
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
