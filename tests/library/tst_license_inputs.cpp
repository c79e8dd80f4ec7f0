// License files that are not what they should be: cut short, of the wrong shape, too large, not
// files at all. Each one is refused with a message of its own and leaves the library (a real
// database file) and the data folder exactly as they were. Course names that try to leave the
// storage folder become folders inside it.
#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "library/License.h"
#include "support/Gui.h"
#include "support/ScratchLibrary.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLid[] = "0a0b0c0d0e0f101112131415";
const char kCid[] = "aaaaaaaaaaaaaaaaaaaaaaaa";
// Already in the library before every row: what must survive a refused file.
const char kKeptLid[] = "1111111111111111111111aa";
const char kKeptCid[] = "2222222222222222222222bb";

const QString kInvalid = "This course license is damaged or incomplete.";
const QString kUnreadable = "This file is not a course license.";
const QString kOpen = "The license file could not be opened: ";

QByteArray Document(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject Good() {
    return QJsonObject{
        {"lid", kLid},
        {"info", QJsonObject{{"name", "Entry"}}},
        {"user", QJsonObject{{"confs", 1}}},
        {"courses", QJsonArray{QJsonObject{{"cid", kCid}, {"info", QJsonObject{{"name", "A"}}}}}}};
}

// The good document with one field of the entry replaced.
QByteArray WithEntry(const QString& key, const QJsonValue& value) {
    QJsonObject o = Good();
    o.insert(key, value);
    return Document(o);
}

// The good document with one field of its course replaced.
QByteArray WithCourse(const QString& key, const QJsonValue& value) {
    QJsonObject o = Good();
    QJsonObject course = o.value("courses").toArray().first().toObject();
    course.insert(key, value);
    o.insert("courses", QJsonArray{course});
    return Document(o);
}

// Every row of every table, as text; blobs in hexadecimal.
QString DumpDatabase() {
    QStringList out;
    for (const char* table : {"licenses", "courses", "downloads", "uploads", "metas", "configs"}) {
        QSqlQuery q(QString("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
        while (q.next()) {
            QStringList row{table};
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                row << (v.type() == QVariant::ByteArray ? "x" + v.toByteArray().toHex() : v.toString());
            }
            out << row.join('|');
        }
    }
    return out.join('\n');
}

// Every path under `root` with its size; the database file and its journal excluded (their
// contents are compared row by row).
QString DumpFolder(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        if (relative.startsWith(QFileInfo(Database::FilePath()).fileName()))
            continue;
        out << relative + " " + QString::number(it.fileInfo().isDir() ? -1 : it.fileInfo().size());
    }
    out.sort();
    return out.join('\n');
}

} // namespace

class TestLicenseInputs : public QObject {
    Q_OBJECT
    ScratchLibrary library;
    QTemporaryDir* inputs = nullptr; // where the files to import are made

    QString Write(const QByteArray& bytes, const QString& name = "entry.license") {
        const QString path = inputs->path() + "/" + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    QString Make(const QString& kind) {
        const QString path = inputs->path() + "/entry.license";
        if (kind == "directory")
            return QDir().mkpath(path) ? path : QString();
        if (kind == "fifo")
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
        if (kind == "missing")
            return path;
        if (kind == "empty name")
            return QString("");
        if (kind == "50 MB") {
            // Sparse: the size is what counts, not what is in it.
            QFile f(Write(Document(Good())));
            return f.resize(50LL * 1024 * 1024) ? f.fileName() : QString();
        }
        if (kind == "50 MB of JSON") {
            // A whole license followed by whitespace, which JSON allows.
            QByteArray bytes = Document(Good());
            bytes.append(QByteArray(50 * 1024 * 1024 - bytes.size(), ' '));
            return Write(bytes);
        }
        if (kind == "just over 16 MiB of JSON") {
            QByteArray bytes = Document(Good());
            bytes.append(QByteArray(16 * 1024 * 1024 + 1 - bytes.size(), ' '));
            return Write(bytes);
        }
        if (kind == "endless device")
            return "/dev/zero";
        if (kind == "file that fails to read")
            return "/proc/self/mem";
        return QString();
    }

private Q_SLOTS:
    void initTestCase() { gui::Start(gui::English); }
    void init() {
        inputs = new QTemporaryDir;
        QVERIFY2(library.Open(), qPrintable(library.Error()));
        // A few hundred rows each make one.
        library.NoWaits();
        // Something to lose: an entry with a course, a queued file and a resume point.
        QSqlQuery q;
        QVERIFY(q.exec(QString("INSERT INTO licenses (lid, user, info) VALUES (x'%1', '{\"exams\":[\"e\"]}', "
                               "'{\"name\":\"Kept\"}')")
                           .arg(kKeptLid)));
        QVERIFY(q.exec(QString("INSERT INTO courses (lid, cid, data, info, path, sync, star, last) VALUES "
                               "(x'%1', x'%2', '[]', '{\"name\":\"Kept course\"}', '%3/Courses/Kept course', "
                               "5, 1, 9)")
                           .arg(kKeptLid, kKeptCid, library.Path())));
        QVERIFY(q.exec(QString("INSERT INTO downloads (lid, cid, mid, low) VALUES (x'%1', x'%2', x'01', 0)")
                           .arg(kKeptLid, kKeptCid)));
        QVERIFY(q.exec("INSERT INTO metas (id, key, num) VALUES (x'01', 0, 33)"));
    }
    void cleanup() {
        library.Close();
        delete inputs;
    }

    // Bytes that are not a whole, well-formed license.
    void badContentChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        // Cut short anywhere: every prefix of a good license, from nothing to one byte short.
        const QByteArray whole = Document(Good());
        for (int cut = 0; cut < whole.size(); ++cut)
            QTest::addRow("cut at %d of %d", cut, int(whole.size())) << whole.left(cut) << kUnreadable;

        // Each field of the wrong JSON type.
        const QList<QPair<const char*, QJsonValue>> wrong{
            {"number", 12},     {"null", QJsonValue::Null}, {"bool", true},
            {"string", "text"}, {"array", QJsonArray{1}},   {"object", QJsonObject{{"a", 1}}}};
        for (const auto& w : wrong) {
            if (strcmp(w.first, "object") != 0) {
                QTest::addRow("entry info %s", w.first) << WithEntry("info", w.second) << kInvalid;
                QTest::addRow("user %s", w.first) << WithEntry("user", w.second) << kInvalid;
                QTest::addRow("course info %s", w.first) << WithCourse("info", w.second) << kInvalid;
            }
            if (strcmp(w.first, "string") != 0) {
                QTest::addRow("lid %s", w.first) << WithEntry("lid", w.second) << kInvalid;
                QTest::addRow("cid %s", w.first) << WithCourse("cid", w.second) << kInvalid;
            }
            if (strcmp(w.first, "array") != 0)
                QTest::addRow("courses %s", w.first) << WithEntry("courses", w.second) << kInvalid;
            QTest::addRow("course item %s", w.first)
                << WithEntry("courses", QJsonArray{w.second}) << kInvalid;
        }
        QTest::newRow("lid 25 digits") << WithEntry("lid", QString(kLid) + "0") << kInvalid;
        QTest::newRow("lid with a space") << WithEntry("lid", " " + QString(kLid).mid(1)) << kInvalid;
        QTest::newRow("lid of 24 non-ASCII digits")
            << WithEntry("lid", QString(24, QChar(0x0661))) << kInvalid;
        QTest::newRow("cid 23 digits") << WithCourse("cid", QString(kCid).left(23)) << kInvalid;
        QTest::newRow("good course then a bad one")
            << WithEntry("courses", QJsonArray{Good().value("courses").toArray().first(), 5}) << kInvalid;
        QTest::newRow("each key missing: lid") << [] {
            QJsonObject o = Good();
            o.remove("lid");
            return Document(o);
        }() << kInvalid;
        QTest::newRow("each key missing: info") << [] {
            QJsonObject o = Good();
            o.remove("info");
            return Document(o);
        }() << kInvalid;
        QTest::newRow("each key missing: courses") << [] {
            QJsonObject o = Good();
            o.remove("courses");
            return Document(o);
        }() << kInvalid;
        QTest::newRow("course without cid")
            << WithEntry("courses", QJsonArray{QJsonObject{{"info", QJsonObject()}}}) << kInvalid;
        QTest::newRow("course without info")
            << WithEntry("courses", QJsonArray{QJsonObject{{"cid", kCid}}}) << kInvalid;

        // Not JSON text at all.
        QTest::newRow("empty file") << QByteArray() << kUnreadable;
        QTest::newRow("only whitespace") << QByteArray(" \n\t\r\n") << kUnreadable;
        QTest::newRow("NUL bytes") << QByteArray(4096, '\0') << kUnreadable;
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator seeded(20240611);
        for (char& c : noise)
            c = char(seeded.bounded(256));
        QTest::newRow("random bytes") << noise << kUnreadable;
        QTest::newRow("license then NUL") << whole + QByteArray(1, '\0') << kUnreadable;
        QTest::newRow("license then garbage") << whole + "xyz" << kUnreadable;
        QTest::newRow("two licenses") << whole + whole << kUnreadable;
        QTest::newRow("UTF-16 text") << QByteArray(
                                            reinterpret_cast<const char*>(QString::fromUtf8(whole).utf16()),
                                            whole.size() * 2)
                                     << kUnreadable;
        QTest::newRow("string") << QByteArray("\"license\"") << kUnreadable;
        QTest::newRow("number") << QByteArray("42") << kUnreadable;
        QTest::newRow("null") << QByteArray("null") << kUnreadable;
        QTest::newRow("nested too deep") << QByteArray(5000, '[') + QByteArray(5000, ']') << kUnreadable;
        QTest::newRow("info nested too deep")
            << whole.left(whole.indexOf("\"info\"")) + "\"info\":" + QByteArray(5000, '[') +
                   QByteArray(5000, ']') + "," + whole.mid(whole.indexOf("\"info\""))
            << kUnreadable;
    }
    void badContentChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = Write(bytes);
        QVERIFY(!path.isEmpty());
        const QString db = DumpDatabase();
        const QString folder = DumpFolder(library.Path());
        QCOMPARE(License::Import(path), message);
        QCOMPARE(DumpDatabase(), db);
        QCOMPARE(DumpFolder(library.Path()), folder);
        QVERIFY(!QFileInfo::exists(License::StorageRoot()));
    }

    // Paths that are not a readable license file of reasonable size.
    void badFilesChangeNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // the start of it: the system's reason may follow
        QTest::newRow("directory") << "directory" << kOpen;
        QTest::newRow("missing") << "missing" << kOpen;
        QTest::newRow("empty name") << "empty name" << kOpen;
        QTest::newRow("50 MB") << "50 MB" << kInvalid;
        QTest::newRow("50 MB of JSON") << "50 MB of JSON" << kInvalid;
        QTest::newRow("just over 16 MiB of JSON") << "just over 16 MiB of JSON" << kInvalid;
        // Neither has an end or a size: reading them whole would never finish.
        QTest::newRow("endless device") << "endless device" << kUnreadable;
        QTest::newRow("fifo nobody writes to") << "fifo" << kUnreadable;
        QTest::newRow("file that fails to read") << "file that fails to read" << kOpen;
    }
    void badFilesChangeNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = Make(kind);
        QVERIFY2(!path.isEmpty() || kind == "empty name", qPrintable(kind));
        const QString db = DumpDatabase();
        const QString folder = DumpFolder(library.Path());
        const QString shown = License::Import(path);
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        QCOMPARE(DumpDatabase(), db);
        QCOMPARE(DumpFolder(library.Path()), folder);
    }

    void unreadableFileChangesNothing() {
        if (::geteuid() == 0)
            QSKIP("the super-user reads every file");
        const QString path = Write(Document(Good()));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const QString db = DumpDatabase();
        const QString shown = License::Import(path);
        QVERIFY2(shown.startsWith(kOpen), qPrintable(shown));
        QCOMPARE(DumpDatabase(), db);
    }

    // A license just inside the size limit still imports: the limit is not off by one.
    void largestLicenseImports() {
        QByteArray bytes = Document(Good());
        bytes.append(QByteArray(16 * 1024 * 1024 - bytes.size(), ' '));
        QCOMPARE(License::Import(Write(bytes)), QString());
        QCOMPARE(QSqlQuery(QString("SELECT COUNT(*) FROM courses WHERE cid = x'%1'").arg(kCid)).next(), true);
    }

    // Course names from the file become folder names: whatever the name, the folder is one level
    // inside the storage folder, and it is the folder the library records.
    void hostileNamesStayInside_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("climbing") << "../../../../tmp/escaped";
        QTest::newRow("climbing backslash") << "..\\..\\escaped";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("only parent") << "..";
        QTest::newRow("only dot") << ".";
        QTest::newRow("many dots") << QString(300, '.');
        QTest::newRow("dots and spaces") << ". . . .";
        QTest::newRow("dots and separators") << "./../.";
        QTest::newRow("tilde") << "~";
        QTest::newRow("home") << "~/escaped";
        QTest::newRow("newline and tab") << "a\nb\tc";
        QTest::newRow("NUL inside") << QString("a") + QChar(0) + "/../b";
        QTest::newRow("escape and bell") << QString("\x1b[31mred\x07");
        QTest::newRow("DEL") << QString("a\x7f") + "b";
        QTest::newRow("very long") << QString(100000, 'x');
        QTest::newRow("very long of separators") << QString(5000, '/');
        QTest::newRow("long, cut inside a surrogate pair") << "a" + QString::fromUtf8("😀").repeated(60);
        QTest::newRow("long Persian") << QString::fromUtf8("دوره ").repeated(40);
        QTest::newRow("only spaces") << "     ";
        QTest::newRow("trailing dots after the cut") << QString(79, 'x') + "...y";
    }
    void hostileNamesStayInside() {
        QFETCH(QString, name);
        QJsonObject o = Good();
        o.insert("courses", QJsonArray{QJsonObject{{"cid", kCid}, {"info", QJsonObject{{"name", name}}}}});
        QCOMPARE(License::Import(Write(Document(o))), QString());

        QSqlQuery q(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(kCid));
        QVERIFY(q.next());
        const QString path = q.value(0).toString();
        const QString root = License::StorageRoot();
        const QString leaf = QFileInfo(path).fileName();
        QCOMPARE(QFileInfo(path).path(), root);
        QVERIFY2(!leaf.isEmpty() && !leaf.startsWith('.'), qPrintable(leaf));
        QVERIFY2(!leaf.contains('/') && !leaf.contains('\\'), qPrintable(leaf));
        QVERIFY2(leaf.size() <= 80, qPrintable(QString::number(leaf.size())));
        for (const QChar c : leaf)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f, qPrintable(leaf));
        // No half of a character is left at the cut: it would not survive the database and the
        // file system whole.
        for (int i = 0; i < leaf.size(); ++i) {
            const bool paired = leaf[i].isHighSurrogate()
                                    ? i + 1 < leaf.size() && leaf[i + 1].isLowSurrogate()
                                    : !leaf[i].isLowSurrogate() || (i > 0 && leaf[i - 1].isHighSurrogate());
            QVERIFY2(paired && leaf[i] != QChar::ReplacementCharacter, qPrintable(QString::number(i)));
        }
        // Made on disk as the window makes it, it is inside the storage folder.
        QVERIFY(QDir(path).mkpath("data"));
        QCOMPARE(QFileInfo(QDir(path).canonicalPath()).path(), QDir(root).canonicalPath());
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    }

    // A license path that looks odd is still just a path to a good license.
    void oddPathsImport_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << "my entry .license";
        QTest::newRow("newline") << "a\nb.license";
        QTest::newRow("leading dash") << "-entry.license";
        QTest::newRow("non-Latin") << QString::fromUtf8("مجوز.license");
        QTest::newRow("no extension") << "entry";
        QTest::newRow("through parent") << "sub/../entry.license";
    }
    void oddPathsImport() {
        QFETCH(QString, name);
        QVERIFY(QDir(inputs->path()).mkpath("sub"));
        const QString written = Write(Document(Good()), QFileInfo(name).fileName());
        QVERIFY(!written.isEmpty());
        QCOMPARE(License::Import(inputs->path() + "/" + name), QString());
        QSqlQuery q(QString("SELECT COUNT(*) FROM courses WHERE cid = x'%1'").arg(kCid));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
};

QTEST_MAIN(TestLicenseInputs)
#include "tst_license_inputs.moc"
