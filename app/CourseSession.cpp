/*
 * Runs one course from opening to closing and records exam results against its license entry. Open
 * reads the stored row and posts a refresh; Answer runs when that reply finishes, merges it with
 * the row and emits the outcome. The ids, folder and user record set on the way are what the exam
 * calls work with afterwards, so those calls belong after Opened. The open flag spans the wait for
 * the reply too, which keeps a second opening from replacing the ids an earlier one still needs.
 */
#include "app/CourseSession.h"

#include "app/Main.h"
#include "app/ServiceClient.h"
#include "base/Atomically.h"
#include "base/Build.h"
#include "base/Failure.h"
#include "library/CourseRefresh.h"
#include "library/PendingPasses.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Text that is empty, malformed or not a JSON object yields an empty object, so callers need no
// error path.
QJsonObject Object(const QVariant& value) {
    return QJsonDocument::fromJson(value.toString().toUtf8()).object();
}

QString Compact(const QJsonObject& value) {
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

// The first status that is not a success.
constexpr int FirstFailedStatus = 300;

} // namespace

CourseSession::CourseSession(ServiceClient* service, std::function<bool(const QSqlError&)> dbError,
                             QObject* parent)
    : QObject(parent), service(service), dbError(std::move(dbError)),
      pictures(&service->Net(), API, QString()) {}

bool CourseSession::Open(const QByteArray& entry, const QByteArray& course) {
    if (open)
        return false;
    open = true;
    lid = entry;
    cid = course;
    service->SetCourse(lid, cid);
    QSqlQuery q;
    q.prepare(
        QStringLiteral("SELECT * FROM courses AS c JOIN licenses AS l ON c.lid = l.lid WHERE c.lid = ? AND "
                       "c.cid = ?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.exec();
    if (dbError(q.lastError()))
        return true;
    if (!q.next()) {
        // Cleared before the signal, so a slot connected directly may call Open again at once.
        open = false;
        emit Failed(failure::NoCourse);
        return true;
    }
    const QSqlRecord row = q.record();
    QNetworkReply* reply = service->Post(
        build::kind::CourseRefresh,
        lid + cid + ServiceClient::Number<qint64>(row.value(QStringLiteral("sync")).toLongLong()),
        RefreshCeiling);
    // The row is captured by value because the query it came from is gone when the reply finishes.
    connect(reply, &QNetworkReply::finished, this, [this, reply, row] { Answer(reply, row); });
    return true;
}

void CourseSession::Answer(QNetworkReply* reply, const QSqlRecord& row) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without any HTTP response the attribute is missing and reads as 0, which passes this test
    // and reaches the offline branch. A 404 ends here as Failed(404).
    if (status >= FirstFailedStatus) {
        open = false;
        emit Failed(status);
        return;
    }
    // The joined row carries both tables' columns; the course's own come first.
    QJsonObject info = Object(row.value(3));
    // Read by position, so these two indexes depend on the column order of the courses table.
    QJsonArray data = QJsonDocument::fromJson(row.value(2).toString().toUtf8()).array();
    QJsonObject document = Object(row.value(QStringLiteral("user")));
    folder = QDir(row.value(QStringLiteral("path")).toString());
    folder.mkpath(QStringLiteral("data"));
    if (reply->error() == QNetworkReply::NoError) {
        const CourseRefresh answer = CourseRefresh::Parse(reply->readAll());
        // The user record is replaced even when the answer brings no course; summary and contents
        // then stay as stored.
        document = answer.Store(lid, cid, document);
        if (answer.course) {
            info = answer.info;
            data = answer.data;
        }
    } else {
        emit Offline(reply->error());
    }
    user = document;
    name = info.value(QStringLiteral("name")).toString();
    // The viewers look in this course's folder from the start: its texts may be opened, and their
    // pictures already be on disk, long before the course picture arrives.
    pictures.SetFolder(DataFolder());
    QSqlQuery q;
    // Reached offline as well, but not after a failed status.
    q.prepare(QStringLiteral("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?"));
    q.addBindValue(now);
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.exec();
    emit Opened(info, data, user);
}

void CourseSession::Close() {
    open = false;
}

void CourseSession::ExamCheck(const QByteArray& id, const std::function<void(int error, qint64 wait)>& done) {
    service->ExamCheck(lid, id, done);
}

void CourseSession::ExamResult(const QByteArray& data, const QString& passed) {
    Atomically([&] {
        // The report comes first because Passed needs the number it returns.
        const int upload = service->Report(build::kind::ExamResult, data, false);
        if (!passed.isEmpty())
            Passed(passed, upload);
    });
}

void CourseSession::Passed(const QString& id, int upload) {
    QJsonArray exams = user.value(QStringLiteral("exams")).toArray();
    // A repeated pass changes nothing: ["a"] with "a" stays ["a"], with "b" becomes ["a","b"].
    if (!exams.contains(id))
        exams.append(id);
    user.insert(QStringLiteral("exams"), exams);
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE licenses SET user=? WHERE lid=?"));
    q.addBindValue(Compact(user));
    q.addBindValue(lid);
    q.exec();
    pending_passes::Add(lid, id, upload);
}

void CourseSession::ExamImage(const QString& picture, const std::function<void()>& done) {
    pictures.Image(picture, done);
}
