#pragma once

#include "base/ReplyCap.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>
#include <type_traits>

class QNetworkReply;

// The program's one client of the publisher's service: the network manager every service call goes
// through, the envelope of its binary requests, the persistent queue of reports (table `uploads`),
// the update check, and the course refresh and exam start requests. GUI thread only; the window
// owns it and tells it which course the reports belong to.
//
// Every answer is held to a ceiling in bytes and time (base/ReplyCap): the transfer time-out below
// starts again with every byte, so only the ceiling ends an answer that keeps coming.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    // Transfers that make no progress for this long fail.
    static constexpr int TransferTimeoutMs = 60000;
    // The update check's answer is two build numbers ("32-35"); the exam start check's and a
    // report's say what they say in their status and headers. Each is a few bytes, and waited for
    // no longer than a learner would wait on a button.
    static constexpr replycap::Ceiling UpdateCeiling{4 * 1024, 30000};
    static constexpr replycap::Ceiling ExamCheckCeiling{4 * 1024, 30000};
    static constexpr replycap::Ceiling ReportCeiling{4 * 1024, 30000};

    explicit ServiceClient(QObject* parent = nullptr);

    QNetworkAccessManager& Net() { return net; }
    // The library entry and course that reports are about.
    void SetCourse(const QByteArray& lid, const QByteArray& cid);

    // The report of `kind` (build::kind::WatchedSpans, ExamResult) about the course, framed and
    // kept in the queue, then sent unless `queueOnly`: the queue sends it at the next start.
    // Returns the report's upload row (0 when the queue could not keep it).
    int Report(int kind, const QByteArray& payload, bool queueOnly);
    // The report as the queue keeps it: kind, envelope version, entry, course, payload.
    QByteArray Framed(int kind, const QByteArray& payload) const;
    // Sends every report the queue holds; each leaves the queue once the service took it.
    void SendStored();

    // Posts a request of `kind`: the envelope, then `payload`, its answer held to `ceiling`. The
    // reply is the caller's to read; the manager deletes it after its `finished`.
    QNetworkReply* Post(int kind, const QByteArray& payload, const replycap::Ceiling& ceiling);
    // Asks whether the exam `exam` of the entry `lid` may start; `done` gets the network error (0
    // for none) and the "x-wait" seconds (0 when missing), once, unless this client goes first.
    void ExamCheck(const QByteArray& lid, const QByteArray& exam,
                   const std::function<void(int error, qint64 wait)>& done);
    // Asks which builds are required and latest; a newer one is announced through Notice.
    void UpdateCheck();

    // A number as the service reads it: big-endian, of the type's width.
    template <typename T> static QByteArray Number(T value);

signals:
    // failure::UpdateAvailable or failure::UpdateRequired.
    void Notice(int code);

private:
    int Queue(const QByteArray& message);
    void Send(int id, const QByteArray& message);

    QNetworkAccessManager net;
    QByteArray lid;
    QByteArray cid;
};

template <typename T> QByteArray ServiceClient::Number(T value) {
    QByteArray bytes(sizeof(T), '\0');
    for (int i = int(sizeof(T)) - 1; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(value) >> 8);
    }
    return bytes;
}
