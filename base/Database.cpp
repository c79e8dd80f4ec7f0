#include "base/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kCreate[] = {
    "CREATE TABLE licenses (lid BLOB PRIMARY KEY, user BLOB, info TEXT)",
    "CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER, star "
    "INTEGER, last INTEGER, PRIMARY KEY (lid, cid))",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, lid BLOB, cid BLOB, mid BLOB, low "
    "INTEGER, size INTEGER, name TEXT)",
    "CREATE UNIQUE INDEX uniq ON downloads (lid, cid, mid, low)",
    "CREATE TABLE uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, body BLOB)",
    "CREATE TABLE metas (id BLOB, key INTEGER, num INTEGER, buf BLOB, PRIMARY KEY (id, key))",
    "CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
};

const char kOldConnection[] = "kx4";

int StoredVersion() {
    QSqlQuery q;
    if (q.exec(QStringLiteral("SELECT val FROM configs WHERE key='ver'")) && q.next())
        return q.value(0).toString().toInt();
    return 0;
}

void CopyOld(const QSqlDatabase& old) {
    QSqlQuery entries(old);
    entries.exec(QStringLiteral("SELECT lid FROM licenses"));
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO licenses (lid) VALUES (?)"));
    while (entries.next()) {
        insert.addBindValue(entries.value(0));
        insert.exec();
    }
    QSqlQuery courses(old);
    courses.exec(QStringLiteral("SELECT * FROM courses"));
    insert.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
    while (courses.next()) {
        for (const char* column : {"lid", "cid", "info", "path"})
            insert.addBindValue(courses.value(QString::fromLatin1(column)));
        insert.exec();
    }
}

} // namespace

QString Database::DataDir() {
    const QByteArray redirect = qgetenv("TARNEL_DATA_DIR");
    if (!redirect.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(redirect));
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString Database::FilePath() {
    return DataDir() + QStringLiteral("/kx5.db");
}

bool Database::MakeDataDir(const QString& dir) {
    if (!QDir().mkpath(dir))
        return false;
    // The library says what a person studies and holds their licenses: no one else's to read.
    ::chmod(QFile::encodeName(dir).constData(), S_IRWXU);
    return true;
}

bool Database::Open() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    MakeDataDir(DataDir());
    // Made here, empty, so that SQLite finds it with the owner's permissions only and gives its
    // journal the same; an existing file is left as it is.
    const int made = ::open(QFile::encodeName(FilePath()).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (made >= 0)
        ::close(made);
    db.setDatabaseName(FilePath());
    if (!db.open())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        qWarning("Database: the write-ahead log could not be turned on; commits wait for the disk");
    return true;
}

void Database::Schema() {
    const int version = StoredVersion();
    if (version == 0) {
        QSqlQuery q;
        for (const char* statement : kCreate)
            q.exec(QString::fromLatin1(statement));
        q.exec(QStringLiteral("INSERT INTO configs (key, val) VALUES ('ver', '1')"));
    }
    if (version == 0 || version == 1)
        Migrate();
}

void Database::Migrate() {
    const QString oldPath = DataDir() + QStringLiteral("/kx.db");
    if (!QFile::exists(oldPath))
        return;
    bool opened = false;
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kOldConnection);
        old.setDatabaseName(oldPath);
        opened = old.open();
        if (opened) {
            CopyOld(old);
            old.close();
        }
    }
    QSqlDatabase::removeDatabase(kOldConnection);
    if (!opened)
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm"));
    QFile::rename(oldPath, DataDir() + QStringLiteral("/kx4@") + stamp + QStringLiteral(".db"));
}

void Database::Remove() {
    const QString file = FilePath();
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + suffix);
}

void Database::Close() {
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
