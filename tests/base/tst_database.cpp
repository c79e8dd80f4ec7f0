#include "base/Database.h"
#include "support/SqlProbes.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

namespace {

QStringList Tables(const QSqlDatabase& db) {
    QStringList names;
    QSqlQuery q(db);
    q.exec("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' "
           "ORDER BY name");
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// A database of the previous generation with two entries and two courses.
void MakeOld(const QString& path) {
    QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "maker");
    old.setDatabaseName(path);
    QVERIFY(old.open());
    QSqlQuery q(old);
    QVERIFY(q.exec("CREATE TABLE licenses (lid BLOB PRIMARY KEY, extra TEXT)"));
    QVERIFY(q.exec("CREATE TABLE courses (lid BLOB, cid BLOB, info TEXT, path TEXT, other INTEGER)"));
    QVERIFY(q.exec("INSERT INTO licenses VALUES (x'0102', 'a'), (x'0304', 'b')"));
    QVERIFY(q.exec("INSERT INTO courses VALUES (x'0102', x'aa', '{\"n\":1}', '/c/one', 5), "
                   "(x'0304', x'bb', '{\"n\":2}', '/c/two', 6)"));
    old.close();
    old = QSqlDatabase();
    QSqlDatabase::removeDatabase("maker");
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir* dir = nullptr;

private Q_SLOTS:
    void init() {
        dir = new QTemporaryDir;
        qputenv("TARNEL_DATA_DIR", (dir->path() + "/data/deeper").toLocal8Bit());
    }
    void cleanup() {
        Database::Close();
        delete dir;
    }

    void newFolderGetsTablesAndVersion() {
        QVERIFY(Database::Open());
        QVERIFY(QFile::exists(dir->path() + "/data/deeper/kx5.db"));
        Database::Schema();
        const QStringList expected = {"configs", "courses", "downloads", "licenses",
                                      "metas",   "uniq",    "uploads"};
        QCOMPARE(Tables(QSqlDatabase::database()), expected);
        QSqlQuery q("SELECT val FROM configs");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("1"));
        QVERIFY(!q.next());
        // A second start changes nothing.
        Database::Schema();
        QCOMPARE(Count("SELECT COUNT(*) FROM configs"), 1);
    }

    // The library is the user's alone: the folder it lives in and the file itself, from the first
    // start on (the journal SQLite writes beside it takes the file's permissions); the folders above
    // keep what they were made with, and an existing folder is closed to others too.
    void libraryIsReadableByItsOwnerOnly_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new folder") << false;
        QTest::newRow("existing open folder") << true;
    }
    void libraryIsReadableByItsOwnerOnly() {
        QFETCH(bool, existing);
        const QString data = dir->path() + "/data/deeper";
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther;
        if (existing) {
            QVERIFY(QDir().mkpath(data));
            QVERIFY(QFile::setPermissions(data, everyone));
        }
        QVERIFY(QFile::setPermissions(dir->path(), everyone));
        QVERIFY(Database::Open());
        Database::Schema();
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(data).permissions() & (owner | others), owner);
        QCOMPARE(QFileInfo(data + "/kx5.db").permissions() & (owner | others),
                 QFile::ReadOwner | QFile::WriteOwner);
        // The write-ahead log and its index take the file's own permissions.
        for (const char* side : {"/kx5.db-wal", "/kx5.db-shm"})
            QCOMPARE(QFileInfo(data + side).permissions() & (owner | others),
                     QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(dir->path()).permissions() & (owner | others), everyone);
    }

    // Commits append to a write-ahead log without waiting for the disk; removing the library takes
    // the log along, so a new file of that name does not read the old one's pages.
    void writeAheadLogGoesWithTheFile() {
        QVERIFY(Database::Open());
        Database::Schema();
        const QString file = Database::FilePath();
        {
            QSqlQuery q;
            QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
            QCOMPARE(q.value(0).toString(), QString("wal"));
            QVERIFY(q.exec("PRAGMA synchronous") && q.next());
            QCOMPARE(q.value(0).toInt(), 1); // NORMAL
            QVERIFY(q.exec("INSERT INTO downloads (lid, cid, mid, low) VALUES (x'01', x'02', x'03', 0)"));
        }
        QVERIFY(QFileInfo(file + "-wal").size() > 0);
        // A second reader sees the commit while the writer still holds it in its log.
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(file);
            QVERIFY(other.open());
            QSqlQuery o(other);
            QVERIFY(o.exec("SELECT COUNT(*) FROM downloads") && o.next());
            QCOMPARE(o.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase("other");
        // A log a killed process left beside the file: removing the library takes it along, so the
        // next file of that name starts empty instead of reading the old pages back.
        QVERIFY(QFile::copy(file + "-wal", file + "-kept"));
        Database::Close();
        QFile::remove(file + "-wal");
        QVERIFY(QFile::rename(file + "-kept", file + "-wal"));
        Database::Remove();
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            QVERIFY2(!QFileInfo::exists(file + side), side);
        QVERIFY(Database::Open());
        Database::Schema();
        QSqlQuery q;
        QVERIFY(q.exec("SELECT COUNT(*) FROM downloads") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void queueAcceptsAFileOnce() {
        QVERIFY(Database::Open());
        Database::Schema();
        QSqlQuery q;
        const QString insert = "INSERT INTO downloads (lid, cid, mid, low) VALUES (x'01', x'02', x'03', 0)";
        QVERIFY(q.exec(insert));
        QVERIFY(!q.exec(insert));
        QVERIFY(q.exec("INSERT INTO downloads (lid, cid, mid, low) VALUES (x'01', x'02', x'03', 1)"));
    }

    void otherVersionCreatesAndMigratesNothing() {
        QDir().mkpath(Database::DataDir());
        MakeOld(Database::DataDir() + "/kx.db");
        QVERIFY(Database::Open());
        QSqlQuery q;
        QVERIFY(q.exec("CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)"));
        QVERIFY(q.exec("INSERT INTO configs (key, val) VALUES ('ver', '2')"));
        Database::Schema();
        QCOMPARE(Tables(QSqlDatabase::database()), QStringList{"configs"});
        QVERIFY(QFile::exists(Database::DataDir() + "/kx.db"));
    }

    void oldFileIsCopiedOnceAndRenamed() {
        QDir().mkpath(Database::DataDir());
        QVERIFY(Database::Open());
        Database::Schema(); // a version-1 database
        QSqlQuery q;
        // One course already here: its row must survive untouched and the old one is skipped.
        QVERIFY(q.exec("INSERT INTO courses (lid, cid, info, path, sync) VALUES (x'0102', x'aa', 'mine', "
                       "'/mine', 9)"));
        MakeOld(Database::DataDir() + "/kx.db");

        Database::Schema();
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses WHERE user IS NULL AND info IS NULL"), 2);
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 2);
        QSqlQuery kept("SELECT info, path, sync FROM courses WHERE cid = x'aa'");
        QVERIFY(kept.next());
        QCOMPARE(kept.value(0).toString(), QString("mine"));
        QCOMPARE(kept.value(2).toInt(), 9);
        QSqlQuery copied("SELECT lid, info, path FROM courses WHERE cid = x'bb'");
        QVERIFY(copied.next());
        QCOMPARE(copied.value(0).toByteArray(), QByteArray::fromHex("0304"));
        QCOMPARE(copied.value(1).toString(), QString("{\"n\":2}"));
        QCOMPARE(copied.value(2).toString(), QString("/c/two"));

        QVERIFY(!QFile::exists(Database::DataDir() + "/kx.db"));
        const QStringList backups = QDir(Database::DataDir()).entryList({"kx4@*.db"});
        QCOMPARE(backups.size(), 1);
        QVERIFY2(
            QRegularExpression("^kx4@\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.db$").match(backups[0]).hasMatch(),
            qPrintable(backups[0]));

        Database::Schema(); // the next start finds no old file
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 2);
        QCOMPARE(QDir(Database::DataDir()).entryList({"kx4@*.db"}).size(), 1);
    }

    void unreadableFolderFailsToOpen() {
        QFile blocker(dir->path() + "/data");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!Database::Open());
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
