#pragma once

#include "base/ReplyCap.h"
#include "exams/ExamHost.h"
#include "library/Pictures.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSqlRecord>

#include <functional>

class QNetworkReply;
class QSqlError;
class ServiceClient;

// The open course: opening it from the library with a refresh from the service, closing it, the
// library entry's user record (passed exams), the course's pictures, and what the exam screen asks
// of its host. It reads and writes the database and the service and reports by signals; the window
// shows what it reports. GUI thread only; the window owns it.
class CourseSession : public QObject, public ExamHost {
    Q_OBJECT
public:
    // The refresh answer carries the whole course description: a course of 20,000 items (the
    // tree benchmark's) weighs about 8 MiB. One longer, or not in by the deadline, counts as no
    // answer: the course opens from what is stored (Offline).
    static constexpr replycap::Ceiling RefreshCeiling{32 * 1024 * 1024, 180000};

    // `dbError` shows a database failure and returns true, unless there is none.
    CourseSession(ServiceClient* service, std::function<bool(const QSqlError&)> dbError,
                  QObject* parent = nullptr);

    // Starts opening the course `cid` of the entry `lid`: its stored row is read and the service
    // asked for a newer description. Ends with Opened (after Offline when the service did not
    // answer) or Failed. False, doing nothing, while a course is open or opening.
    bool Open(const QByteArray& lid, const QByteArray& cid);
    // The course is closed; the next Open may start.
    void Close();
    bool IsOpen() const { return open; }

    QByteArray Lid() const { return lid; }
    QByteArray Cid() const { return cid; }
    const QDir& Folder() const { return folder; }
    QString DataFolder() const { return folder.filePath(QStringLiteral("data")); }
    const QString& Name() const { return name; }
    const QJsonObject& User() const { return user; }
    Pictures& Images() { return pictures; }

    // The exam screen's calls.
    void ExamCheck(const QByteArray& id, const std::function<void(int error, qint64 wait)>& done) override;
    void ExamResult(const QByteArray& data, const QString& passed) override;
    void ExamImage(const QString& name, const std::function<void()>& done) override;

signals:
    // The course is open: its summary, its contents and the entry's user record.
    void Opened(const QJsonObject& info, const QJsonArray& data, const QJsonObject& user);
    // The refresh got no answer (the network error); the course opens from what is stored.
    void Offline(int error);
    // The opening failed: no such course (failure::NoCourse) or the service's status.
    void Failed(int code);

private:
    // Lists exam `id` as passed in the entry's user record and keeps it apart until upload row
    // `upload`, its report, is acknowledged.
    void Passed(const QString& id, int upload);
    void Answer(QNetworkReply* reply, const QSqlRecord& row);

    ServiceClient* service;
    std::function<bool(const QSqlError&)> dbError;
    Pictures pictures;
    bool open = false; // from the start of an opening until the course closes or fails to open
    QByteArray lid;
    QByteArray cid;
    QDir folder;
    QString name;
    QJsonObject user;
};
