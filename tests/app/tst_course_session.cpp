// The course session against the remote simulator and a real database: opening a course with its
// refresh, the ways an opening fails, the user record of passed exams and the exam results it
// hands to the report queue.
#include "WinWorld.h"
#include "app/CourseSession.h"
#include "app/ServiceClient.h"
#include "base/Build.h"
#include "base/Failure.h"
#include "library/License.h"
#include "support/Memory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlError>
#include <QtTest>

using namespace wintest;

class TestCourseSession : public QObject {
    Q_OBJECT

    World world;
    QList<QSqlError> dbErrors;

    std::unique_ptr<CourseSession> Session(ServiceClient& client) {
        return std::make_unique<CourseSession>(&client, [this](const QSqlError& e) {
            if (e.type() == QSqlError::NoError)
                return false;
            dbErrors << e;
            return true;
        });
    }

    static constexpr char kResultsRefused[] =
        R"({"rules": [{"host": "service", "kind": 111, "status": 503}]})";

    // Opens the course once more and waits until it is open.
    static void OpenAgain(CourseSession& course, QSignalSpy& opened) {
        const int before = opened.count();
        course.Open(Id(kLid), Id(kCid));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), before + 1, Scaled(10000));
    }

    // Result reports the service has been sent (and refused, while the script says so).
    int Results() const {
        int count = 0;
        for (const remote::Request& r : world.sim->Requests())
            count += r.kind == build::kind::ExamResult;
        return count;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(world.Ready(), qPrintable(world.problem)); }

    void cleanupTestCase() { world.sim.reset(); }

    void init() {
        QVERIFY(world.Fresh());
        QVERIFY(Exec("UPDATE courses SET last = NULL"));
        dbErrors.clear();
    }

    void opensWithTheServicesDescription() {
        ServiceClient client;
        auto course = Session(client);
        QSignalSpy opened(course.get(), &CourseSession::Opened);
        QSignalSpy offline(course.get(), &CourseSession::Offline);
        QVERIFY(course->Open(Id(kLid), Id(kCid)));
        QVERIFY(course->IsOpen());
        // One opening at a time.
        QVERIFY(!course->Open(Id(kLid), Id(kCid)));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, Scaled(10000));
        QCOMPARE(offline.count(), 0);
        const QJsonObject info = opened.first().at(0).toJsonObject();
        QCOMPARE(info.value("name").toString(), QString("Window course"));
        QCOMPARE(opened.first().at(1).toJsonArray().size(), world.Course().value("data").toArray().size());
        QCOMPARE(course->Name(), QString("Window course"));
        QVERIFY(QFileInfo(course->DataFolder()).isDir());
        QCOMPARE(course->Folder().path(), Column("path").toString());
        QVERIFY(!Column("last").isNull());
        QCOMPARE(Column("sync").toLongLong(), 4242);
        QVERIFY(dbErrors.isEmpty());
        course->Close();
        QVERIFY(!course->IsOpen());
        QVERIFY(course->Open(Id(kLid), Id(kCid)));
    }

    void aFailedOpeningEnds_data() {
        QTest::addColumn<QByteArray>("cid");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("code");
        QTest::newRow("not in the library")
            << QByteArray("ffffffffffffffffffffffff") << QByteArray("{}") << int(failure::NoCourse);
        QTest::newRow("the service refuses")
            << QByteArray(kCid) << QByteArray(R"({"rules": [{"host": "service", "status": 503}]})") << 503;
    }

    void aFailedOpeningEnds() {
        QFETCH(QByteArray, cid);
        QFETCH(QByteArray, script);
        QFETCH(int, code);
        world.Script(script);
        ServiceClient client;
        auto course = Session(client);
        QSignalSpy failed(course.get(), &CourseSession::Failed);
        QSignalSpy opened(course.get(), &CourseSession::Opened);
        course->Open(Id(kLid), Id(cid.constData()));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, Scaled(10000));
        QCOMPARE(failed.first().first().toInt(), code);
        QCOMPARE(opened.count(), 0);
        QVERIFY(!course->IsOpen());
    }

    void withoutAnAnswerItOpensFromWhatIsStored() {
        world.Script(R"({"rules": [{"host": "service", "drop_after": 0}]})");
        ServiceClient client;
        auto course = Session(client);
        QSignalSpy opened(course.get(), &CourseSession::Opened);
        QSignalSpy offline(course.get(), &CourseSession::Offline);
        course->Open(Id(kLid), Id(kCid));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, Scaled(10000));
        QCOMPARE(offline.count(), 1);
        QVERIFY(offline.first().first().toInt() != 0);
        QVERIFY(course->IsOpen());
    }

    // A refresh answer that never ends, or announces more than its ceiling, is no answer: the
    // course opens from its stored description, offline, and the process's memory stays where it
    // was (the ceiling once in Qt's buffer and its network thread's reading ahead at most).
    void anAnswerPastItsCeilingOpensWhatIsStored_data() {
        QTest::addColumn<QByteArray>("shape");
        QTest::newRow("without end") << QByteArray("'endless': true");
        // The head announces it, and then nothing comes.
        QTest::newRow("announced far beyond")
            << QByteArray("'length': 99999999999, 'endless': true, 'stall_after': 0");
    }

    void anAnswerPastItsCeilingOpensWhatIsStored() {
        QFETCH(QByteArray, shape);
        const QVariant info = Column("info");
        const QVariant data = Column("data");
        const QJsonArray stored{
            QJsonObject{{"type", "seg"}, {"_id", "bbbbbbbbbbbbbbbbbbbbbbbb"}, {"name", "Kept"}}};
        QVERIFY(Exec("UPDATE courses SET info = ?, data = ? WHERE cid = ?",
                     {QString(Json(QJsonObject{{"name", "Stored course"}})),
                      QString(QJsonDocument(stored).toJson()), Id(kCid)}));
        world.Script(
            QByteArray("{'rules': [{'host': 'service', 'kind': 11, " + shape + "}]}").replace('\'', '"'));
        ServiceClient client;
        auto course = Session(client);
        QSignalSpy opened(course.get(), &CourseSession::Opened);
        QSignalSpy offline(course.get(), &CourseSession::Offline);
        QVERIFY(memory::ResetPeak());
        const qint64 before = memory::PeakKb();
        QVERIFY(course->Open(Id(kLid), Id(kCid)));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, Scaled(20000));
        const qint64 grown = memory::PeakKb() - before;
        QCOMPARE(offline.count(), 1);
        QVERIFY(offline.first().first().toInt() != 0);
        QCOMPARE(opened.first().at(0).toJsonObject().value("name").toString(), QString("Stored course"));
        QCOMPARE(opened.first().at(1).toJsonArray(), stored);
        QCOMPARE(course->Name(), QString("Stored course"));
        QVERIFY(course->IsOpen());
        QVERIFY(dbErrors.isEmpty());
        QVERIFY(Exec("UPDATE courses SET info = ?, data = ? WHERE cid = ?", {info, data, Id(kCid)}));
        const qint64 ceiling = CourseSession::RefreshCeiling.bytes / 1024;
        qInfo("the peak grew by %lld KiB", grown);
        QVERIFY(grown < 3 * ceiling);
    }

    // A pass and its result report are written together: the report waits in the queue, the
    // entry's user record lists the exam, and the pass is kept apart until the service takes it.
    void passedExamsAndResults_data() {
        QTest::addColumn<QString>("passed");
        QTest::newRow("a pass") << "e10000000000000000000001";
        QTest::newRow("a failure") << "";
    }

    void passedExamsAndResults() {
        QFETCH(QString, passed);
        world.Script(kResultsRefused);
        ServiceClient client;
        auto course = Session(client);
        QSignalSpy opened(course.get(), &CourseSession::Opened);
        OpenAgain(*course, opened);
        course->ExamResult("result", passed);
        course->ExamResult("result", passed);
        const QJsonArray listed = passed.isEmpty() ? QJsonArray() : QJsonArray{passed};
        const QJsonObject user = QJsonDocument::fromJson(Entry("user").toByteArray()).object();
        QCOMPARE(user.value("exams").toArray(), listed);
        QCOMPARE(course->User().value("exams").toArray(), listed);
        QCOMPARE(Value("SELECT body FROM uploads").toByteArray(),
                 QByteArray("\x6f\x02") + Id(kLid) + Id(kCid) + "result");
        QCOMPARE(Value("SELECT COUNT(*) FROM metas WHERE key = 3").toInt(), passed.isEmpty() ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(Results(), 2, Scaled(10000));
        QCOMPARE(Value("SELECT COUNT(*) FROM uploads").toInt(), 2);
        QVERIFY(dbErrors.isEmpty());
    }

    // The service's copy of the user record knows a pass only once it took the pass's report; until
    // then every record the program stores keeps the pass, and after that nothing holds it back.
    void aPassNotYetAcknowledgedSurvivesRefreshesAndImports() {
        const QString exam = "eeeeeeeeeeeeeeeeeeeeeeee";
        world.Script(kResultsRefused);
        ServiceClient client;
        auto course = Session(client);
        QSignalSpy opened(course.get(), &CourseSession::Opened);
        OpenAgain(*course, opened);
        // The result names the exam and a count of answers under its pass mark: the service, once it
        // takes it, does not list the exam.
        course->ExamResult(Id(exam.toLatin1().constData()) + QByteArray(1, '\0'), exam);
        QTRY_COMPARE_WITH_TIMEOUT(Results(), 1, Scaled(10000));
        const auto exams = [] {
            return QJsonDocument::fromJson(Entry("user").toByteArray()).object().value("exams").toArray();
        };

        // The service answers the refresh with its own record, which does not know the pass.
        course->Close();
        OpenAgain(*course, opened);
        QCOMPARE(exams(), QJsonArray{exam});
        QCOMPARE(opened.last().at(2).toJsonObject().value("exams").toArray(), QJsonArray{exam});

        // Importing the license again stores the file's record, with the pass added.
        QTemporaryDir files;
        const QString license = files.filePath("entry.license");
        QVERIFY(WriteFile(
            license,
            Json(QJsonObject{{"lid", kLid},
                             {"info", QJsonObject{{"name", "Entry"}}},
                             {"user", QJsonObject{{"confs", 1}}},
                             {"courses", QJsonArray{QJsonObject{{"cid", kCid}, {"info", QJsonObject()}}}}})));
        QCOMPARE(License::Import(license), QString());
        QCOMPARE(exams(), QJsonArray{exam});
        QCOMPARE(QJsonDocument::fromJson(Entry("user").toByteArray()).object().value("confs").toInt(), 1);

        // The service takes the report: the pass is no longer kept apart, and the next refresh's
        // record is the service's own.
        world.Script("{}");
        client.SendStored();
        QTRY_COMPARE_WITH_TIMEOUT(Value("SELECT COUNT(*) FROM uploads").toInt(), 0, Scaled(10000));
        QCOMPARE(Value("SELECT COUNT(*) FROM metas WHERE key = 3").toInt(), 0);
        course->Close();
        OpenAgain(*course, opened);
        QCOMPARE(exams(), QJsonArray());
        QVERIFY(dbErrors.isEmpty());
    }
};

QTEST_MAIN(TestCourseSession)
#include "tst_course_session.moc"
