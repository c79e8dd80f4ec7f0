/*
 * Turns the service's answer into plain fields and then into rows. Parse decides from the shape of
 * the JSON which parts count and records that in the flags course, hasUser and entryInfo. Store
 * picks its statements by those flags alone, so a part the answer lacks leaves its columns
 * untouched.
 */
#include "library/CourseRefresh.h"

#include "base/Atomically.h"
#include "library/PendingPasses.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace {

// A value that is neither array nor object comes out as "{}", because toObject() gives an empty
// object for it.
QString Compact(const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// The revision stamp at the head of "sec"; false when it holds fewer than 8 bytes.
bool Revision(const QString& sec, qint64* value) {
    // The stamp is a signed big-endian number: bytes 00 00 00 00 00 00 01 00 read as 256. Whatever
    // follows the first 8 bytes is ignored.
    const QByteArray bytes = QByteArray::fromBase64(sec.toLatin1()).left(8);
    if (bytes.size() < 8)
        return false;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::BigEndian);
    in >> *value;
    return true;
}

// Values fill the "?" marks by position, so each list must follow the order of its statement,
// WHERE values last.
void Bind(QSqlQuery& q, const QVariantList& values) {
    for (const QVariant& v : values)
        q.addBindValue(v);
}

} // namespace

CourseRefresh CourseRefresh::Parse(const QByteArray& body) {
    CourseRefresh answer;
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    // A missing or mistyped level becomes an empty object, so a broken body passes through the
    // checks below and leaves all three flags false.
    const QJsonObject crs = root.value(QStringLiteral("crs")).toObject();
    // A description without its parts or its revision would empty the course: keep ours.
    if (crs.value(QStringLiteral("info")).isObject() && crs.value(QStringLiteral("data")).isArray() &&
        Revision(root.value(QStringLiteral("sec")).toString(), &answer.sync)) {
        answer.course = true;
        answer.info = crs.value(QStringLiteral("info")).toObject();
        answer.data = crs.value(QStringLiteral("data")).toArray();
    }
    const QJsonObject lcn = root.value(QStringLiteral("lcn")).toObject();
    answer.hasUser = lcn.value(QStringLiteral("data")).isObject();
    answer.user = lcn.value(QStringLiteral("data")).toObject();
    // Only an object describes the entry: anything else would be stored as an empty description.
    answer.entryInfo = lcn.value(QStringLiteral("info")).isObject();
    answer.entry = lcn.value(QStringLiteral("info"));
    return answer;
}

QJsonObject CourseRefresh::Store(const QByteArray& lid, const QByteArray& cid,
                                 const QJsonObject& kept) const {
    // Both branches that write the user document use this one merged value, so the row and the
    // returned document agree.
    const QJsonObject stored = hasUser ? pending_passes::Merged(lid, user) : kept;
    Atomically([&] {
        QSqlQuery q;
        if (course) {
            q.prepare(QStringLiteral("UPDATE courses SET info=?, data=?, sync=? WHERE lid = ? AND cid = ?"));
            Bind(q, {Compact(info), Compact(data), sync, lid, cid});
            q.exec();
        }
        if (hasUser && entryInfo) {
            q.prepare(QStringLiteral("UPDATE licenses SET user=?, info=? WHERE lid = ?"));
            Bind(q, {Compact(stored), Compact(entry), lid});
        } else if (hasUser) {
            q.prepare(QStringLiteral("UPDATE licenses SET user=? WHERE lid = ?"));
            Bind(q, {Compact(stored), lid});
        } else if (entryInfo) {
            q.prepare(QStringLiteral("UPDATE licenses SET info=? WHERE lid = ?"));
            Bind(q, {Compact(entry), lid});
        } else {
            // Leaves only the lambda. Without it the exec() below would run the course update a
            // second time, or a query that was never prepared.
            return;
        }
        q.exec();
    });
    return stored;
}
