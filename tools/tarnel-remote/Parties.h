#pragma once

#include "base/Edition.h"
#include "tools/tarnel-remote/Script.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>

namespace remote {

enum class Role { Unknown, Service, Delivery, Web, Support };

QString RoleName(Role role);

// One request as it reached the simulator, with the status it was answered with.
struct Request {
    QString scheme; // "http", or "https" inside a CONNECT tunnel
    QString method;
    QString host;
    int port = 0;
    QString path;                   // decoded
    QString query;                  // as sent, without "?"
    QMap<QString, QString> headers; // names in lower case
    QByteArray body;
    Role role = Role::Unknown;
    int hostNumber = -1; // the N of a delivery host "dlN"
    int kind = -1;       // first body byte of a POST to the service
    int status = 0;

    QString Query(const QString& key) const;
};

// What to send back. The body comes either from `body` or from `length` bytes of `file` from
// `offset` on, so a large medium is never held in memory.
struct Answer {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString file;
    qint64 offset = 0;
    qint64 length = 0;

    qint64 BodySize() const { return file.isEmpty() ? body.size() : length; }
    // Sets a header, replacing one of the same name.
    void Header(const QByteArray& name, const QByteArray& value);
};

// The three remote parties: the publisher's service, the delivery hosts "dl0" to "dl19" and the
// web and support sites, told apart by host name and answered from the files under `root`:
//   <lid>/<cid>/<file>   media, served to the delivery hosts at "/<lid>/<cid>/<file>"
//   <lid>/<cid>.json     the course for the refresh request: {"revision", "info", "data"}
//   <lid>/<cid>.answer   when present, the refresh answer as it is, in place of the made one
//   <lid>/user.json      the entry's user document; <lid>/info.json its description (optional)
//   img/<name>           pictures of "/img/<name>"
//   web/<path>           pages of the web and support sites (a generated page otherwise)
// Identifiers are written in lower-case hexadecimal.
class Parties {
public:
    static constexpr int kDeliveryHosts = 20;

    Parties(const Edition& hosts, const QString& root);

    // The role of `host`; for a delivery host also its number.
    Role RoleOf(const QString& host, int* number) const;
    // Every host name the simulator answers for (the server certificate names them all).
    QStringList HostNames() const;
    // The normal answer, before any rule of the script shapes it.
    Answer Respond(const Request& request, const Script& script) const;

    static Answer Text(int status, const QByteArray& text);

private:
    Answer Service(const Request& r, const Script& script) const;
    Answer CourseRefresh(const QByteArray& body) const;
    void ExamResult(const QByteArray& body) const;
    Answer Delivery(const Request& r) const;
    Answer Site(const Request& r) const;
    Answer File(const QString& relative, qint64 offset = 0) const;

    Edition hosts;
    QDir root;
};

} // namespace remote

Q_DECLARE_METATYPE(remote::Request)
