/*
 * Runs License::Import and License::SafeName against a scratch library and checks both what they
 * return and what the database then holds. A test builds a license as JSON, saves it through Write
 * and passes the path to Import, whose empty result means success and whose other results are the
 * message for the user. Count and Value then read the tables back with plain SQL. The library is
 * opened before and closed after every test function and data row, and the expected counts rely on
 * the tables being empty at that point.
 */
#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "library/License.h"
#include "support/Gui.h"
#include "support/ScratchLibrary.h"
#include "support/SqlProbes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

namespace {

// Identifiers are 24 hexadecimal digits, which make 12 bytes. The database keeps them as blobs, so
// queries wrap them as x'...' and comparisons go through fromHex.
const char kLid[] = "0a0b0c0d0e0f101112131415";
const char kCid1[] = "aaaaaaaaaaaaaaaaaaaaaaaa";
const char kCid2[] = "bbbbbbbbbbbbbbbbbbbbbbbb";

// The cid goes in unchecked, so a test can also build a course with a malformed one.
QJsonObject Course(const char* cid, const QString& name) {
    return QJsonObject{{"cid", cid}, {"info", QJsonObject{{"name", name}, {"desc", "<p>d</p>"}}}};
}

// The lid is fixed to kLid, so two licenses built here belong to the same entry. Rows that need
// another lid, or a key left out, spell their JSON by hand.
QByteArray LicenseJson(const QJsonArray& courses, const QJsonObject& user = {{"confs", 1}}) {
    return QJsonDocument(QJsonObject{{"lid", kLid},
                                     {"info", QJsonObject{{"name", "Entry"}}},
                                     {"user", user},
                                     {"courses", courses}})
        .toJson();
}

} // namespace

class TestLicense : public QObject {
    Q_OBJECT
    ScratchLibrary library;

    // Each call overwrites the same file, so a second import reads only the new bytes. The QFile
    // is closed as the function returns, which flushes the content before Import opens the path.
    QString Write(const QByteArray& bytes) {
        const QString path = library.Path() + "/entry.license";
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    // The expected messages are English literals, so the language is set before the first test.
    void initTestCase() { gui::Start(gui::English); }
    // When this check fails, Qt Test skips the test function, so no query runs on a library that
    // did not open.
    void init() { QVERIFY2(library.Open(), qPrintable(library.Error())); }
    void cleanup() { library.Close(); }

    // Two refusals are told apart: bytes that do not parse to a JSON object are "not a course
    // license", while an object that breaks a rule about its fields is "damaged or incomplete".
    void badFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString invalid = "This course license is damaged or incomplete.";
        const QString unreadable = "This file is not a course license.";
        QTest::newRow("not json") << QByteArray("\x89PNG\r\n") << unreadable;
        QTest::newRow("array") << QByteArray("[1,2]") << unreadable;
        // The first 40 bytes end inside the courses array, before its brackets close, so parsing
        // itself fails.
        QTest::newRow("truncated") << LicenseJson({Course(kCid1, "A")}).left(40) << unreadable;
        // Empty braces give an empty array: the courses key is present but lists nothing, and that
        // is refused too.
        QTest::newRow("no courses") << LicenseJson({}) << invalid;
        QTest::newRow("short lid")
            << QByteArray(
                   R"({"lid":"0a0b","info":{},"user":{},"courses":[{"cid":"aaaaaaaaaaaaaaaaaaaaaaaa","info":{}}]})")
            << invalid;
        // This lid has the right length, 24 characters, so only a check of the digits can refuse
        // it.
        QTest::newRow("lid not hex")
            << QByteArray(
                   R"({"lid":"zzzzzzzzzzzzzzzzzzzzzzzz","info":{},"user":{},"courses":[{"cid":"aaaaaaaaaaaaaaaaaaaaaaaa","info":{}}]})")
            << invalid;
        // The good course comes first, so an importer that stored courses while still checking
        // them would leave one row behind.
        QTest::newRow("bad cid among good")
            << LicenseJson({Course(kCid1, "A"), Course("xyz", "B")}) << invalid;
        QTest::newRow("course info not object")
            << LicenseJson({QJsonObject{{"cid", kCid1}, {"info", "A"}}}) << invalid;
        QTest::newRow("user missing")
            << QByteArray(
                   R"({"lid":"0a0b0c0d0e0f101112131415","info":{},"courses":[{"cid":"aaaaaaaaaaaaaaaaaaaaaaaa","info":{}}]})")
            << invalid;
    }
    void badFilesChangeNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(License::Import(Write(bytes)), message);
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 0);
    }

    void missingFileIsReported() {
        const QString message = License::Import(library.Path() + "/nothing.license");
        // The system's reason is Latin text set into a translated message: it comes wrapped in marks.
        QVERIFY2(message.startsWith("The license file could not be opened: \u200E"), qPrintable(message));
        QVERIFY2(message.endsWith(QChar(0x200E)), qPrintable(message));
        // Together with the two checks above, this leaves one mark before the reason, one after it
        // and none within.
        QCOMPARE(message.count(QChar(0x200E)), 2);
    }

    void importAddsEntryAndCourses() {
        // In the first name the colon, the slash and the question mark are unusable in a folder
        // name: runs of them and blanks shrink to one space, and the end is trimmed.
        QCOMPARE(
            License::Import(Write(LicenseJson({Course(kCid1, "Intro: Video/Audio?"), Course(kCid2, "..")}))),
            QString());
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 1);
        QCOMPARE(Value("SELECT lid FROM licenses").toByteArray(), QByteArray::fromHex(kLid));
        // LicenseJson writes indented text, but the column holds the user object in compact form,
        // so the match is exact to the byte.
        QCOMPARE(Value("SELECT user FROM licenses").toByteArray(), QByteArray(R"({"confs":1})"));
        QCOMPARE(Count("SELECT COUNT(*) FROM courses WHERE sync = 0 AND data = '[]'"), 2);
        const QString root = library.Path() + "/Courses/";
        QCOMPARE(Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(kCid1)).toString(),
                 root + "Intro Video Audio");
        // A name with nothing usable left falls back to the course identifier.
        QCOMPARE(Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(kCid2)).toString(),
                 root + kCid2);
        // The course list joins courses with their entry: both show.
        QCOMPARE(Count("SELECT COUNT(*) FROM courses AS c JOIN licenses AS l ON c.lid = l.lid"), 2);
    }

    // Course one receives values from the library's side while course two stays as imported. The
    // second import has to keep the former and update the latter.
    void reimportUpdatesWithoutLosingAnything() {
        QCOMPARE(License::Import(Write(LicenseJson({Course(kCid1, "One"), Course(kCid2, "Two")}))),
                 QString());
        QSqlQuery q;
        // What the library gathered since: a refreshed description, a position, a queued file.
        QVERIFY(q.exec(
            QString("UPDATE courses SET data = '[{\"t\":1}]', info = '{\"name\":\"Server\"}', sync = 77, "
                    "last = 5 WHERE cid = x'%1'")
                .arg(kCid1)));
        QVERIFY(q.exec("INSERT INTO metas (id, key, num) VALUES (x'01', 0, 33)"));
        QVERIFY(q.exec(QString("INSERT INTO downloads (lid, cid, mid, low) VALUES (x'%1', x'%2', x'01', 0)")
                           .arg(kLid, kCid1)));
        const QString path1 =
            Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(kCid1)).toString();

        const QString third = "cccccccccccccccccccccccc";
        // Rows are matched by lid and cid, not by name: both renamed courses update their rows and
        // only the third adds one, giving 3.
        QCOMPARE(
            License::Import(Write(LicenseJson({Course(kCid1, "One renamed"), Course(kCid2, "Two renamed"),
                                               Course(third.toLatin1().constData(), "One")},
                                              QJsonObject{{"confs", 3}}))),
            QString());
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 3);
        QCOMPARE(Value(QString("SELECT data FROM courses WHERE cid = x'%1'").arg(kCid1)).toString(),
                 QString("[{\"t\":1}]"));
        QCOMPARE(Value(QString("SELECT info FROM courses WHERE cid = x'%1'").arg(kCid1)).toString(),
                 QString("{\"name\":\"Server\"}"));
        QCOMPARE(Value(QString("SELECT sync FROM courses WHERE cid = x'%1'").arg(kCid1)).toInt(), 77);
        // The new name does not move the folder, since the recorded path is kept.
        QCOMPARE(Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(kCid1)).toString(), path1);
        // Never refreshed: the file's summary is the best there is.
        QVERIFY(Value(QString("SELECT info FROM courses WHERE cid = x'%1'").arg(kCid2))
                    .toString()
                    .contains("Two renamed"));
        // The entry's user object does follow the newest file: confs goes from 1 to 3.
        QCOMPARE(Value("SELECT user FROM licenses").toByteArray(), QByteArray(R"({"confs":3})"));
        QCOMPARE(Count("SELECT COUNT(*) FROM metas"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM downloads"), 1);
        // A second course called "One" gets a folder of its own.
        const QString path3 =
            Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(third)).toString();
        // The file now calls course one "One renamed", yet its recorded folder is still "One", so
        // that name remains taken. The newcomer's folder extends it with a suffix.
        QVERIFY2(path3 != path1 && path3.startsWith(path1), qPrintable(path3));
    }

    // Three courses of one name whose identifiers begin with the same eight digits: the first
    // takes the plain name, the second the name with those digits, and the third must not share
    // the second's folder.
    void namesakesGetFoldersOfTheirOwn() {
        const char* cids[] = {"aaaaaaaa0000000000000001", "aaaaaaaa0000000000000002",
                              "aaaaaaaa0000000000000003"};
        QCOMPARE(License::Import(Write(LicenseJson(
                     {Course(cids[0], "Same"), Course(cids[1], "Same"), Course(cids[2], "Same")}))),
                 QString());
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 3);
        QCOMPARE(Count("SELECT COUNT(DISTINCT path) FROM courses"), 3);
        const QString root = library.Path() + "/Courses/Same";
        QCOMPARE(Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(cids[0])).toString(), root);
        QCOMPARE(Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(cids[1])).toString(),
                 root + " (aaaaaaaa)");
        QCOMPARE(Value(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(cids[2])).toString(),
                 root + " (" + cids[2] + ")");

        // A course whose own name is that folder's name still gets one of its own.
        const char* other = "bbbbbbbb0000000000000004";
        // The first three courses are imported again and must find their own rows, so the count
        // grows from 3 to 4 and the paths stay distinct.
        QCOMPARE(License::Import(Write(
                     LicenseJson({Course(cids[0], "Same"), Course(cids[1], "Same"), Course(cids[2], "Same"),
                                  Course(other, QString("Same (") + cids[2] + ")")}))),
                 QString());
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 4);
        QCOMPARE(Count("SELECT COUNT(DISTINCT path) FROM courses"), 4);
    }

    void safeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "Course 1"
                               << "Course 1";
        QTest::newRow("separators") << "a/b\\c"
                                    << "a b c";
        // The slashes turn into spaces, and the dots and spaces then leading the name are dropped,
        // leaving "etc".
        QTest::newRow("parent") << "../../etc"
                                << "etc";
        QTest::newRow("dots only") << "..."
                                   << "fallback";
        // Seven forbidden characters in a row become a single space, not seven.
        QTest::newRow("reserved") << "x:*?\"<>|y"
                                  << "x y";
        QTest::newRow("control") << QString("a\nb\tc") << "a b c";
        QTest::newRow("trailing dot") << "name."
                                      << "name";
        QTest::newRow("persian kept") << "آموزش پایتون"
                                      << "آموزش پایتون";
        // Names are capped at 80 characters.
        QTest::newRow("long") << QString(200, 'x') << QString(80, 'x');
        QTest::newRow("empty") << ""
                               << "fallback";
    }
    // The second argument is what comes back when nothing usable is left of the name; the import
    // test above sees the cid in that role.
    void safeNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(License::SafeName(name, "fallback"), safe);
    }
};

// Supplies main(). The include after it brings in the moc output, needed here because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestLicense)
#include "tst_license.moc"
