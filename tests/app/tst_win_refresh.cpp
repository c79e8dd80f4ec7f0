// Course refresh answers from the simulated service that are malformed one field at a time: the
// course still opens with what the library holds, and what the answer cannot say (a description
// of the wrong shape, an entry description that is no object) leaves the stored rows as they were.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/ServiceClient.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/WSlider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <limits>

using namespace wintest;

namespace {

// Used both as the id of the stored quiz and in the stored user document's exams list, so the two
// stored documents agree on one exam.
const char kExam[] = "eeeeeeeeeeeeeeeeeeeeeeee";

// The data column holds a bare array, so the stored parts are written in that form and read back
// with array() in the checks.
QByteArray Compact(const QJsonArray& a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// "sec": the revision, big-endian, then the course identifier.
QString Sec(qint64 revision, int padding = 12) {
    // The padding argument already counts 12 bytes as used: the default adds nothing, while 1 <<
    // 20 appends 1048564 bytes of 'x' after the identifier. The condition keeps the count from
    // going below zero.
    return QString::fromLatin1((ServiceClient::Number<qint64>(revision) + Id(kCid) +
                                QByteArray(padding - 12 > 0 ? padding - 12 : 0, 'x'))
                                   .toBase64());
}

QString Page(const Win& win) {
    return CoursePage(win, false);
}

// Only the stored description has "desc". When a fresh description is taken, the whole object is
// compared, so a merge of old and new would leave "desc" behind and fail.
const QJsonObject kStoredInfo{{"name", "Stored course"}, {"desc", "<p>kept</p>"}, {"img", "cover.jpg"}};
const QJsonArray kStoredData{
    QJsonObject{{"type", "txt"}, {"_id", "d1d1d1d1d1d1d1d1d1d1d1d1"}, {"name", "Stored text"}, {"stat", 1}},
    QJsonObject{
        {"type", "exm"}, {"_id", kExam}, {"name", "Stored quiz"}, {"stat", 1}, {"exam", QJsonObject()}}};
// Differs from the 5000 that most answers carry, so the sync column alone tells whether the
// description was taken.
const qint64 kStoredSync = 77;
// Differs from the service's user document only in the exams list, which is empty there. That
// difference shows whose document ended up in the row.
const QJsonObject kStoredUser{{"confs", 1}, {"exams", QJsonArray{kExam}}};
// "support" is the key that a replaced entry loses: the row that sends an object with just a name
// expects it gone.
const QJsonObject kStoredEntry{{"name", "Entry"}, {"support", "kept"}};

const QJsonObject kFreshInfo{{"name", "Fresh course"}, {"img", "cover.jpg"}};
const QJsonArray kFreshData{
    QJsonObject{{"type", "txt"}, {"_id", "f1f1f1f1f1f1f1f1f1f1f1f1"}, {"name", "Fresh text"}, {"stat", 1}}};
const QJsonObject kServiceUser{{"confs", 1}, {"exams", QJsonArray()}};

// The two pages differ in title, number of parts and part names, so a page mixed from stored and
// fresh contents matches neither.
const QString kStoredPage = "Stored course | 1 stored text | 2 stored quiz";
const QString kFreshPage = "Fresh course | 1 fresh text";

} // namespace

// One world serves all tests, so nothing a data row changes may survive it: init() puts the
// database rows and the service script back before each data row, and cleanup() removes the answer
// file after it.
class TestWinRefresh : public QObject {
    Q_OBJECT

    World world;

    // Holds what the service is to answer for this course. A test has to write it before the
    // window opens the course.
    QString AnswerFile() const { return world.Root() + "/" + kLid + "/" + kCid + ".answer"; }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, and world.problem is printed as the
    // reason.
    void initTestCase() { QVERIFY2(world.Ready(), qPrintable(world.problem)); }
    void init() {
        // An empty script drops the rule that the previous data row may have left behind to
        // silence the service.
        world.Script("{}");
        // The picture test looks through the recorded requests, which must be those of its own
        // data row.
        world.sim->ClearRequests();
        QVERIFY(Exec("UPDATE courses SET info = ?, data = ?, sync = ?, last = 1 WHERE cid = ?",
                     {Json(kStoredInfo), Compact(kStoredData), kStoredSync, Id(kCid)}));
        QVERIFY(Exec("UPDATE licenses SET user = ?, info = ? WHERE lid = ?",
                     {Json(kStoredUser), Json(kStoredEntry), Id(kLid)}));
    }
    // Runs after failed rows too. The result of the removal is ignored because the volume and rate
    // test writes no answer file.
    void cleanup() { QFile::remove(AnswerFile()); }
    void cleanupTestCase() { world.sim.reset(); }

    void malformedAnswerKeepsWhatIsStored_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("fresh");   // the answer's description replaces the stored one
        QTest::addColumn<qint64>("sync");  // the revision stored after it
        QTest::addColumn<QString>("page"); // the course page, "" where its contents are not the point
        QTest::addColumn<QJsonObject>("entry");
        // True in each row: the user document is taken even when the description beside it is
        // refused.
        QTest::addColumn<bool>("userFromService"); // the user document is the service's

        const QJsonObject crs{{"info", kFreshInfo}, {"data", kFreshData}};
        const QJsonObject lcn{{"data", kServiceUser}};
        // An undefined argument leaves its key out of the answer, whereas QJsonValue::Null is sent
        // as a real null.
        const auto answer = [&](const QJsonValue& c, const QJsonValue& sec, const QJsonValue& l) {
            QJsonObject o;
            if (!c.isUndefined())
                o.insert("crs", c);
            if (!sec.isUndefined())
                o.insert("sec", sec);
            if (!l.isUndefined())
                o.insert("lcn", l);
            return Json(o);
        };
        const QJsonValue none(QJsonValue::Undefined);

        // Control: a well-formed answer is taken whole.
        QTest::newRow("well formed") << answer(crs, Sec(5000), lcn) << true << qint64(5000) << kFreshPage
                                     << kStoredEntry << true;

        // The description of the wrong shape.
        for (const auto& wrong : QList<QPair<const char*, QJsonValue>>{
                 {"string", "crs"}, {"number", 1}, {"null", QJsonValue::Null}, {"array", QJsonArray{crs}}}) {
            // Each wrong type goes into one place at a time while the rest stays well formed. The
            // description is taken whole or not at all: one bad member leaves info, data and sync
            // as stored. The array case wraps a good description, which must not be unwrapped.
            QTest::addRow("crs %s", wrong.first) << answer(wrong.second, Sec(5000), lcn) << false
                                                 << kStoredSync << kStoredPage << kStoredEntry << true;
            // An array is the right type for data, so that case is left out here; an object takes
            // its place in a row of its own below.
            if (strcmp(wrong.first, "array") != 0)
                QTest::addRow("data %s", wrong.first)
                    << answer(QJsonObject{{"info", kFreshInfo}, {"data", wrong.second}}, Sec(5000), lcn)
                    << false << kStoredSync << kStoredPage << kStoredEntry << true;
            QTest::addRow("info %s", wrong.first)
                << answer(QJsonObject{{"info", wrong.second}, {"data", kFreshData}}, Sec(5000), lcn) << false
                << kStoredSync << kStoredPage << kStoredEntry << true;
            // The string case is "crs", which as base64 gives only 2 bytes, too few for the 8 of a
            // revision.
            QTest::addRow("sec %s", wrong.first) << answer(crs, wrong.second, lcn) << false << kStoredSync
                                                 << kStoredPage << kStoredEntry << true;
        }
        QTest::newRow("data an object")
            << answer(QJsonObject{{"info", kFreshInfo}, {"data", QJsonObject{{"a", 1}}}}, Sec(5000), lcn)
            << false << kStoredSync << kStoredPage << kStoredEntry << true;
        QTest::newRow("info missing") << answer(QJsonObject{{"data", kFreshData}}, Sec(5000), lcn) << false
                                      << kStoredSync << kStoredPage << kStoredEntry << true;
        // An object, so of the right type, but with neither info nor data inside.
        QTest::newRow("crs empty") << answer(QJsonObject(), Sec(5000), lcn) << false << kStoredSync
                                   << kStoredPage << kStoredEntry << true;
        // Even a decoder that skips foreign characters gets only the nine of "notbase64", which
        // make 6 bytes, still short of 8.
        QTest::newRow("sec not base64") << answer(crs, "%%%% not base64 %%%%", lcn) << false << kStoredSync
                                        << kStoredPage << kStoredEntry << true;
        QTest::newRow("sec empty") << answer(crs, "", lcn) << false << kStoredSync << kStoredPage
                                   << kStoredEntry << true;
        // Valid base64 this time, so only the length can rule it out.
        QTest::newRow("sec of 4 bytes")
            << answer(crs, QString::fromLatin1(QByteArray(4, '\1').toBase64()), lcn) << false << kStoredSync
            << kStoredPage << kStoredEntry << true;
        // Huge values are taken as they are: the revision is the first 8 bytes, however many follow.
        QTest::newRow("sec of a megabyte") << answer(crs, Sec(5000, 1 << 20), lcn) << true << qint64(5000)
                                           << kFreshPage << kStoredEntry << true;
        // The revision travels as bytes, not as a JSON number, which as a double would round
        // 9223372036854775807 up by one. The stored value has to match exactly.
        QTest::newRow("largest revision")
            << answer(crs, Sec(std::numeric_limits<qint64>::max()), lcn) << true
            << std::numeric_limits<qint64>::max() << kFreshPage << kStoredEntry << true;
        // Parts of the wrong shape inside a description of the right one: the page is built from
        // what it can use and the course opens.
        QTest::newRow("parts of every type")
            << answer(QJsonObject{{"info", kFreshInfo},
                                  {"data",
                                   QJsonArray{1, "x", QJsonValue::Null, QJsonArray{1},
                                              QJsonObject{{"type", 5}, {"_id", 7}, {"name", QJsonArray()}},
                                              QJsonObject{{"type", "vid"}},
                                              QJsonObject{{"type", "seg"}, {"items", "x"}},
                                              kFreshData.first()}}},
                      Sec(5000), lcn)
            << true << qint64(5000) << QString() << kStoredEntry << true;
        // The page text is not compared, but the info check still requires all 100000 characters
        // to be stored.
        QTest::newRow("name of 100 kB")
            << answer(
                   QJsonObject{{"info", QJsonObject{{"name", QString(100000, 'n')}}}, {"data", kFreshData}},
                   Sec(5000), lcn)
            << true << qint64(5000) << QString() << kStoredEntry << true;

        // The entry's description: only an object replaces the stored one.
        for (const auto& wrong : QList<QPair<const char*, QJsonValue>>{{"string", "Entry renamed"},
                                                                       {"number", 1},
                                                                       {"null", QJsonValue::Null},
                                                                       {"array", QJsonArray{kStoredEntry}}})
            QTest::addRow("entry info %s", wrong.first)
                << answer(crs, Sec(5000), QJsonObject{{"data", kServiceUser}, {"info", wrong.second}}) << true
                << qint64(5000) << kFreshPage << kStoredEntry << true;
        // Replaced, not merged: "support" from the stored entry is gone afterwards.
        QTest::newRow("entry info an object")
            << answer(crs, Sec(5000),
                      QJsonObject{{"data", kServiceUser}, {"info", QJsonObject{{"name", "Renamed"}}}})
            << true << qint64(5000) << kFreshPage << QJsonObject{{"name", "Renamed"}} << true;
    }
    // Opens the course twice in one window: first with the prepared answer, then with the service
    // cut off, so the second page can only come from what the first opening left in the library.
    void malformedAnswerKeepsWhatIsStored() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, fresh);
        QFETCH(qint64, sync);
        QFETCH(QString, page);
        QFETCH(QJsonObject, entry);
        QFETCH(bool, userFromService);
        QVERIFY(WriteFile(AnswerFile(), answer));
        // Remembered before the opening, because a refresh must not move the course's folder
        // whatever it does to the other columns.
        const QString path = Column("path").toString();

        Win win;
        QVERIFY(OpenAndSettle(win));
        QVERIFY(win.CourseOpen());
        QVERIFY(win.Side()->isEnabled());
        QVERIFY(!win.Main()->Error()->isVisible()); // the service answered: nothing to report
        if (!page.isEmpty())
            QCOMPARE(Page(win), page);
        // For a crs of the wrong type this is an empty object, which does no harm: it is used only
        // where the description is expected to be taken.
        const QJsonObject sent = QJsonDocument::fromJson(answer).object().value("crs").toObject();
        // Compared as parsed objects, so key order and spacing in the stored text do not matter.
        QCOMPARE(QJsonDocument::fromJson(Column("info").toByteArray()).object(),
                 fresh ? sent.value("info").toObject() : kStoredInfo);
        // Fresh parts are not compared here; where a page is given, the page checks before and
        // after the reopening cover them.
        if (!fresh)
            QCOMPARE(QJsonDocument::fromJson(Column("data").toByteArray()).array(), kStoredData);
        QCOMPARE(Column("sync").toLongLong(), sync);
        QCOMPARE(Column("path").toString(), path);
        QCOMPARE(QJsonDocument::fromJson(Entry("info").toByteArray()).object(), entry);
        // object() also returns an empty object for text that is no object at all, so the type is
        // checked separately and the raw text printed on failure.
        QVERIFY2(QJsonDocument::fromJson(Entry("info").toByteArray()).isObject(),
                 Entry("info").toByteArray().constData());
        if (userFromService)
            QCOMPARE(QJsonDocument::fromJson(Entry("user").toByteArray()).object(), kServiceUser);

        // The course closes and opens again from what was stored, the service now silent.
        win.CourseClose();
        // Without this, the check after the second opening could pass on a course that had never
        // closed.
        QVERIFY(!win.CourseOpen());
        // The answer file is still in place, so the connection itself has to be dropped to keep
        // the service from answering again.
        world.Script(R"({"rules": [{"host": "service", "path": "/", "drop_after": 0}]})");
        QVERIFY(OpenAndSettle(win));
        QVERIFY(win.CourseOpen());
        if (!page.isEmpty())
            QCOMPARE(Page(win), page);
        QVERIFY(win.Main()->Error()->isVisible()); // offline, and it says so
    }

    // A course picture whose name climbs out of the data folder is neither fetched nor shown, and
    // the window does not offer it to anything else (the desktop's media controls take the
    // course picture from there).
    void climbingCoursePictureIsRefused_data() {
        QTest::addColumn<QString>("img");
        QTest::newRow("parent") << "../outside.png";
        QTest::newRow("two up") << "../../outside.png";
        // Built from the world's folder, which exists by now because initTestCase() runs before
        // the data functions.
        QTest::newRow("absolute") << world.Path() + "/outside.png";
        QTest::newRow("backslash") << "..\\outside.png";
        QTest::newRow("only dots") << "..";
    }
    void climbingCoursePictureIsRefused() {
        QFETCH(QString, img);
        const QString data = QDir(Column("path").toString()).filePath("data");
        // The folder has to exist for the names that climb out of it to resolve to a real place.
        QVERIFY(QDir().mkpath(data));
        // Where the name points: a real picture, so only the name's check keeps it out.
        const QString target = QDir::cleanPath(QDir::isAbsolutePath(img) ? img : data + "/" + img);
        // No picture is made for two names: ".." is a folder, and a backslash separates folders on
        // Windows only, being an ordinary character in a file name elsewhere.
        if (!img.contains('\\') && img != "..") {
            QImage outside(8, 8, QImage::Format_RGB32);
            outside.fill(Qt::red);
            QVERIFY(outside.save(target, "PNG"));
        }
        // Only the picture's name differs from the well-formed description, so a refusal cannot
        // come from anything else.
        QJsonObject info = kFreshInfo;
        info.insert("img", img);
        QVERIFY(WriteFile(AnswerFile(), Json({{"crs", QJsonObject{{"info", info}, {"data", kFreshData}}},
                                              {"sec", Sec(5000)},
                                              {"lcn", QJsonObject{{"data", kServiceUser}}}})));
        Win win;
        QVERIFY(OpenAndSettle(win));
        QVERIFY(win.CourseOpen());
        QCOMPARE(win.Main()->DefaultPicture(), QString());
        for (const remote::Request& r : world.sim->Requests())
            QVERIFY2(!r.path.contains("outside"), qPrintable(r.path));
        // The world is shared, so a picture left outside the data folder would still be there for
        // the next rows.
        if (QFileInfo::exists(target) && !img.contains('\\') && img != "..")
            QVERIFY(QFile::remove(target));
    }

    // Stored volume and rate steps no slider has: the window starts with the nearest it has, and
    // that is what the record holds (and the close sequence stores) from then on.
    void impossibleGainAndRateAreBroughtIn_data() {
        QTest::addColumn<QByteArray>("pgain");
        QTest::addColumn<QByteArray>("prate");
        QTest::addColumn<int>("gain");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("label");
        // Step 0 shows as 0.5x and step 35 as 4.0x, which fits steps of a tenth: 0.5 + 35 × 0.1 =
        // 4.0.
        QTest::newRow("negative") << QByteArray("-20") << QByteArray("-3") << 0 << 0 << "0.5x";
        QTest::newRow("huge") << QByteArray("100000") << QByteArray("99") << 100 << 35 << "4.0x";
        QTest::newRow("not numbers") << QByteArray("loud") << QByteArray("fast") << 0 << 0 << "0.5x";
        // A number too large for an int comes out as 0, like text that is no number, and not as
        // the slider's top of 100.
        QTest::newRow("beyond int") << QByteArray("99999999999") << QByteArray("-99999999999") << 0 << 0
                                    << "0.5x";
    }
    void impossibleGainAndRateAreBroughtIn() {
        QFETCH(QByteArray, pgain);
        QFETCH(QByteArray, prate);
        QFETCH(int, gain);
        QFETCH(int, rate);
        QFETCH(QString, label);
        // The settings record outlives this test, so its values are kept here and put back at the
        // end.
        const int keptGain = CONFS->pgain;
        const int keptRate = CONFS->prate;
        QVERIFY(Exec("REPLACE INTO configs (key, val) VALUES ('pgain', ?), ('prate', ?)", {pgain, prate}));
        // Brings the rows just written into the record. It has to come before the window is built,
        // since the sliders take their start from the record.
        CONFS->Load();
        {
            // The inner block ends the window before the settings are restored, so nothing it
            // stores while closing can overwrite them.
            Win win;
            QCOMPARE(win.Main()->Foot()->Gain()->Slider()->value(), gain);
            QCOMPARE(win.Main()->Foot()->Rate()->Slider()->value(), rate);
            // The record must be corrected too, not just the slider, or the impossible value would
            // be stored again.
            QCOMPARE(int(CONFS->pgain), gain);
            QCOMPARE(int(CONFS->prate), rate);
            QCOMPARE(win.Main()->Foot()->Rate()->Label()->text(), label);
        }
        CONFS->pgain = keptGain;
        CONFS->prate = keptRate;
        // The rows go as well, so a later Load() does not bring the test's values back.
        QVERIFY(Exec("DELETE FROM configs WHERE key IN ('pgain', 'prate')"));
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a source file, not
// in a header.
QTEST_MAIN(TestWinRefresh)
#include "tst_win_refresh.moc"
