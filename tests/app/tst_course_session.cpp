// The course session against the remote simulator and a real database: opening a course with its
// refresh, the ways an opening fails, the user record of passed exams and the exam results it
// hands to the report queue.
#include "WinWorld.h"
#include "app/CourseSession.h"
#include "app/ServiceClient.h"
#include "base/Failure.h"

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

private Q_SLOTS:
    void initTestCase() {
        const QString error = world.Setup();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { world.sim.reset(); }

    void init() {
        world.Script("{}");
        world.sim->ClearRequests();
        QVERIFY(Exec("DELETE FROM uploads"));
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

    void passedExamsAndResults() {
        ServiceClient client;
        auto course = Session(client);
        QSignalSpy opened(course.get(), &CourseSession::Opened);
        course->Open(Id(kLid), Id(kCid));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, Scaled(10000));
        course->ExamPassed("e10000000000000000000001");
        course->ExamPassed("e10000000000000000000001");
        const QJsonObject user = QJsonDocument::fromJson(Entry("user").toByteArray()).object();
        QCOMPARE(user.value("exams").toArray(), QJsonArray{"e10000000000000000000001"});
        QCOMPARE(course->User().value("exams").toArray(), QJsonArray{"e10000000000000000000001"});
        course->ExamResult("result");
        QCOMPARE(Value("SELECT body FROM uploads").toByteArray(),
                 QByteArray("\x6f\x02") + Id(kLid) + Id(kCid) + "result");
    }
};

QTEST_MAIN(TestCourseSession)
#include "tst_course_session.moc"
