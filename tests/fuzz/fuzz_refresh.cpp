// Feeds arbitrary bytes as the body of a course refresh answer to what the window does with it:
// read it (CourseRefresh::Parse) and store it (CourseRefresh::Store) into a real library database
// holding one entry with two courses. Only the refreshed course and its entry may change; a
// complete description must read back as it was sent, and anything else leaves the course as it
// was. The rows are put back after each input.
#include "base/Configs.h"
#include "base/Database.h"
#include "library/CourseRefresh.h"
#include "support/ScratchLibrary.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kLid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kCid = QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa");
const QByteArray kOther = QByteArray::fromHex("bbbbbbbbbbbbbbbbbbbbbbbb");
const char kInfo[] = R"({"name":"Stored"})";
const char kData[] = R"([{"type":"txt","_id":"a00000000000000000000001","name":"Kept","stat":1}])";
const char kUser[] = R"({"confs":0})";

void Check(bool ok) {
    if (!ok)
        abort();
}

void Exec(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q;
    Check(q.prepare(sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    Check(q.exec());
}

void Reset() {
    Exec(QStringLiteral("DELETE FROM courses"));
    Exec(QStringLiteral("DELETE FROM licenses"));
    Exec(QStringLiteral("INSERT INTO licenses (lid, user, info) VALUES (?, ?, ?)"),
         {kLid, QByteArray(kUser), QString::fromLatin1(kInfo)});
    for (const QByteArray& cid : {kCid, kOther})
        Exec(QStringLiteral("INSERT INTO courses (lid, cid, data, info, path, sync, star, last) "
                            "VALUES (?, ?, ?, ?, '/nowhere', 7, 0, 0)"),
             {kLid, cid, QByteArray(kData), QString::fromLatin1(kInfo)});
}

struct Row {
    QByteArray data;
    QString info;
    qint64 sync;
};

Row Course(const QByteArray& cid) {
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT data, info, sync FROM courses WHERE lid = ? AND cid = ?"));
    q.addBindValue(kLid);
    q.addBindValue(cid);
    Check(q.exec() && q.next());
    return {q.value(0).toByteArray(), q.value(1).toString(), q.value(2).toLongLong()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static auto* app = new QCoreApplication(*argc, *argv);
    (void)app;
    CONFS = new Configs;
    // Left to the end of the process with the database it holds open.
    static auto* library = new ScratchLibrary;
    Check(library->Open());
    // Durability is of no interest here, and waiting for the disk on every input would make the
    // search a hundred times slower.
    library->NoWaits(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Reset();
    const CourseRefresh answer =
        CourseRefresh::Parse(QByteArray(reinterpret_cast<const char*>(bytes), int(size)));
    const QJsonObject kept = QJsonDocument::fromJson(kUser).object();
    const QJsonObject now = answer.Store(kLid, kCid, kept);
    Check(now == (answer.hasUser ? answer.user : kept));

    const Row row = Course(kCid);
    if (answer.course) {
        Check(row.sync == answer.sync);
        Check(QJsonDocument::fromJson(row.data).array() == answer.data);
        Check(QJsonDocument::fromJson(row.info.toUtf8()).object() == answer.info);
    } else {
        Check(row.sync == 7 && row.data == kData && row.info == QLatin1String(kInfo));
    }
    const Row other = Course(kOther);
    Check(other.sync == 7 && other.data == kData && other.info == QLatin1String(kInfo));

    QSqlQuery entry(QStringLiteral("SELECT user, info FROM licenses"));
    Check(entry.next());
    Check(QJsonDocument::fromJson(entry.value(0).toByteArray()).object() == now);
    if (!answer.entryInfo)
        Check(entry.value(1).toString() == QLatin1String(kInfo));
    Check(!entry.next());
    return 0;
}
