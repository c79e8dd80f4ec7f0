#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What the exam screen asks of the open course: the service's word on a start, the upload queue for
// results, the library entry's user record and the course's pictures. The course session implements
// it; all on the GUI thread.
class ExamHost {
public:
    // Asks the service whether the exam `id` may start now. `done` gets the reply's network error
    // (0 for none) and its "x-wait" seconds (0 when missing), once, unless the host goes away first.
    virtual void ExamCheck(const QByteArray& id, const std::function<void(int error, qint64 wait)>& done) = 0;
    // A result, framed and queued for the service by the host. With `passed` (the exam's lower-case
    // hexadecimal id) the result is a pass, and the open library entry's user record lists it from
    // the same write on: a result is never stored without its pass, nor a pass without its report.
    virtual void ExamResult(const QByteArray& data, const QString& passed) = 0;
    // Makes sure the picture `name` is in the open course's data folder, then calls `done`.
    virtual void ExamImage(const QString& name, const std::function<void()>& done) = 0;

protected:
    ExamHost() = default;
    ExamHost(const ExamHost&) = default;
    ExamHost& operator=(const ExamHost&) = default;
    virtual ~ExamHost() = default;
};
