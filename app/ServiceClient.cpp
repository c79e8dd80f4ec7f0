/*
 * Carries messages to the service and keeps reports until they are acknowledged. A report is
 * framed, written to `uploads` and sent, and its row goes only when the reply finishes without
 * error; SendStored sends again whatever is left. Post, ExamCheck and UpdateCheck store nothing,
 * so a failed one is not repeated from here. SetCourse has to come before Report, because the
 * frame takes the identifiers set at that moment.
 */
#include "app/ServiceClient.h"

#include "app/Main.h"
#include "base/Atomically.h"
#include "base/Build.h"
#include "base/Failure.h"
#include "base/Network.h"
#include "library/PendingPasses.h"

#include <QNetworkReply>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

namespace {

QNetworkRequest Binary(const QString& address) {
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    return request;
}

// Two bytes, the kind first. Each value is cut to one byte by `char`, so a kind has to fit in
// eight bits.
QByteArray Envelope(int kind) {
    return QByteArray(1, char(kind)) + char(build::Envelope);
}

} // namespace

ServiceClient::ServiceClient(QObject* parent) : QObject(parent) {
    net.setTransferTimeout(TransferTimeoutMs);
    // Replies delete themselves after `finished`, so handlers read what they need at once and keep
    // no pointer.
    net.setAutoDeleteReplies(true);
    Network::Configure(&net);
}

void ServiceClient::SetCourse(const QByteArray& entry, const QByteArray& course) {
    lid = entry;
    cid = course;
}

// The course identifiers become part of the stored body, so a report sent again later still names
// its own course, whichever is open by then.
QByteArray ServiceClient::Framed(int kind, const QByteArray& payload) const {
    return Envelope(kind) + lid + cid + payload;
}

int ServiceClient::Report(int kind, const QByteArray& payload, bool queueOnly) {
    const QByteArray message = Framed(kind, payload);
    const int id = Queue(message);
    // A report the queue could not keep is still sent once, unless it was to wait for the next start.
    if (!queueOnly)
        Send(id, message);
    return id;
}

int ServiceClient::Queue(const QByteArray& message) {
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
    insert.addBindValue(message);
    // 0 marks a message that was not stored.
    return insert.exec() ? insert.lastInsertId().toInt() : 0;
}

void ServiceClient::Send(int id, const QByteArray& message) {
    QNetworkReply* reply = net.post(Binary(API), message);
    replycap::Hold(reply, ReportCeiling);
    connect(reply, &QNetworkReply::finished, this, [reply, id] {
        // The row stays after an error, a timeout included. If the message arrived but its reply
        // was lost, the service therefore gets the same body twice.
        if (reply->error() != QNetworkReply::NoError)
            return;
        // The row's removal and the acknowledgement of the pass belong together, so both happen in
        // one step.
        Atomically([id] {
            QSqlQuery remove;
            remove.prepare(QStringLiteral("DELETE FROM uploads WHERE id = ?"));
            remove.addBindValue(id);
            remove.exec();
            pending_passes::Acknowledged(id);
        });
    });
}

void ServiceClient::SendStored() {
    QSqlQuery rows(QStringLiteral("SELECT id, body FROM uploads"));
    // Replies finish from the event loop, so no row is deleted by a reply while this loop still
    // reads.
    while (rows.next())
        Send(rows.value(0).toInt(), rows.value(1).toByteArray());
}

// Unlike Report, adds no course identifiers; a caller that needs them puts them into the payload,
// as ExamCheck does.
QNetworkReply* ServiceClient::Post(int kind, const QByteArray& payload, const replycap::Ceiling& ceiling) {
    QNetworkReply* reply = net.post(Binary(API), Envelope(kind) + payload);
    replycap::Hold(reply, ceiling);
    return reply;
}

void ServiceClient::ExamCheck(const QByteArray& entry, const QByteArray& exam,
                              const std::function<void(int error, qint64 wait)>& done) {
    QNetworkReply* reply = Post(build::kind::ExamStart, entry + exam, ExamCheckCeiling);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        bool ok = false;
        // A header that is missing or not a number gives a wait of 0. `done` is called after a
        // failed request too, with the error's code, which is 0 on success.
        const qint64 wait = reply->rawHeader("x-wait").trimmed().toLongLong(&ok);
        done(static_cast<int>(reply->error()), ok ? wait : 0);
    });
}

void ServiceClient::UpdateCheck() {
    QString address = API;
    // Turns the "/?p=" of the address into "/player/?p=" and keeps the query as it is.
    address.replace(QStringLiteral("?"), QStringLiteral("player/?"));
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(address)));
    replycap::Hold(reply, UpdateCeiling);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // One too long or too late says nothing, as one that failed.
        if (reply->error() != QNetworkReply::NoError)
            return;
        // The reply reads "required-latest". With "12-15", build 11 gets UpdateRequired, build 13
        // gets UpdateAvailable and build 15 gets nothing. A latest part that is not a number
        // becomes 0 and raises no notice.
        const QList<QByteArray> parts = reply->readAll().split('-');
        if (parts.size() != 2)
            return;
        const int required = parts[0].trimmed().toInt();
        const int latest = parts[1].trimmed().toInt();
        if (latest <= build::Number)
            return;
        emit Notice(required > build::Number ? failure::UpdateRequired : failure::UpdateAvailable);
    });
}
