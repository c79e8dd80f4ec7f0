// The main window's calls to the publisher's service: the report queue, the update check, the
// support page, and opening a course with its refresh.
#include "app/Main.h"
#include "app/Win.h"
#include "base/Build.h"
#include "base/Configs.h"
#include "base/Edition.h"
#include "base/Failure.h"
#include "library/CourseRefresh.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/SImport.h"
#include "library/WSide.h"
#include "playback/Decoder.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/WMain.h"
#include "widgets/WLogo.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>

namespace {

QNetworkRequest Post(const QString& address) {
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    return request;
}

QJsonObject Object(const QVariant& value) {
    return QJsonDocument::fromJson(value.toString().toUtf8()).object();
}

QString Compact(const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

void Bind(QSqlQuery& q, const QVariantList& values) {
    for (const QVariant& v : values)
        q.addBindValue(v);
}

} // namespace

void Win::Upload(int id, const QByteArray& body, bool queueOnly) {
    QByteArray message = body;
    if (id < 0) {
        message = Enveloped(id, body);
        id = Queue(message);
        if (queueOnly)
            return;
    }
    Send(id, message);
}

QByteArray Win::Enveloped(int id, const QByteArray& body) const {
    return QByteArray(1, char(build::kind::ReportBase - id)) + char(build::Envelope) + lid + cid + body;
}

int Win::Queue(const QByteArray& message) {
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
    insert.addBindValue(message);
    return insert.exec() ? insert.lastInsertId().toInt() : 0;
}

void Win::Send(int id, const QByteArray& message) {
    QNetworkReply* reply = net.post(Post(API), message);
    connect(reply, &QNetworkReply::finished, this, [reply, id] {
        if (reply->error() != QNetworkReply::NoError)
            return;
        QSqlQuery remove;
        remove.prepare(QStringLiteral("DELETE FROM uploads WHERE id = ?"));
        remove.addBindValue(id);
        remove.exec();
    });
}

void Win::SendStored() {
    RecoverWatched();
    QSqlQuery rows(QStringLiteral("SELECT * FROM uploads"));
    while (rows.next())
        Upload(rows.value(0).toInt(), rows.value(1).toByteArray(), false);
}

void Win::UpdateCheck() {
    QString address = API;
    address.replace(QStringLiteral("?"), QStringLiteral("player/?"));
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(address)));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QList<QByteArray> parts = reply->readAll().split('-');
        if (parts.size() != 2)
            return;
        const int required = parts[0].trimmed().toInt();
        const int latest = parts[1].trimmed().toInt();
        if (latest <= 32)
            return;
        main->HideAll();
        if (required > 32) {
            main->Error()->Show(failure::UpdateRequired, 0, QString());
            side->hide();
            main->SetSideVisible(false);
        } else {
            main->Error()->Show(failure::UpdateAvailable, 0, QString());
        }
    });
}

void Win::Support() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + Edition::Current().supportHost +
                                   QLatin1Char('/') + QString::fromLatin1(lid.toHex()) + QLatin1Char('/') +
                                   QString::fromLatin1(cid.toHex())));
}

void Win::Course(const QByteArray& entry, const QByteArray& course) {
    if (courseOpen)
        return;
    courseOpen = true;
    setCursor(Qt::WaitCursor);
    side->setEnabled(false);
    main->Loading(0, QString());
    QCoreApplication::processEvents();
    lid = entry;
    cid = course;
    QSqlQuery q;
    q.prepare(
        QStringLiteral("SELECT * FROM courses AS c JOIN licenses AS l ON c.lid = l.lid WHERE c.lid = ? AND "
                       "c.cid = ?"));
    Bind(q, {lid, cid});
    q.exec();
    if (DbError(q.lastError()))
        return;
    if (!q.next()) {
        CourseLoad(561, 0, QString());
        return;
    }
    const QSqlRecord row = q.record();
    const QByteArray body = QByteArray(1, char(build::kind::CourseRefresh)) + char(build::Envelope) + lid +
                            cid + Num2Buf<qint64>(row.value(QStringLiteral("sync")).toLongLong());
    QNetworkReply* reply = net.post(Post(API), body);
    connect(reply, &QNetworkReply::finished, this, [this, reply, row] { CourseAnswer(reply, row); });
}

void Win::CourseAnswer(QNetworkReply* reply, const QSqlRecord& row) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300) {
        CourseLoad(status, 0, QString());
        return;
    }
    // The joined row carries both tables' columns; the course's own come first.
    QJsonObject info = Object(row.value(3));
    QJsonArray data = QJsonDocument::fromJson(row.value(2).toString().toUtf8()).array();
    QJsonObject user = Object(row.value(QStringLiteral("user")));
    courseDir = QDir(row.value(QStringLiteral("path")).toString());
    courseDir.mkpath(QStringLiteral("data"));
    if (reply->error() == QNetworkReply::NoError) {
        const CourseRefresh answer = CourseRefresh::Parse(reply->readAll());
        answer.Store(lid, cid);
        if (answer.course) {
            info = answer.info;
            data = answer.data;
        }
        user = answer.user;
    } else {
        main->HideAll();
        main->Error()->Show(failure::Offline, reply->error(), QString());
    }
    CourseShow(info, data, user, now);
}

void Win::CourseShow(const QJsonObject& info, const QJsonArray& data, const QJsonObject& document,
                     qint64 now) {
    user = document;
    courseName = info.value(QStringLiteral("name")).toString();
    decoder->SetFolder(courseDir.path());
    decoder->SetBasePath(QStringLiteral(".") + Edition::Current().cdnDomain + QLatin1Char('/') +
                         QString::fromLatin1(lid.toHex()) + QLatin1Char('/') +
                         QString::fromLatin1(cid.toHex()) + QLatin1Char('/'));
    QCoreApplication::processEvents();
    side->courses->setEnabled(false);
    QCoreApplication::processEvents();
    side->courses->hide();
    side->adder->hide();
    side->settings->hide();
    // The viewers look in this course's folder from the start: its texts may be opened, and their
    // pictures already be on disk, long before the course picture arrives.
    const QString folder = courseDir.filePath(QStringLiteral("data"));
    pictureView->SetDir(folder);
    textView->SetDir(folder);
    pictures.SetFolder(folder);
    side->course->Course(courseDir, info, data, user);
    QCoreApplication::processEvents();
    setCursor(Qt::ArrowCursor);
    side->setEnabled(true);
    QCoreApplication::processEvents();
    const QString img = info.value(QStringLiteral("img")).toString();
    Image(img, [this, img] {
        // The opening ends with the course picture on disk, or failed to arrive; an error shown
        // meanwhile stays.
        if (main->Load()->Shown())
            main->Load()->Stop();
        // Offered to the desktop's media controls as a file: never one outside the data folder.
        main->SetDefaultPicture(Pictures::Safe(img) ? img : QString());
        pictureView->Show(img);
        main->PrepareRenderer(CONFS->vgpu, CONFS->vquality);
    });
    Images(data);
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?"));
    Bind(q, {now, lid, cid});
    q.exec();
}

void Win::CourseLoad(int code, int value, const QString& text) {
    QCoreApplication::processEvents();
    if (code != 0) {
        main->HideAll();
        main->Error()->Show(code, value, text);
        courseOpen = false;
    }
    setCursor(Qt::ArrowCursor);
    side->setEnabled(true);
    QCoreApplication::processEvents();
}

void Win::CourseClose() {
    if (!courseOpen || ExamActive())
        return;
    Stop(true, false);
    courseOpen = false;
    main->HideAll();
    main->Logo()->show();
    side->show();
    main->SetSideVisible(true);
    SideIcons();
    side->Home();
}

void Win::RetryCourse() {
    if (ExamActive())
        return;
    if (courseOpen) {
        Stop(true, false);
        courseOpen = false;
    }
    Course(lid, cid);
}

void Win::ExamCheck(const QByteArray& id, const std::function<void(int error, qint64 wait)>& done) {
    const QByteArray body = QByteArray(1, char(build::kind::ExamStart)) + char(build::Envelope) + lid + id;
    QNetworkReply* reply = net.post(Post(API), body);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        bool ok = false;
        const qint64 wait = reply->rawHeader("x-wait").trimmed().toLongLong(&ok);
        done(static_cast<int>(reply->error()), ok ? wait : 0);
    });
}

void Win::ExamResult(const QByteArray& data) {
    Upload(build::kind::ReportBase - build::kind::ExamResult, data, false);
}

void Win::ExamPassed(const QString& id) {
    QJsonArray exams = user.value(QStringLiteral("exams")).toArray();
    if (!exams.contains(id))
        exams.append(id);
    user.insert(QStringLiteral("exams"), exams);
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE licenses SET user=? WHERE lid=?"));
    Bind(q, {Compact(user), lid});
    q.exec();
}

void Win::ExamImage(const QString& name, const std::function<void()>& done) {
    pictures.Image(name, done);
}
