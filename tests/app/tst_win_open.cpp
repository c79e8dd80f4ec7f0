// Opening a course in the main window: the refresh against the simulated service, what the
// database keeps of each answer, what the window shows, and the watch reports that outlive it.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/ServiceClient.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "library/License.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/WContent.h"
#include "library/WSegment.h"
#include "library/WSide.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/WFoot.h"
#include "ui/WMain.h"
#include "widgets/WSlider.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QNetworkReply>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTextFragment>
#include <QtTest>

#include <algorithm>

using namespace wintest;

namespace {

const char kOther[] = "c1c1c1c1c1c1c1c1c1c1c1c1"; // a second course of the same entry
// The stored and the newer description both carry the exam under this identifier, so a pass listed
// in a user document counts for either of them.
const char kExam[] = "eeeeeeeeeeeeeeeeeeeeeeee";

// Text that is not JSON, or not an object, comes back as an empty object, so a damaged column
// fails the comparison instead of stopping the test. Comparing parsed objects also leaves key
// order and spacing out of the check.
QJsonObject ObjectOf(const QVariant& text) {
    return QJsonDocument::fromJson(text.toByteArray()).object();
}

QJsonArray ArrayOf(const QVariant& text) {
    return QJsonDocument::fromJson(text.toByteArray()).array();
}

QByteArray Compact(const QJsonArray& a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// "sec": the revision, big-endian, then the course identifier; cut to `bytes`.
QString Sec(qint64 revision, int bytes = 20) {
    // Eight bytes of revision and twelve of course identifier make the full 20, sent as Base64.
    // Cutting to 7 leaves even the revision incomplete, which is how a damaged "sec" is made
    // below.
    return QString::fromLatin1((ServiceClient::Number<qint64>(revision) + Id(kCid)).left(bytes).toBase64());
}

// Picks from the simulator's log by message kind: 11 is the course refresh, 110 the watch report.
// The result is a copy of the log at this moment, so a test that waits for a request has to call
// it again on each try.
QList<remote::Request> Sent(const remote::Simulator& sim, int kind) {
    QList<remote::Request> out;
    for (const remote::Request& r : sim.Requests())
        if (r.kind == kind)
            out.append(r);
    return out;
}

// The revision the window says it holds is the last eight bytes of the refresh. QDataStream reads
// big-endian unless told otherwise, which is the order these bytes are in.
qint64 SyncOf(const remote::Request& refresh) {
    qint64 value = -1;
    QDataStream in(refresh.body.right(8));
    in >> value;
    return value;
}

// The opened course as one line: its name, then the numbered entries in lower case, parted by " |
// ". A "+" after an exam shows that the user document lists it as passed, as in "3 stored quiz+".
QString Page(const Win& win) {
    return CoursePage(win, true);
}

// Identifiers are written as 24 hex digits in the tests and held as 12 raw bytes in the window, so
// the argument goes through Id before the comparison. Null when the list has no such course;
// callers check that before they click.
WCourse* ListEntry(const Win& win, const char* cid) {
    for (WCourse* entry : win.Side()->courses->content->findChildren<WCourse*>())
        if (entry->cid == Id(cid))
            return entry;
    return nullptr;
}

// The course at the top of the list.
QByteArray FirstListed(const Win& win) {
    // An empty list gives an empty identifier, which matches no course, so the comparison in the
    // test fails without touching a missing front element.
    const std::vector<WCourse*> entries = win.Side()->courses->Entries();
    return entries.empty() ? QByteArray() : entries.front()->cid;
}

// The description the library holds before the refresh: a text, a text shown only to users whose
// document sets bit 0 of "confs", and an exam.
const QJsonObject kStoredInfo{{"name", "Stored course"}, {"desc", "<p>kept</p>"}, {"img", "cover.jpg"}};
// The second text has "stat" 0 and appears in the tree only through bit 0 of "confs". The expected
// lines include "2 secret text", so they also prove that the user document was applied.
const QJsonArray kStoredData{
    QJsonObject{{"type", "txt"}, {"_id", "d1d1d1d1d1d1d1d1d1d1d1d1"}, {"name", "Stored text"}, {"stat", 1}},
    QJsonObject{{"type", "txt"}, {"_id", "d2d2d2d2d2d2d2d2d2d2d2d2"}, {"name", "Secret text"}, {"stat", 0}},
    QJsonObject{
        {"type", "exm"}, {"_id", kExam}, {"name", "Stored quiz"}, {"stat", 1}, {"exam", QJsonObject()}}};
// Neither 0, which a course never refreshed sends, nor the 5000 of the newer answers. A 77 in a
// request or in the column can therefore only be the stored revision.
const qint64 kStoredSync = 77;
// The two stored documents differ only in the pass. This one opens the hidden text and has no exam
// passed, so a "+" in the tree must have come from the service's document.
const QJsonObject kStoredUser{{"confs", 1}, {"exams", QJsonArray()}};
const QJsonObject kStoredPass{{"confs", 1}, {"exams", QJsonArray{kExam}}};
const QJsonObject kStoredEntry{{"name", "Entry"}};

// What a newer description from the service looks like.
// Not all of it ASCII: the description goes through JSON text, SQLite and back.
const QJsonObject kFreshInfo{{"name", "Fresh course \u062F\u0648\u0631\u0647"}, {"img", "cover.jpg"}};
// The segment takes no number of its own in the expected line: the text after it is number 1 and
// the exam number 2.
const QJsonArray kFreshData{
    QJsonObject{{"type", "seg"}, {"_id", "f0f0f0f0f0f0f0f0f0f0f0f0"}, {"name", "Part"}, {"stat", 1}},
    QJsonObject{
        {"type", "txt"}, {"_id", "f1f1f1f1f1f1f1f1f1f1f1f1"}, {"name", "Fresh Text \u2713"}, {"stat", 1}},
    QJsonObject{
        {"type", "exm"}, {"_id", kExam}, {"name", "Fresh quiz"}, {"stat", 1}, {"exam", QJsonObject()}}};
// Equal in content to the stored document with the pass. Rows that start from the document without
// it show whether the service's copy was taken.
const QJsonObject kServiceUser{{"confs", 1}, {"exams", QJsonArray{kExam}}};

} // namespace

// The tests share one library, one database and one simulated service, and each builds its own
// window on them. Before every test and every data row, init puts back the first course, its
// folder, the script, the proxy and the request log. What a test changes in the second course's
// row it has to restore itself or be sure that no later test minds.
class TestWinOpen : public QObject {
    Q_OBJECT

private:
    // Owns the simulator and the folders behind it, and outlives the windows, which are locals of
    // the tests.
    World world;
    QString folder; // the course folder the import chose
    // The proxy address in force once the world is ready. One test points the variable at a dead
    // port, and init sets it back from here.
    QByteArray proxy;
    // Tests overwrite the service's course with variants of their own; init writes this copy back.
    QJsonObject served; // the course the service holds at the start

    // Lies beside the course's own file in the service's folder. What a test writes here is the
    // refresh's whole answer, byte for byte, so it can be something other than JSON. While it
    // exists it stands in for the normal answer, which is why init removes it.
    QString AnswerFile() const { return world.Root() + "/" + kLid + "/" + kCid + ".answer"; }

    // Puts the stored description, revision and user document in place of whatever an earlier
    // opening left.
    bool StoreDescription(const QJsonObject& user = kStoredUser) {
        // "last" is set to 1 as a mark: an opening that succeeds writes the current time over it,
        // and one that fails leaves the 1. The second update runs only if the first succeeded, and
        // the result is false if either failed.
        return Exec("UPDATE courses SET info = ?, data = ?, sync = ?, last = 1 WHERE cid = ?",
                    {Json(kStoredInfo), Compact(kStoredData), kStoredSync, Id(kCid)}) &&
               Exec("UPDATE licenses SET user = ?, info = ? WHERE lid = ?",
                    {Json(user), Json(kStoredEntry), Id(kLid)});
    }

    // A window whose start-up calls have gone out, so that rules set now shape only what follows.
    void StartupSent() {
        // The request log was emptied in init, so a "/player/" request found here is from the
        // window of this test and not from an earlier one.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(world.sim->Requests().begin(), world.sim->Requests().end(),
                                             [](const remote::Request& r) { return r.path == "/player/"; }),
                                 Scaled(5000));
    }

private Q_SLOTS:
    void initTestCase() {
        // Has to come first: the lines below read the environment and the folders the world has
        // set up.
        QVERIFY2(world.Ready(), qPrintable(world.problem));
        proxy = qgetenv("https_proxy");
        // The entry gains a second course, served like the first.
        const QJsonObject other{{"name", "Other course"}, {"desc", "<p>o</p>"}};
        // The imported file names both courses under the same entry, the first one again with its
        // own description, so that the entry ends up holding the two.
        const QString license = world.Path() + "/two.license";
        QVERIFY(WriteFile(
            license,
            Json(QJsonObject{{"lid", kLid},
                             {"info", kStoredEntry},
                             {"user", QJsonObject()},
                             {"courses", QJsonArray{QJsonObject{{"cid", kCid}, {"info", world.Course()}},
                                                    QJsonObject{{"cid", kOther}, {"info", other}}}}})));
        // Import answers with an error text; an empty one means that it worked.
        QCOMPARE(License::Import(license), QString());
        // The service finds a course by entry folder and course identifier. This one has revision
        // 9 and no data, so it can be opened but shows no entries.
        QVERIFY(WriteFile(world.Root() + "/" + kLid + "/" + kOther + ".json",
                          Json(QJsonObject{{"revision", 9}, {"info", other}, {"data", QJsonArray()}})));
        // Read only after the import, which may have settled the folder. Init writes it back to
        // the row because one test moves the course elsewhere.
        folder = Column("path").toString();
        QVERIFY(!folder.isEmpty());
        served = world.Course();
    }

    // Qt Test runs this before each data row too, so the rows of one table do not see each other's
    // leavings.
    void init() {
        QFile::remove(AnswerFile());
        qputenv("https_proxy", proxy);
        // A script without rules ends any throttling, stalling or error status that the previous
        // test asked for.
        world.Script("{}");
        world.sim->ClearRequests();
        // A report left here would go out when the next window starts and be counted among that
        // test's requests. The row in which the service fails does leave one behind.
        QVERIFY(Exec("DELETE FROM uploads"));
        // Every test starts from a course never refreshed, so the first opening fetches it whole.
        QVERIFY(world.WriteCourse(served));
        // Revision 0 tells the service that the library holds nothing, and the path undoes the
        // test that moves the folder.
        QVERIFY(Exec("UPDATE courses SET path = ?, sync = 0 WHERE cid = ?", {folder, Id(kCid)}));
    }

    void cleanupTestCase() { world.sim.reset(); }

    void secondCourseWhileOpeningDoesNothing() {
        // Marks on the second course. If they still read 5 and 0 at the end, neither the click nor
        // the direct call opened or refreshed it.
        QVERIFY(Exec("UPDATE courses SET sync = 0, last = 5 WHERE cid = ?", {Id(kOther)}));
        Win win;
        StartupSent();
        // The answer trickles in, so the first opening is still running while the user clicks.
        world.Script(R"({"rules": [{"host": "service", "path": "/", "throttle": 300, "count": 1}]})");
        // Looked up before the opening starts, so that the click below goes to the entry the user
        // would have had under the mouse.
        WCourse* other = ListEntry(win, kOther);
        QVERIFY(other);
        win.Course(Id(kLid), Id(kCid));
        QVERIFY(win.CourseOpen());
        QVERIFY(!win.Side()->isEnabled());
        QVERIFY(!other->isEnabled());
        // A disabled widget gets no mouse input, so this proves only that the list is blocked. The
        // direct call after it goes round the list and shows that the window itself refuses a
        // second course while one is opening.
        QTest::mouseClick(other, Qt::LeftButton, Qt::NoModifier, other->rect().center());
        win.Course(Id(kLid), Id(kOther));
        QCOMPARE(win.Cid(), Id(kCid));
        QVERIFY(!win.Side()->course->isVisible()); // still opening

        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(20000));
        // Time for a second refresh to turn up, had one been started; the count of 1 below means
        // little without it.
        QTest::qWait(200);
        const QList<remote::Request> refreshes = Sent(*world.sim, 11);
        QCOMPARE(refreshes.size(), 1);
        // The body starts with 2 bytes of head and the 12 of the entry's identifier, so the course
        // identifier begins at byte 14.
        QCOMPARE(refreshes.first().body.mid(14, 12), Id(kCid));
        QCOMPARE(Page(win).section(" | ", 0, 0), QString("Window course"));
        QCOMPARE(win.Cid(), Id(kCid));
        QCOMPARE(Column("last", kOther).toLongLong(), 5LL);
        QCOMPARE(Column("sync", kOther).toLongLong(), 0LL);
    }

    // Markup from outside that nests tables deep, stored in the library or arriving with a
    // refresh, shows as its text: the window comes up and the course opens, where laying such
    // markup out would spin for ever.
    void deeplyNestedDescriptionsLetTheWindowWork() {
        // 24 tables, one inside the other, around two words of text. The test then looks for those
        // words and for the absence of any "<table".
        const QString nested = QString("<table><tr><td>").repeated(24) + "deep words" +
                               QString("</td></tr></table>").repeated(24);
        // Init resets only the first course, so the second one's description is put back here. The
        // guard runs on every way out, a failed check included.
        const auto restore = qScopeGuard([] {
            Exec("UPDATE courses SET info = ? WHERE cid = ?",
                 {Json(QJsonObject{{"name", "Other course"}, {"desc", "<p>o</p>"}}), Id(kOther)});
        });
        QVERIFY(Exec("UPDATE courses SET info = ? WHERE cid = ?",
                     {Json(QJsonObject{{"name", "Other course"}, {"desc", nested}}), Id(kOther)}));
        QJsonObject deep = served;
        // Values taken from a QJsonObject are copies. The changed "info", and "data" below, take
        // effect only when they are assigned back.
        QJsonObject info = deep.value("info").toObject();
        info["desc"] = nested;
        deep["info"] = info;
        QJsonArray data = deep.value("data").toArray();
        // Both ways in are covered: the stored text reaches the course list through the database,
        // and this segment reaches the tree through the refresh.
        data.prepend(QJsonObject{{"type", "seg"}, {"name", "Nested"}, {"desc", nested}, {"stat", 1}});
        deep["data"] = data;
        QVERIFY(world.WriteCourse(deep));

        Win win;
        WCourse* other = ListEntry(win, kOther);
        QVERIFY(other);
        QTRY_VERIFY_WITH_TIMEOUT(other->isVisible(), Scaled(20000));
        auto* desc = other->findChild<QLabel*>("desc");
        QVERIFY(desc);
        QVERIFY2(desc->text().contains("deep words") && !desc->text().contains("<table"),
                 qPrintable(desc->text().left(300)));
        win.Course(Id(kLid), Id(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(20000));
        // The segment's description, as the course list's, shows the text and no table.
        WSegment* segment = nullptr;
        // The segment was given no identifier, so it is found by its name.
        for (WSegment* s : win.Side()->course->findChildren<WSegment*>())
            if (s->name == "Nested")
                segment = s;
        QVERIFY(segment);
        segment->Build(); // as unfolding it does
        QVERIFY(segment->descLabel);
        const QString shown = segment->descLabel->text();
        QVERIFY2(shown.contains("deep words") && !shown.contains("<table"), qPrintable(shown.left(300)));
    }

    void windowGoesWhileTheRefreshHangs() {
        QVERIFY(StoreDescription());
        {
            // The inner block destroys the window while its request is still open, which closing
            // alone would not do.
            Win win;
            StartupSent();
            world.Script(R"({"rules": [{"host": "service", "path": "/", "stall_after": 10, "count": 1}]})");
            win.Course(Id(kLid), Id(kCid));
            // The window may go only once the service has the request; closing sooner would test
            // an opening that never got as far as the network.
            QTRY_COMPARE_WITH_TIMEOUT(Sent(*world.sim, 11).size(), 1, Scaled(5000));
            QTest::qWait(200);
            win.close();
        }
        // Lets the event loop run after the window is gone, so that a late reply which still
        // reached for it would show here.
        QTest::qWait(200);
        // An opening that never finished is not recorded: the mark is still 1 and the user
        // document is as stored.
        QCOMPARE(Column("last").toLongLong(), 1LL);
        QCOMPARE(Entry("user").toByteArray(), Json(kStoredUser));
    }

    // The rows show two separate decisions. The description and its revision are replaced
    // together, and only if "info" is an object, "data" an array and "sec" complete. The user
    // document and the entry's info are judged on their own, so a spoilt description does not hold
    // back a good user document.
    void answerDecidesWhatIsKept_data() {
        QTest::addColumn<QJsonObject>("storedUser");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("fresh"); // the answer's description replaces the stored one
        QTest::addColumn<qint64>("sync");
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("tree");

        // With the exam passed, by the service's document or by the stored one.
        const QString stored = "Stored course | 1 stored text | 2 secret text | 3 stored quiz+";
        // The same tree without a pass, for the one row where neither document has it.
        const QString storedKept = "Stored course | 1 stored text | 2 secret text | 3 stored quiz";
        const QJsonObject crs{{"info", kFreshInfo}, {"data", kFreshData}};
        const QJsonObject lcn{{"data", kServiceUser}};
        const QJsonObject renamed{{"name", "Entry renamed"}};
        QTest::newRow("newer description")
            << kStoredUser
            << Json({{"crs", crs},
                     {"sec", Sec(5000)},
                     {"lcn", QJsonObject{{"data", kServiceUser}, {"info", renamed}}}})
            << true << qint64(5000) << kServiceUser << renamed
            << QString::fromUtf8(
                   "Fresh course \u062F\u0648\u0631\u0647 | 1 fresh text \u2713 | 2 fresh quiz+");
        // The tree is the stored one, yet the exam gains its "+": the pass came with the user
        // document although no description did.
        QTest::newRow("no description") << kStoredUser << Json({{"sec", Sec(kStoredSync)}, {"lcn", lcn}})
                                        << false << kStoredSync << kServiceUser << kStoredEntry << stored;
        // Without a user document in the answer the stored one stays: the service's silence takes
        // no pass back, and the gates stay open.
        QTest::newRow("no entry section") << kStoredUser << Json({{"sec", Sec(kStoredSync)}}) << false
                                          << kStoredSync << kStoredUser << kStoredEntry << storedKept;
        // The same answer as in the row above, but the pass was already stored and has to survive,
        // so the "+" is expected here.
        QTest::newRow("no entry section, a stored pass")
            << kStoredPass << Json({{"sec", Sec(kStoredSync)}}) << false << kStoredSync << kStoredPass
            << kStoredEntry << stored;
        // The two halves of the entry section part ways: a text in place of the user document is
        // ignored, while the new name beside it is taken.
        QTest::newRow("user document not an object")
            << kStoredPass
            << Json({{"sec", Sec(kStoredSync)}, {"lcn", QJsonObject{{"data", "reset"}, {"info", renamed}}}})
            << false << kStoredSync << kStoredPass << renamed << stored;
        // The data array is good and "sec" says 5000, but none of it is used. Storing 5000 with
        // the old description would make the next refresh claim a revision the library does not
        // have.
        QTest::newRow("info not an object")
            << kStoredUser
            << Json({{"crs", QJsonObject{{"info", "Fresh course"}, {"data", kFreshData}}},
                     {"sec", Sec(5000)},
                     {"lcn", lcn}})
            << false << kStoredSync << kServiceUser << kStoredEntry << stored;
        QTest::newRow("no data array")
            << kStoredUser
            << Json({{"crs", QJsonObject{{"info", kFreshInfo}}}, {"sec", Sec(5000)}, {"lcn", lcn}}) << false
            << kStoredSync << kServiceUser << kStoredEntry << stored;
        // One byte short of the eight that the revision needs.
        QTest::newRow("sec of seven bytes")
            << kStoredUser << Json({{"crs", crs}, {"sec", Sec(5000, 7)}, {"lcn", lcn}}) << false
            << kStoredSync << kServiceUser << kStoredEntry << stored;
        // A description without its revision is dropped, since there would be no number to ask
        // with next time.
        QTest::newRow("no sec") << kStoredUser << Json({{"crs", crs}, {"lcn", lcn}}) << false << kStoredSync
                                << kServiceUser << kStoredEntry << stored;
        // Nothing can be read from such an answer, so everything stored stays, the pass included,
        // and the course still opens.
        QTest::newRow("not JSON") << kStoredPass << QByteArray("<html>busy</html>") << false << kStoredSync
                                  << kStoredPass << kStoredEntry << stored;
    }
    void answerDecidesWhatIsKept() {
        QFETCH(QJsonObject, storedUser);
        QFETCH(QByteArray, answer);
        QFETCH(bool, fresh);
        QFETCH(qint64, sync);
        QFETCH(QJsonObject, user);
        QFETCH(QJsonObject, entry);
        QFETCH(QString, tree);
        QVERIFY(StoreDescription(storedUser));
        QVERIFY(WriteFile(AnswerFile(), answer));
        // Read before the window opens, to show below that a refresh rewrites the description but
        // leaves the folder alone.
        const QString path = Column("path").toString();
        // Taken before the opening, so that a "last" at or above it can only have been written by
        // this opening and is not the mark 1.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();

        Win win;
        QVERIFY(OpenAndSettle(win));
        const QList<remote::Request> refreshes = Sent(*world.sim, 11);
        QCOMPARE(refreshes.size(), 1);
        // The request carries the 77 that the database held before the answer came, whatever the
        // row's answer then makes of it.
        QCOMPARE(SyncOf(refreshes.first()), kStoredSync);
        QVERIFY(!win.Main()->Error()->isVisible());
        QVERIFY(win.CourseOpen());
        QVERIFY(win.Side()->isEnabled());
        QCOMPARE(win.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!win.Side()->courses->isVisible());
        QCOMPARE(Page(win), tree);

        QCOMPARE(ObjectOf(Column("info")), fresh ? kFreshInfo : kStoredInfo);
        QCOMPARE(ArrayOf(Column("data")), fresh ? kFreshData : kStoredData);
        QCOMPARE(Column("sync").toLongLong(), sync);
        QCOMPARE(Column("path").toString(), path);
        QVERIFY(Column("last").toLongLong() >= before);
        // The service's copy of the user document replaces ours whole, an empty one included; only
        // an answer without one keeps ours.
        QCOMPARE(Entry("user").toByteArray(), Json(user));
        QCOMPARE(ObjectOf(Entry("info")), entry);
    }

    // Both rows end without any answer from the service, and the window is expected to treat them
    // alike.
    void unreachableServiceOpensStoredDescription_data() {
        QTest::addColumn<bool>("refused"); // the proxy refuses, else the service hangs up
        QTest::newRow("proxy refuses") << true;
        QTest::newRow("connection dropped") << false;
    }
    void unreachableServiceOpensStoredDescription() {
        QFETCH(bool, refused);
        QVERIFY(StoreDescription());
        Win win;
        StartupSent();
        // 0 is Qt's value for no error, so the check below that it is not 0 also proves that the
        // reply really failed.
        int failure = 0; // the refresh reply's network error
        // The refresh is sent by POST. Other replies are passed over, so a failed picture fetch
        // cannot replace the number that the message is compared with.
        connect(&win.Net(), &QNetworkAccessManager::finished, this, [&failure](QNetworkReply* reply) {
            if (reply->operation() == QNetworkAccessManager::PostOperation)
                failure = reply->error();
        });
        if (refused)
            qputenv("https_proxy", "http://127.0.0.1:1"); // nothing listens there
        else
            world.Script(R"({"rules": [{"host": "service", "path": "/", "drop_after": 0}]})");
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(OpenAndSettle(win));

        QVERIFY(failure != 0);
        MError* error = win.Main()->Error();
        QVERIFY(error->isVisible());
        // Compared letter for letter, with the number between two left-to-right marks (U+200E). A
        // change to the window's wording has to be made here as well.
        QCOMPARE(error->Message()->text(),
                 QString("Network Error\u200E%1\u200E while updating. Altough you can use it offline but the "
                         "data might be outdated.")
                     .arg(failure));
        QVERIFY(error->RetryCourse()->isVisible());
        QVERIFY(win.CourseOpen());
        QVERIFY(win.Side()->isEnabled());
        QCOMPARE(Page(win), QString("Stored course | 1 stored text | 2 secret text | 3 stored quiz"));
        // Opening from the library counts as an opening, unlike the answers with an error status
        // further down. The revision stays at 77, so the next refresh asks from the same place.
        QVERIFY(Column("last").toLongLong() >= before);
        QCOMPARE(Column("sync").toLongLong(), kStoredSync);
        QCOMPARE(ObjectOf(Column("info")), kStoredInfo);
        QCOMPARE(Entry("user").toByteArray(), Json(kStoredUser));
    }

    // The refresh failed, the stored description is shown; the error view's course retry opens the
    // course again and the refresh gets through this time.
    void courseRetryRefreshesTheOpenCourse() {
        QVERIFY(StoreDescription());
        Win win;
        StartupSent();
        // With a count of 1 the rule is spent on the first refresh, and the retry meets a normal
        // service.
        world.Script(R"({"rules": [{"host": "service", "path": "/", "drop_after": 0, "count": 1}]})");
        QVERIFY(OpenAndSettle(win));
        MError* error = win.Main()->Error();
        QVERIFY(error->isVisible());
        QVERIFY(error->RetryCourse()->isVisible());
        QCOMPARE(Page(win), QString("Stored course | 1 stored text | 2 secret text | 3 stored quiz"));
        QCOMPARE(Sent(*world.sim, 11).size(), 1);

        QTest::mouseClick(error->RetryCourse(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Sent(*world.sim, 11).size(), 2, Scaled(5000));
        // JSON numbers are read as doubles, hence the detour before the comparison with the
        // integer column.
        QTRY_COMPARE_WITH_TIMEOUT(Column("sync").toLongLong(), qint64(served.value("revision").toDouble()),
                                  Scaled(5000));
        // The stored revision changes before the loading ends, so the checks on the window wait
        // for this too.
        QTRY_VERIFY_WITH_TIMEOUT(!win.Main()->Load()->Shown(), Scaled(5000));
        QVERIFY(!error->isVisible());
        QVERIFY(win.CourseOpen());
        QVERIFY(win.Side()->isEnabled());
        // Asked with the stored revision, answered with the service's description, which is shown.
        QCOMPARE(SyncOf(Sent(*world.sim, 11).at(1)), kStoredSync);
        QVERIFY2(Page(win).startsWith(served.value("info").toObject().value("name").toString() + " | "),
                 qPrintable(Page(win)));
        QCOMPARE(ObjectOf(Column("info")), served.value("info").toObject());
    }

    // Here the service did answer, with a status that is no success. The stored description is
    // then not opened, and a redirect is treated as an error like the others.
    void errorStatusLeavesTheListReachable_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << 404;
        QTest::newRow("unavailable") << 503;
        QTest::newRow("redirect") << 302;
    }
    void errorStatusLeavesTheListReachable() {
        QFETCH(int, status);
        QVERIFY(StoreDescription());
        Win win;
        StartupSent();
        world.Script(QString(R"({"rules": [{"host": "service", "path": "/", "status": %1, "count": 1}]})")
                         .arg(status)
                         .toUtf8());
        win.Course(Id(kLid), Id(kCid));
        MError* error = win.Main()->Error();
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), Scaled(5000));
        // For the first row this reads "Unknown error 404-0 occured.", with left-to-right marks
        // around both numbers.
        QCOMPARE(error->Message()->text(),
                 QString("Unknown error \u200E%1\u200E-\u200E0\u200E occured.").arg(status));
        QVERIFY(!win.CourseOpen());
        QVERIFY(!win.Main()->Load()->Shown());
        QCOMPARE(win.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(win.Side()->isEnabled());
        QVERIFY(win.Side()->courses->isVisible());
        QVERIFY(!win.Side()->course->isVisible());
        // The mark is untouched, so the refused opening did not move the course up in the list.
        QCOMPARE(Column("last").toLongLong(), 1LL);
        QCOMPARE(Entry("user").toByteArray(), Json(kStoredUser));
        QCOMPARE(Sent(*world.sim, 11).size(), 1);

        // The list answers clicks again; the next try gets through.
        WCourse* entry = ListEntry(win, kCid);
        QVERIFY(entry);
        // The rule's count was 1 and is used up, so this click gets the normal answer. It also
        // shows that the list was enabled again.
        QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        QCOMPARE(Sent(*world.sim, 11).size(), 2);
        QVERIFY(win.CourseOpen());
    }

    void reopeningSendsTheRevisionOfTheLastAnswer() {
        QJsonObject course = world.Course();
        // Too large for 32 bits, so a revision cut short on its way through the answer, the
        // database or the next request would show. It is still small enough for a JSON double to
        // hold exactly.
        course["revision"] = 987654321012LL;
        QVERIFY(world.WriteCourse(course));
        // The other course was opened more lately, so it leads the list until this one opens.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A minute ago against the 1 of the first course: the list puts the latest opening on top,
        // so the second course leads.
        QVERIFY(Exec("UPDATE courses SET last = ? WHERE cid = ?", {now - 60000, Id(kOther)}));
        QVERIFY(Exec("UPDATE courses SET last = 1 WHERE cid = ?", {Id(kCid)}));
        Win win;
        QCOMPARE(FirstListed(win), Id(kOther));
        QVERIFY(OpenAndSettle(win));
        QCOMPARE(Column("sync").toLongLong(), 987654321012LL);
        win.CourseClose();
        QVERIFY(!win.CourseOpen());
        QVERIFY(win.Side()->courses->isVisible());
        // Opening wrote a newer "last" than the other's minute-old one, and the list shows the new
        // order as soon as the course is closed.
        QCOMPARE(FirstListed(win), Id(kCid));
        // Back on the list, a click opens the course again.
        WCourse* entry = ListEntry(win, kCid);
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!win.Main()->Load()->Shown(), Scaled(5000));

        // The first request carries the 0 from init, the second the revision that the first answer
        // brought.
        const QList<remote::Request> refreshes = Sent(*world.sim, 11);
        QCOMPARE(refreshes.size(), 2);
        QCOMPARE(SyncOf(refreshes[0]), 0LL);
        QCOMPARE(SyncOf(refreshes[1]), 987654321012LL);
        // A head of 2 bytes, the entry's and the course's identifiers of 12 each, and the revision
        // of 8: 34 in all.
        QCOMPARE(refreshes[1].body.size(), 2 + 12 + 12 + 8);
        // Up to date: the service sends no description and ours stays.
        QCOMPARE(ArrayOf(Column("data")), course.value("data").toArray());
        QCOMPARE(Column("sync").toLongLong(), 987654321012LL);
        QCOMPARE(Page(win), QString("Window course | 1 clip | 2 quiz | 3 gated"));
    }

    void missingCourseFolderIsCreated() {
        // Three levels that do not exist yet, so the window has to create the parents as well.
        // Init points the row back at the real folder afterwards.
        const QString moved = world.Path() + "/moved/away/Window course";
        QVERIFY(!QFileInfo::exists(world.Path() + "/moved"));
        QVERIFY(Exec("UPDATE courses SET path = ? WHERE cid = ?", {moved, Id(kCid)}));
        Win win;
        QVERIFY(OpenAndSettle(win));
        QVERIFY(QFileInfo(moved + "/data").isDir());
        // The course picture went into the new folder.
        QVERIFY(QFileInfo(moved + "/data/cover.jpg").size() > 0);
        QVERIFY(win.Picture()->isVisible());
        WMedia* clip = win.Side()->course->content->findChild<WMedia*>();
        QVERIFY(clip);
        // Media files lie in the course folder itself and the pictures in "data" below it, both
        // following the path in the row.
        QCOMPARE(QFileInfo(clip->File(0)).path(), moved);
    }

    void textPicturesShowBeforeTheCoursePicture() {
        // An earlier test may have fetched it. With the file in place there would be no fetch to
        // hang, and the loading check below would fail.
        QFile::remove(folder + "/data/cover.jpg");
        // The width of 40 is what the text view is expected to have noted for the picture at the
        // end of the test.
        QImage step(40, 30, QImage::Format_RGB32);
        step.fill(Qt::green);
        QVERIFY(QDir().mkpath(folder + "/data"));
        QVERIFY(step.save(folder + "/data/step.png"));
        QJsonObject course = served;
        QJsonArray data = course.value("data").toArray();
        // Before the exam, which gates what follows it.
        data.insert(2, QJsonObject{{"type", "txt"},
                                   {"_id", "dddddddddddddddddddddddd"},
                                   {"name", "Steps"},
                                   {"stat", 1},
                                   {"text", "<p>See <img src='/img/step.png'></p>"}});
        course["data"] = data;
        QVERIFY(world.WriteCourse(course));
        Win win;
        StartupSent();
        // Another course first, so a folder left from it would show.
        win.Course(Id(kLid), Id(kOther));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!win.Main()->Load()->Shown(), Scaled(5000));
        win.CourseClose();
        QTRY_VERIFY_WITH_TIMEOUT(!win.CourseOpen(), Scaled(5000));

        // Stalls the pictures only. The description still arrives, so the tree appears while the
        // course picture never finishes.
        world.Script(R"({"rules": [{"host": "service", "path": "/img/", "stall_after": 0}]})");
        win.Course(Id(kLid), Id(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        QVERIFY(win.Main()->Load()->Shown()); // the course picture is still on its way
        // Canonical paths, so that two spellings of the same folder count as equal. The folder was
        // created above; for a missing one the result would be empty.
        QCOMPARE(QFileInfo(win.Text()->Dir()).canonicalFilePath(),
                 QFileInfo(folder + "/data").canonicalFilePath());
        WText* text = win.Side()->course->content->findChild<WText*>();
        QVERIFY(text);
        win.Start(text);
        QTRY_VERIFY_WITH_TIMEOUT(win.Text()->isVisible(), Scaled(5000));
        const QList<QTextFragment>& pictures = win.Text()->Fragments();
        QCOMPARE(pictures.size(), 1);
        // The view keeps the picture's width in the fragment's user property. 40 means that the
        // file was found and read in the course's folder while the course picture was still
        // missing.
        QCOMPARE(pictures.first().charFormat().property(QTextFormat::UserProperty).toInt(), 40);
    }

    // The two ways a fetch can end. The loading indicator has to go in both; only the first leaves
    // a picture.
    void loadingLastsUntilThePictureFetchEnds_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("arrives slowly")
            << QByteArray(R"({"host": "service", "path": "/img/", "throttle": 400})") << true;
        QTest::newRow("fails late")
            << QByteArray(R"({"host": "service", "path": "/img/", "throttle": 400, "drop_after": 300})")
            << false;
    }
    void loadingLastsUntilThePictureFetchEnds() {
        QFETCH(QByteArray, rule);
        QFETCH(bool, arrives);
        const QString picture = folder + "/data/cover.jpg";
        QFile::remove(picture);
        // The picture has to be larger than the 300 at which the second row breaks off, or the
        // transfer would be complete before the break.
        QVERIFY(QFileInfo(world.Root() + "/img/cover.jpg").size() > 600);
        Win win;
        StartupSent();
        world.Script(R"({"rules": [)" + rule + "]}");
        win.Course(Id(kLid), Id(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        // The tree is there and the picture is on its way: the indicator stays.
        QVERIFY(win.Main()->Load()->Shown());
        QVERIFY(win.Main()->Load()->isVisible());
        QVERIFY(!win.Picture()->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(!win.Main()->Load()->Shown(), Scaled(20000));
        QVERIFY(!win.Main()->Load()->isVisible());
        QVERIFY(std::any_of(world.sim->Requests().begin(), world.sim->Requests().end(),
                            [](const remote::Request& r) { return r.path == "/img/cover.jpg"; }));
        // A fetch that broke off leaves no file, not even a partial one, which a later opening
        // could take for the whole picture.
        QCOMPARE(QFileInfo::exists(picture), arrives);
        QCOMPARE(win.Picture()->isVisible(), arrives);
        if (arrives)
            QCOMPARE(QFileInfo(picture).size(), QFileInfo(world.Root() + "/img/cover.jpg").size());
    }

    void reportOfClosingIsSentAtNextStart_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("kept");
        QTest::newRow("service acknowledges") << QByteArray("{}") << false;
        QTest::newRow("service fails")
            << QByteArray(R"({"rules": [{"host": "service", "path": "/", "status": 500}]})") << true;
    }
    void reportOfClosingIsSentAtNextStart() {
        QFETCH(QByteArray, script);
        QFETCH(bool, kept);
        // Declared outside the block because the report is compared with what the second window
        // sends after the first one is gone.
        QByteArray stored;
        {
            Win win;
            QVERIFY(OpenAndSettle(win));
            WMedia* clip = win.Side()->course->content->findChild<WMedia*>();
            QVERIFY(clip);
            // Rows share the course folder, and QFile::copy refuses to overwrite, so the second
            // row finds the file of the first and must not copy again.
            if (!QFileInfo::exists(clip->File(0)))
                QVERIFY(QFile::copy(world.medium, clip->File(0)));
            win.Start(clip);
            QTRY_VERIFY_WITH_TIMEOUT(win.IsPlaying(), Scaled(10000));
            QTRY_VERIFY_WITH_TIMEOUT(win.Main()->Foot()->Position()->value() >= 6, Scaled(20000));
            win.close();
            QVERIFY(!win.isVisible());
            // Closing puts the report into the database. It is not sent from here, which the wait
            // and the empty list below confirm.
            QCOMPARE(Value("SELECT COUNT(*) FROM uploads").toInt(), 1);
            stored = Value("SELECT body FROM uploads").toByteArray();
            QTest::qWait(300);
            QVERIFY(Sent(*world.sim, 110).isEmpty());
        }
        // The first byte, 0x6e, is 110, the kind by which Sent finds the report. The identifiers
        // of entry, course and medium follow, 12 bytes each, and 4 more bytes complete the 42.
        QCOMPARE(stored.left(2), QByteArray("\x6e\x02", 2));
        QCOMPARE(stored.mid(2, 24), Id(kLid) + Id(kCid));
        QCOMPARE(stored.mid(26, 12), Id(kVid));
        QCOMPARE(stored.size(), 26 + 12 + 4);

        // Set before the second window is built, because that window sends the stored report while
        // it starts.
        world.Script(script);
        Win next;
        int finished = 0;
        connect(&next.Net(), &QNetworkAccessManager::finished, this, [&finished] { ++finished; });
        // Failed replies finish too, so the count reaches 2 in both rows.
        QTRY_COMPARE_WITH_TIMEOUT(finished, 2, Scaled(5000)); // the stored report and the update check
        const QList<remote::Request> reports = Sent(*world.sim, 110);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().body, stored);
        QCOMPARE(reports.first().status, kept ? 500 : 200);
        // Only an acknowledged report leaves the table. After a 500 the row stays with the same
        // bytes, ready for another start.
        QCOMPARE(Value("SELECT COUNT(*) FROM uploads").toInt(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(Value("SELECT body FROM uploads").toByteArray(), stored);
    }
};

QTEST_MAIN(TestWinOpen)
#include "tst_win_open.moc"
