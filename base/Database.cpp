#include "base/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

#include <algorithm>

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
const char kFileName[] = "kx5.db";

// The files SQLite keeps beside the library, named after it: they belong to it and go with it.
const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

// Whether the open library refuses writes. GUI thread only: written by Open and Close.
bool readOnly = false;

// SQLite's primary result codes for a write the file system refuses: no right to the file, a
// read-only file or disk, a journal or log that cannot be made beside it.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCantOpen = 14;
constexpr int kPrimaryCode = 0xff; // an extended code's low byte is its primary code

enum class Probe { Written, Refused, Failed };

// A write that changes nothing (the header's user version, written back as it was) tells a library
// that refuses writes from one that takes them; any other failure is the file's own, which the
// queries that follow report.
Probe ProbeWrite(const QSqlDatabase& db) {
    QSqlQuery q(db);
    int version = 0;
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
        version = q.value(0).toInt();
    q.finish();
    if (q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)))
        return Probe::Written;
    const int code = q.lastError().nativeErrorCode().toInt() & kPrimaryCode;
    return code == kSqlitePerm || code == kSqliteReadOnly || code == kSqliteCantOpen ? Probe::Refused
                                                                                     : Probe::Failed;
}

bool Readable(const QSqlDatabase& db) {
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && q.next();
}

bool OpenAs(QSqlDatabase& db, const QString& name, const QString& options) {
    db.close();
    db.setConnectOptions(options);
    db.setDatabaseName(name);
    return db.open() && Readable(db);
}

// Opens the library only to read. A write-ahead library whose folder refuses the shared-memory
// index SQLite makes beside it cannot be read that way; it is then read as immutable, from the
// file alone. That is sound here: nothing can write it, since a write needs a log or a journal
// beside it that the folder refuses; a log already there is read by the first way.
bool OpenReadOnly(QSqlDatabase& db, const QString& path) {
    if (OpenAs(db, path, QStringLiteral("QSQLITE_OPEN_READONLY")))
        return true;
    const QString immutable =
        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
    return OpenAs(db, immutable, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
}

void RemoveWithSidecars(const QString& file) {
    QFile::remove(file);
    for (const char* suffix : kSidecars)
        QFile::remove(file + QLatin1String(suffix));
}

// A kept library's name: the prefix, the time, and a number when one second saw two.
const QRegularExpression& KeptName() {
    static const QRegularExpression name(QLatin1Char('^') +
                                         QRegularExpression::escape(Database::AsidePrefix()) +
                                         QStringLiteral("(\\d{8}-\\d{6})(?:-(\\d+))?$"));
    return name;
}

// In ASCII digits whatever the interface's language: a file name, not a text to read.
QString Stamp(const QDateTime& at) {
    return QLocale::c().toString(at.toUTC(), QStringLiteral("yyyyMMdd-hhmmss"));
}

// Gives 0 for a new file: without a configs table the query fails, and without a ver row there is
// nothing to read.
int StoredVersion() {
    QSqlQuery q;
    if (q.exec(QStringLiteral("SELECT val FROM configs WHERE key='ver'")) && q.next())
        return q.value(0).toString().toInt();
    return 0;
}

void CopyOld(const QSqlDatabase& old) {
    QSqlQuery entries(old);
    entries.exec(QStringLiteral("SELECT lid FROM licenses"));
    // No connection is named, so this query writes to the new file, while entries and courses read
    // the old one.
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
        // The order must match the column list of the INSERT, as the values are bound by position;
        // data, sync, star and last stay NULL.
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
    return DataDir() + QLatin1Char('/') + QLatin1String(kFileName);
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
    readOnly = false;
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // First, so that the probe's commit to an existing log does not wait for the disk either.
    const bool unsynced = q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (ProbeWrite(db) == Probe::Refused) {
        readOnly = OpenReadOnly(db, FilePath());
        return readOnly;
    }
    if (!unsynced || !q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        qWarning("Database: the write-ahead log could not be turned on; commits wait for the disk");
    return true;
}

bool Database::ReadOnly() {
    return readOnly;
}

void Database::Schema() {
    if (readOnly)
        return;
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
    const QString stamp =
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd-hh-mm"));
    QFile::rename(oldPath, DataDir() + QStringLiteral("/kx4@") + stamp + QStringLiteral(".db"));
}

void Database::Remove() {
    RemoveWithSidecars(FilePath());
}

QString Database::AsidePrefix() {
    return QLatin1String(kFileName) + QStringLiteral(".broken-");
}

QString Database::SetAside(const QDateTime& at) {
    const QString file = FilePath();
    if (!QFileInfo::exists(file)) {
        // Sidecars of no library: a new file of that name would read their pages.
        Remove();
        return QString();
    }
    // At most KeptAside names of one second are kept, so one of these is free.
    const QString stamped = DataDir() + QLatin1Char('/') + AsidePrefix() + Stamp(at);
    QString kept = stamped;
    for (int n = 2; QFileInfo::exists(kept) && n <= KeptAside + 1; ++n)
        kept = stamped + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(file, kept)) {
        qWarning("Database: the library could not be set aside; it stays as it is");
        return QString();
    }
    for (const char* suffix : kSidecars) {
        const QString side = file + QLatin1String(suffix);
        // One that cannot go along would be read into the fresh file: it goes.
        if (QFileInfo::exists(side) && !QFile::rename(side, kept + QLatin1String(suffix)))
            QFile::remove(side);
    }
    // Each reset keeps a whole library; only the newest few stay, so that resets, however many,
    // cannot fill the disk.
    const QStringList all = KeptLibraries();
    for (int i = KeptAside; i < all.size(); ++i)
        RemoveWithSidecars(all.at(i));
    return kept;
}

QStringList Database::KeptLibraries() {
    struct Kept {
        QString stamp;
        int n;
        QString path;
    };
    std::vector<Kept> found;
    const QDir dir(DataDir());
    for (const QString& name : dir.entryList({AsidePrefix() + QLatin1Char('*')}, QDir::Files)) {
        const QRegularExpressionMatch match = KeptName().match(name);
        if (match.hasMatch())
            found.push_back({match.captured(1), match.captured(2).toInt(), dir.filePath(name)});
    }
    std::sort(found.begin(), found.end(), [](const Kept& a, const Kept& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n;
    });
    QStringList paths;
    for (const Kept& kept : found)
        paths << kept.path;
    return paths;
}

void Database::Close() {
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
    readOnly = false;
}
