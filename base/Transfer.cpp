#include "base/Transfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace transfer {

namespace {

// Counts what the reply received and, at the end of every window, aborts it when too little came.
class RateFloor : public QObject {
public:
    RateFloor(QNetworkReply* reply, int windowMs) : QObject(reply), timer(this) {
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64) { total = received; });
        connect(reply, &QNetworkReply::finished, &timer, &QTimer::stop);
        connect(&timer, &QTimer::timeout, this, [this, reply] {
            if (total - mark < MinimumBytes) {
                timer.stop();
                reply->abort();
                return;
            }
            mark = total;
        });
        timer.start(windowMs);
    }

private:
    QTimer timer;
    qint64 total = 0; // bytes received so far
    qint64 mark = 0;  // ... when the window began
};

} // namespace

void HoldToMinimumRate(QNetworkReply* reply, int windowMs) {
    new RateFloor(reply, windowMs);
}

bool Drop(QNetworkReply* reply, qint64* dropped) {
    const qint64 n = reply->skip(reply->bytesAvailable());
    if (n > 0)
        *dropped += n;
    return *dropped > MaxRefusalBytes;
}

bool StartsAt(const QNetworkReply* reply, qint64 from) {
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != PartialContent)
        return true;
    // "bytes FIRST-LAST/TOTAL"; anything else is no range of ours.
    const QByteArray range = reply->rawHeader("Content-Range").trimmed().toLower();
    const QByteArray unit = "bytes ";
    const int dash = range.indexOf('-');
    if (!range.startsWith(unit) || dash <= unit.size())
        return false;
    bool ok = false;
    const qint64 first = range.mid(unit.size(), dash - unit.size()).trimmed().toLongLong(&ok);
    return ok && first == from;
}

} // namespace transfer
