#include "base/Database.h"
#include "support/Files.h"
#include "support/SqlProbes.h"
#include "support/Volume.h"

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

const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

// The library's file and whichever of its sidecars are there, by suffix.
QMap<QString, QByteArray> Snapshot(const QString& file) {
    QMap<QString, QByteArray> files;
    if (QFileInfo::exists(file))
        files.insert("", files::ReadAll(file));
    for (const char* side : kSidecars)
        if (QFileInfo::exists(file + side))
            files.insert(side, files::ReadAll(file + side));
    return files;
}

// A library with one entry, as the program leaves it at its end, or (`killed`) with the entry only
// in its write-ahead log, as a process killed before the log was folded into the file leaves it.
void MakeLibrary(bool killed) {
    QVERIFY(Database::Open());
    Database::Schema();
    QVERIFY(Exec("INSERT INTO licenses (lid, info) VALUES (x'0102', 'kept')"));
    const QString file = Database::FilePath();
    QMap<QString, QByteArray> open;
    if (killed) {
        open = Snapshot(file);
        QVERIFY(open.contains("-wal") && open.contains("-shm"));
    }
    Database::Close();
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        QVERIFY(files::WriteAll(file + it.key(), it.value()));
}

// The names in the data folder, sorted.
QStringList Names() {
    return QDir(Database::DataDir()).entryList(QDir::Files, QDir::Name);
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
        QVERIFY(!Database::ReadOnly());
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
        QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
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

    // A library the disk will not let be written (the disk, the folder or the file read-only, or
    // another user's file: the disk is what a test running as root can make refuse) is opened
    // read-only on purpose and says so. It reads as it was stored, a log a killed process left
    // included; a write fails instead of seeming to work; the schema check adds nothing; and not a
    // byte of it changes.
    void readOnlyDiskOpensTheLibraryReadOnly_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("closed library") << false;
        QTest::newRow("log left by a killed process") << true;
    }
    void readOnlyDiskOpensTheLibraryReadOnly() {
        QFETCH(bool, killed);
        Volume volume(1024);
        if (!volume.Ok())
            QSKIP(qPrintable("cannot mount a small volume here: " + volume.Problem()));
        qputenv("TARNEL_DATA_DIR", (volume.Path() + "/data").toLocal8Bit());
        MakeLibrary(killed);
        const QString file = Database::FilePath();
        const QMap<QString, QByteArray> before = Snapshot(file);
        QCOMPARE(before.contains("-wal"), killed);
        QVERIFY(volume.Remount("ro"));

        QVERIFY(Database::Open());
        QVERIFY(Database::ReadOnly());
        Database::Schema();
        QCOMPARE(Value("SELECT info FROM licenses WHERE lid = x'0102'").toString(), QString("kept"));
        QSqlQuery write;
        QVERIFY(!write.exec("INSERT INTO licenses (lid, info) VALUES (x'03', 'lost')"));
        QVERIFY(!write.exec("UPDATE licenses SET info = 'changed'"));
        QCOMPARE(Value("SELECT info FROM licenses WHERE lid = x'0102'").toString(), QString("kept"));
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 1);
        // A reset cannot move it either: it stays where and as it is.
        Database::Close();
        QVERIFY(!Database::ReadOnly());
        QCOMPARE(Database::SetAside(), QString());
        QCOMPARE(Snapshot(file), before);
        QVERIFY(Database::KeptLibraries().isEmpty());

        // The disk writable again, the same library takes writes as ever.
        QVERIFY(volume.Remount("rw"));
        QVERIFY(Database::Open());
        QVERIFY(!Database::ReadOnly());
        QVERIFY(Exec("INSERT INTO licenses (lid, info) VALUES (x'03', 'new')"));
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 2);
        Database::Close();
    }

    // Nothing to read on a read-only disk: the library cannot be opened at all.
    void readOnlyDiskWithoutALibraryFailsToOpen() {
        Volume volume(1024);
        if (!volume.Ok())
            QSKIP(qPrintable("cannot mount a small volume here: " + volume.Problem()));
        QVERIFY(QDir().mkpath(volume.Path() + "/data"));
        qputenv("TARNEL_DATA_DIR", (volume.Path() + "/data").toLocal8Bit());
        QVERIFY(volume.Remount("ro"));
        QVERIFY(!Database::Open());
        QVERIFY(!Database::ReadOnly());
        QVERIFY(!QFileInfo::exists(Database::FilePath()));
    }

    // A file that is no database at all is broken, not read-only: it opens as ever, and its first
    // query fails, which is what offers the reset.
    void brokenFileIsNotTakenForReadOnly() {
        QVERIFY(QDir().mkpath(Database::DataDir()));
        QVERIFY(files::WriteAll(Database::FilePath(), QByteArray(8192, 'x')));
        QVERIFY(Database::Open());
        QVERIFY(!Database::ReadOnly());
        QSqlQuery q;
        QVERIFY(!q.exec("SELECT COUNT(*) FROM licenses"));
    }

    // A reset keeps the library it replaces, byte for byte and with its log (named so that SQLite
    // opens the kept file whole), under the time it was set aside; the next open starts afresh.
    void setAsideKeepsTheLibraryWhole_data() {
        QTest::addColumn<bool>("garbage");
        QTest::newRow("library with its log") << false;
        QTest::newRow("not a database") << true;
    }
    void setAsideKeepsTheLibraryWhole() {
        QFETCH(bool, garbage);
        const QString file = Database::FilePath();
        if (garbage) {
            QVERIFY(QDir().mkpath(Database::DataDir()));
            QVERIFY(files::WriteAll(file, QByteArray(8192, 'x')));
            QVERIFY(files::WriteAll(file + "-wal", QByteArray(100, 'w')));
        } else {
            MakeLibrary(true);
        }
        const QMap<QString, QByteArray> before = Snapshot(file);
        QVERIFY(before.contains("-wal"));

        const QString kept = Database::SetAside(QDateTime(QDate(2027, 1, 5), QTime(5, 18), Qt::UTC));
        QCOMPARE(kept, Database::DataDir() + "/kx5.db.broken-20270105-051800");
        QCOMPARE(Snapshot(kept), before);
        QCOMPARE(Snapshot(file), (QMap<QString, QByteArray>()));
        QCOMPARE(Database::KeptLibraries(), QStringList{kept});
        if (!garbage) {
            // The kept file opens with its log: the entry only the log held is there.
            {
                QSqlDatabase look = QSqlDatabase::addDatabase("QSQLITE", "look");
                look.setDatabaseName(kept);
                QVERIFY(look.open());
                QSqlQuery q(look);
                QVERIFY(q.exec("SELECT info FROM licenses") && q.next());
                QCOMPARE(q.value(0).toString(), QString("kept"));
            }
            QSqlDatabase::removeDatabase("look");
        }

        QVERIFY(Database::Open());
        QVERIFY(!Database::ReadOnly());
        Database::Schema();
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 0);
        QVERIFY(Exec("INSERT INTO licenses (lid, info) VALUES (x'09', 'fresh')"));
        QCOMPARE(Value("SELECT info FROM licenses").toString(), QString("fresh"));
    }

    // However many resets, only the newest few libraries stay, each with its own sidecars; two in
    // one second both stay; what is not a kept library is left alone.
    void keptLibrariesAreBounded() {
        // Names in ASCII digits in every language, so that they sort and are found again.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        QVERIFY(QDir().mkpath(Database::DataDir()));
        const QString other = Database::DataDir() + "/kx5.db.broken-notes.txt";
        QVERIFY(files::WriteAll(other, "mine"));
        const QDateTime first(QDate(2027, 1, 5), QTime(5, 18), Qt::UTC);
        const QList<int> seconds = {0, 60, 3600, 3600, 86400, 86400, 86400};
        QStringList made;
        for (int i = 0; i < seconds.size(); ++i) {
            QVERIFY(files::WriteAll(Database::FilePath(), "library " + QByteArray::number(i)));
            QVERIFY(files::WriteAll(Database::FilePath() + "-wal", "log " + QByteArray::number(i)));
            made << Database::SetAside(first.addSecs(seconds[i]));
            QVERIFY(!made.last().isEmpty());
            QVERIFY(Database::KeptLibraries().size() <= Database::KeptAside);
        }
        const QString base = Database::DataDir() + "/kx5.db.broken-20270106-051800";
        QCOMPARE(made.mid(4), (QStringList{base, base + "-2", base + "-3"}));
        QCOMPARE(Database::KeptLibraries(), (QStringList{base + "-3", base + "-2", base}));
        for (int i = 4; i < made.size(); ++i) {
            QCOMPARE(files::ReadAll(made[i]), "library " + QByteArray::number(i));
            QCOMPARE(files::ReadAll(made[i] + "-wal"), "log " + QByteArray::number(i));
        }
        QCOMPARE(Names(),
                 (QStringList{"kx5.db.broken-20270106-051800", "kx5.db.broken-20270106-051800-2",
                              "kx5.db.broken-20270106-051800-2-wal", "kx5.db.broken-20270106-051800-3",
                              "kx5.db.broken-20270106-051800-3-wal", "kx5.db.broken-20270106-051800-wal",
                              "kx5.db.broken-notes.txt"}));
        QCOMPARE(files::ReadAll(other), QByteArray("mine"));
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
