/*
 * Picks the answer to a request by the role of its host, mostly from files under `root`. RoleOf
 * turns a host name into a role, and Respond branches on the role already stored in the request.
 * The handler behind it returns an Answer that either carries its bytes or names a file range to
 * be streamed. Refusals are ordinary answers built by Text. What outlives a request is an entry's
 * user.json: ExamResult adds a passed exam to it and CourseRefresh reads it back, so a result
 * shows up in refreshes that come after it.
 */
#include "tools/tarnel-remote/Parties.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrlQuery>

namespace remote {

namespace {

// Compared with the second byte of a POST body; the first one is the kind.
constexpr int kEnvelopeVersion = 2;
// Identifiers travel as 12 raw bytes and become 24 hex digits in file names.
constexpr int kIdBytes = 12;

// A missing file, broken JSON and JSON that is not an object all come back as an empty object.
// Callers that must tell "missing" apart test the file first.
QJsonObject ReadObject(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Goes by the file name alone, so the file is not opened. An extension the database does not know
// gives application/octet-stream.
QByteArray ContentType(const QString& path) {
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
}

} // namespace

QString RoleName(Role role) {
    switch (role) {
    case Role::Service:
        return QStringLiteral("service");
    case Role::Delivery:
        return QStringLiteral("dl");
    case Role::Web:
        return QStringLiteral("web");
    case Role::Support:
        return QStringLiteral("support");
    case Role::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Names are compared without regard to case, so "content-type" replaces "Content-Type". The entry
// keeps its place and its first spelling. Handlers rely on this to override the type that Text or
// File has already set.
void Answer::Header(const QByteArray& name, const QByteArray& value) {
    for (auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append(qMakePair(name, value));
}

// A missing key and an empty value both give an empty string. Percent escapes are decoded, but a
// "+" stays a plus sign.
QString Request::Query(const QString& key) const {
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

Parties::Parties(const Edition& hosts_, const QString& root_) : hosts(hosts_), root(root_) {}

// Sets `number` to -1 for every host that is not a delivery host. Case does not matter in the
// comparison.
Role Parties::RoleOf(const QString& host, int* number) const {
    *number = -1;
    const QString h = host.toLower();
    if (h == hosts.serviceHost.toLower())
        return Role::Service;
    if (h == hosts.webHost.toLower())
        return Role::Web;
    if (h == hosts.supportHost.toLower())
        return Role::Support;
    const QString suffix = QLatin1Char('.') + hosts.cdnDomain.toLower();
    if (h.startsWith(QLatin1String("dl")) && h.endsWith(suffix)) {
        // What stands between "dl" and the suffix: for "dl7.cdn.test" with the suffix ".cdn.test"
        // this is "7". The length cannot go negative, because the suffix starts with a dot and so
        // cannot overlap "dl". An empty piece fails in toInt.
        const QString digits = h.mid(2, h.size() - 2 - suffix.size());
        bool ok = false;
        const int n = digits.toInt(&ok);
        // "dl01" is not a host name the player makes.
        if (ok && n >= 0 && n < kDeliveryHosts && digits == QString::number(n)) {
            *number = n;
            return Role::Delivery;
        }
    }
    return Role::Unknown;
}

// Must list the same names that RoleOf recognises, so a new role has to be added in both places.
QStringList Parties::HostNames() const {
    QStringList names = {hosts.serviceHost, hosts.webHost, hosts.supportHost};
    for (int n = 0; n < kDeliveryHosts; ++n)
        names << QStringLiteral("dl%1.%2").arg(n).arg(hosts.cdnDomain);
    return names;
}

Answer Parties::Text(int status, const QByteArray& text) {
    Answer a;
    a.status = status;
    a.body = text;
    a.Header("Content-Type", "text/plain; charset=utf-8");
    return a;
}

// Relies on `role` being filled in beforehand; a request left at the default role gets the 502
// below. The method is const, yet a service report may still rewrite a user.json on disk.
Answer Parties::Respond(const Request& r, const Script& script) const {
    switch (r.role) {
    case Role::Service:
        return Service(r, script);
    case Role::Delivery:
        return Delivery(r);
    case Role::Web:
    case Role::Support:
        return Site(r);
    case Role::Unknown:
        break;
    }
    // Never pass a request on: everything the player sends must stay on this machine.
    return Text(502, "unknown host " + r.host.toUtf8() + "\n");
}

// Does not open the file, but records its path and the range to send. With a file of 100 bytes and
// offset 40 the length is 60.
Answer Parties::File(const QString& relative, qint64 offset) const {
    // Path pieces come from the request; none may climb out of the root.
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (p == QLatin1String("..") || p == QLatin1String(".") || p.contains(QLatin1Char('\\')))
            return Text(404, "not found\n");
    }
    // Splitting dropped the empty pieces, so the joined path has no leading slash. With one,
    // filePath would take it as absolute and ignore the root.
    const QString path = root.filePath(parts.join(QLatin1Char('/')));
    const QFileInfo info(path);
    if (parts.isEmpty() || !info.isFile() || !info.isReadable())
        return Text(404, "not found\n");
    // An offset equal to the size passes and gives a 200 with an empty body, as for a player that
    // already holds the whole file.
    if (offset > info.size())
        return Text(416, "bytes beyond the end of the file\n");
    Answer a;
    a.file = path;
    a.offset = offset;
    a.length = info.size() - offset;
    a.Header("Content-Type", ContentType(path));
    return a;
}

// The publisher, platform and version in the query are checked before the method and path, so a
// wrong one gives 403 whatever was asked. POST requests are then told apart by kind, GET requests
// by path.
Answer Parties::Service(const Request& r, const Script& script) const {
    if (r.Query(QStringLiteral("u")) != hosts.publisherId ||
        r.Query(QStringLiteral("p")) != QLatin1String("2") ||
        r.Query(QStringLiteral("v")) != QLatin1String("32"))
        return Text(403, "unknown publisher or platform\n");

    if (r.method == QLatin1String("POST")) {
        if (r.path != QLatin1String("/"))
            return Text(404, "not found\n");
        // The size test must come first, since at(1) needs a second byte.
        if (r.body.size() < 2 || static_cast<quint8>(r.body.at(1)) != kEnvelopeVersion)
            return Text(400, "not an envelope of version 2\n");
        switch (r.kind) {
        case 11:
            return CourseRefresh(r.body);
        case 50: {
            // Exactly 26 bytes: kind, version and two identifiers of 12.
            if (r.body.size() != 2 + 2 * kIdBytes)
                return Text(400, "an exam check holds the entry and the exam\n");
            Answer a = Text(200, "");
            a.Header("x-wait", QByteArray::number(script.xWait));
            return a;
        }
        case 110:
        case 111:
            // At least 38 bytes, with three identifiers after the two leading bytes. Longer bodies
            // are accepted because a report may carry more after them.
            if (r.body.size() < 2 + 3 * kIdBytes)
                return Text(400, "a report holds the entry, the course and the item\n");
            // The outcome does not reach the sender: the answer is 200 whether or not the exam was
            // recorded.
            if (r.kind == 111)
                ExamResult(r.body);
            return Text(200, "");
        default:
            return Text(400, "unknown kind\n");
        }
    }
    if (r.method != QLatin1String("GET"))
        return Text(405, "method not allowed\n");
    if (r.path == QLatin1String("/player/"))
        return Text(200, script.update);
    // "/img/" has 5 characters, so the size test demands a name after it, and exactly two slashes
    // rule out subfolders. "/img/a.png" is read from "img/a.png".
    if (r.path.startsWith(QLatin1String("/img/")) && r.path.size() > 5 && r.path.count(QLatin1Char('/')) == 2)
        return File(QStringLiteral("img/") + r.path.mid(5));
    return Text(404, "not found\n");
}

// As the service does: a result that reaches the exam's pass mark lists the exam as passed in the
// entry's user record, which the next course refresh hands back.
void Parties::ExamResult(const QByteArray& body) const {
    // Needs one byte more than the check in Service: byte 38, the number of correct answers. A
    // report of 38 bytes is answered but records nothing.
    if (body.size() < 2 + 3 * kIdBytes + 1)
        return;
    const QString lid = QString::fromLatin1(body.mid(2, kIdBytes).toHex());
    const QString cid = QString::fromLatin1(body.mid(2 + kIdBytes, kIdBytes).toHex());
    const QString exam = QString::fromLatin1(body.mid(2 + 2 * kIdBytes, kIdBytes).toHex());
    const int correct = static_cast<qint8>(body.at(2 + 3 * kIdBytes));
    const QJsonArray data = ReadObject(root.filePath(lid + QLatin1Char('/') + cid + QStringLiteral(".json")))
                                .value(QStringLiteral("data"))
                                .toArray();
    for (const QJsonValue& v : data) {
        const QJsonObject item = v.toObject();
        // toHex writes lower case, so the identifier from the course file is lowered before
        // comparing.
        if (item.value(QStringLiteral("_id")).toString().toLower() != exam)
            continue;
        const int count = item.value(QStringLiteral("items")).toArray().size();
        const double mark =
            item.value(QStringLiteral("exam")).toObject().value(QStringLiteral("mark")).toDouble();
        // Percentage rounded to the nearest whole number in integer arithmetic, halves upwards: 2
        // of 3 gives (400 + 3) / 6 = 67, and 1 of 8 gives (200 + 8) / 16 = 13. An exam without
        // items counts as 0 and avoids a division by zero.
        const int percent = count > 0 ? (correct * 200 + count) / (2 * count) : 0;
        if (percent < mark)
            return;
        const QString userPath = root.filePath(lid + QStringLiteral("/user.json"));
        QJsonObject user = ReadObject(userPath);
        QJsonArray passed = user.value(QStringLiteral("exams")).toArray();
        // A repeated pass leaves the file untouched and the list free of duplicates.
        if (passed.contains(exam))
            return;
        passed.append(exam);
        user.insert(QStringLiteral("exams"), passed);
        // A missing user.json was read as an empty object and is created here, provided the
        // entry's folder exists. Other keys of an existing document are written back with it.
        QFile f(userPath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(user).toJson(QJsonDocument::Compact));
        return;
    }
}

Answer Parties::CourseRefresh(const QByteArray& body) const {
    // 34 bytes: kind, version, two identifiers and a revision of 8 bytes.
    if (body.size() != 2 + 2 * kIdBytes + 8)
        return Text(400, "a course refresh holds the entry, the course and the revision\n");
    const QString lid = QString::fromLatin1(body.mid(2, kIdBytes).toHex());
    const QByteArray cidBytes = body.mid(2 + kIdBytes, kIdBytes);
    const QString cid = QString::fromLatin1(cidBytes.toHex());
    qint64 stored = 0;
    // QDataStream reads big-endian by default, so the bytes 00 00 00 00 00 00 00 05 mean revision
    // 5.
    QDataStream(body.mid(2 + 2 * kIdBytes)) >> stored;

    // A canned answer stands in for the made one: it can say what a course file cannot (no "lcn",
    // a broken "crs", a body that is not JSON).
    const QString canned = lid + QLatin1Char('/') + cid + QStringLiteral(".answer");
    if (QFileInfo(root.filePath(canned)).isFile()) {
        Answer a = File(canned);
        // Replaces the type File derived from the ".answer" extension.
        a.Header("Content-Type", "application/json");
        return a;
    }
    const QString coursePath = root.filePath(lid + QLatin1Char('/') + cid + QStringLiteral(".json"));
    if (!QFileInfo(coursePath).isFile())
        return Text(404, "no such course\n");
    const QJsonObject course = ReadObject(coursePath);
    // Without a "revision" the course counts as 1, so a player reporting 0 still receives the
    // description. Going through QVariant keeps values beyond the range of int, for which toInt
    // would give 0.
    const qint64 revision = course.contains(QStringLiteral("revision"))
                                ? course.value(QStringLiteral("revision")).toVariant().toLongLong()
                                : 1;

    QJsonObject answer;
    // Like the real service, send the description only to a player that holds an older one.
    if (stored < revision) {
        QJsonObject crs;
        crs.insert(QStringLiteral("info"), course.value(QStringLiteral("info")).toObject());
        crs.insert(QStringLiteral("data"), course.value(QStringLiteral("data")).toArray());
        answer.insert(QStringLiteral("crs"), crs);
    }
    QByteArray sec;
    QDataStream(&sec, QIODevice::WriteOnly) << revision;
    // Appended directly, because streaming a QByteArray would put a length in front. The 8 bytes
    // of revision and 12 of identifier make 28 base64 characters.
    sec += cidBytes;
    answer.insert(QStringLiteral("sec"), QString::fromLatin1(sec.toBase64()));
    QJsonObject lcn;
    // "data" is present even without a user.json, as an empty object, whereas "info" is left out
    // when its file is missing.
    lcn.insert(QStringLiteral("data"), ReadObject(root.filePath(lid + QStringLiteral("/user.json"))));
    const QString entryInfo = root.filePath(lid + QStringLiteral("/info.json"));
    if (QFileInfo(entryInfo).isFile())
        lcn.insert(QStringLiteral("info"), ReadObject(entryInfo));
    answer.insert(QStringLiteral("lcn"), lcn);

    Answer a;
    a.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    a.Header("Content-Type", "application/json");
    return a;
}

Answer Parties::Delivery(const Request& r) const {
    if (r.method != QLatin1String("GET"))
        return Text(405, "method not allowed\n");
    // Demands exactly three pieces, which keeps "<lid>/user.json" and "<lid>/<cid>.json" out of
    // reach of the delivery hosts.
    static const QRegularExpression media(QStringLiteral("^/[0-9a-f]+/[0-9a-f]+/[^/]+$"));
    if (!media.match(r.path).hasMatch())
        return Text(404, "not found\n");
    // A resumed download names its start in the query, not in a Range header, and the answer stays
    // a 200 holding the rest of the file.
    qint64 from = 0;
    const QString bytes = r.Query(QStringLiteral("bytes"));
    if (!bytes.isEmpty()) {
        bool ok = false;
        from = bytes.toLongLong(&ok);
        if (!ok || from < 0)
            return Text(400, "bytes must be a byte offset\n");
    }
    Answer a = File(r.path, from);
    // An error keeps the text/plain type of its message.
    if (a.status == 200)
        a.Header("Content-Type", "application/octet-stream");
    return a;
}

Answer Parties::Site(const Request& r) const {
    if (r.method != QLatin1String("GET"))
        return Text(405, "method not allowed\n");
    // "/help/" becomes "web/help/index.html".
    QString page = r.path;
    if (page.endsWith(QLatin1Char('/')))
        page += QStringLiteral("index.html");
    Answer a = File(QStringLiteral("web") + page);
    // Any failure of File, a refused ".." included, falls through to the generated page, so a GET
    // here ends in 200.
    if (a.status == 200)
        return a;
    // The decoded path may contain "<" or "&", which would otherwise be read as markup.
    const QByteArray where = (r.host + r.path).toHtmlEscaped().toUtf8();
    a = Text(200, "<!doctype html><title>" + where + "</title><p>" + where + "</p>\n");
    a.Header("Content-Type", "text/html; charset=utf-8");
    return a;
}

} // namespace remote
