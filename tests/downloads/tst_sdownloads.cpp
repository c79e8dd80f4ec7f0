// The download queue and its page on a real database file, with the real background downloader
// fetching from the simulator's delivery hosts on loopback.
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include "base/Configs.h"
#include "base/Database.h"
#include "base/Edition.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"
#include "downloads/WDownload.h"
#include "library/ContentHost.h"
#include "support/Files.h"
#include "support/ScratchLibrary.h"
#include "support/SimWorld.h"
#include "support/SqlProbes.h"
#include "support/Timing.h"
#include "support/Volume.h"
#include "tools/tarnel-remote/Simulator.h"
#include "widgets/BButton.h"
#include "widgets/WLoad.h"

using files::ReadAll;
using timing::Scaled;

namespace {

// Lesson, course and file ids are 12 bytes each, written as 24 hex digits. These two name the
// folder the simulator serves from and the course row that init() inserts.
const QByteArray kLid = QByteArray::fromHex("5e1d0c0ffee0000000000001");
const QByteArray kCid = QByteArray::fromHex("5e1d0c0ffee0000000000002");
constexpr int kSize = 200 * 1024;

// The fixed part gives 11 bytes and the number gives the last one, so n = 1 ends in a1. The number
// must stay two hex digits long, which holds for n from 0 to 95.
QByteArray Mid(int n) {
    return QByteArray::fromHex(QByteArray("5e1d0c0ffee00000000000") + QByteArray::number(0xa0 + n, 16));
}

QString FileName(int n) {
    return QString::fromLatin1(Mid(n).toHex()) + QStringLiteral(".vesk");
}

// The bytes repeat every 256 and each n shifts the pattern by 7: file 1 starts with 7, file 2 with
// 14. A file resumed at a wrong offset, or filled from another file, therefore differs from the
// expected bytes unless the error is a multiple of 256.
QByteArray Content(int n) {
    QByteArray bytes(kSize, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + n * 7) & 0xFF);
    return bytes;
}

// The text a user reads in a tool tip: Qt renders it as markup when it looks like markup.
QString Shown(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

// QIcon has no comparison of its own, so icons are compared by the pixels they render at one fixed
// size.
QImage Face(const QIcon& icon) {
    return icon.pixmap(18, 18).toImage();
}

} // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row. A test
// inserts its rows, scripts the simulator's faults, then makes the page with Queue() or Running()
// and waits on its state. The page is never shown except in notesKeepTheirMargins(), so visibility
// is mostly asked with isHidden() or isVisibleTo(), which don't need a shown window.
class TstSDownloads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedRowsAreListedInTableOrder();
    void window_data();
    void window();
    void notesAndPauseButtonFollowTheWindow();
    void pauseButtonShowsWhatAClickDoes_data();
    void pauseButtonShowsWhatAClickDoes();
    void queuedFilesAreFetchedOneAfterAnother();
    void halfFileShowsFiftyPercent();
    void failedRowIsSkippedUntilReset();
    void allFailedLeavesTheLastAsCurrent();
    void deletingTheFetchedEntryMovesOn();
    void pauseForPlaybackWaitsForTheFileAndResumes();
    void pauseButtonLeavesThePlayingFileAlone();
    void windowClosingWhileFetchingResumesLater();
    void courseGoneFailsTheRow();
    void faultsOnTheWayLeaveEveryFileWhole();
    void duplicateIsRefused();
    void diskFaults_data();
    void diskFaults();
    void longNameIsElided();
    void titleShowsTheNameAsWritten_data();
    void titleShowsTheNameAsWritten();
    void deleteButtonTip_data();
    void deleteButtonTip();
    void notesKeepTheirMargins_data();
    void notesKeepTheirMargins();

private:
    // A queue page on the test database whose clock reads `at` today.
    SDownloads& Queue();
    // The same with its window open all day.
    SDownloads& Running();
    // The date is fixed, so window calculations don't depend on the day the test runs. The page
    // reads `now` through the clock set in Queue(), so a later At() takes effect the next time the
    // page asks.
    void At(const QTime& at) { now = QDateTime(QDate(2026, 12, 15), at); }
    int Insert(int n, const QString& name = QString());
    QueuedFile Queued(int n, int id, const QString& name = QString()) const;
    void Script(const QByteArray& json);
    QString Local(int n) const { return folder.filePath(FileName(n)); }
    int Stored() const;

    ScratchLibrary library;
    SimWorld net;
    // The course's folder on disk, where the downloader writes. It is shared by all tests, which
    // is why init() removes the files.
    QTemporaryDir folder;
    // CONFS points at this object without owning it, so it has to live as long as any page that
    // may read it.
    std::unique_ptr<Configs> configs;
    std::unique_ptr<SDownloads> queue;
    QDateTime now;
};

void TstSDownloads::initTestCase() {
    // Qt needs this explicit call when a resource collection is linked in from a static library.
    // The tests read icons and translation catalogues from resource paths.
    Q_INIT_RESOURCE(tarnel);
    QVERIFY(folder.isValid());
    QVERIFY2(library.Open(), qPrintable(library.Error()));
    // Start() answers with the text of a problem, empty when the simulator is up. A failure here
    // in initTestCase() makes Qt Test skip all the test functions.
    const QString problem = net.Start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString dir = net.Served(kLid.toHex(), kCid.toHex());
    QVERIFY(QDir(dir).exists());
    // The served files are written once and only read afterwards. Four are enough for the longest
    // queue, in faultsOnTheWayLeaveEveryFileWhole().
    for (int n = 1; n <= 4; ++n)
        QVERIFY(files::WriteAll(dir + QLatin1Char('/') + FileName(n), Content(n)));
    configs = std::make_unique<Configs>();
    CONFS = configs.get();
}

// The course row is put in again for each test because courseGoneFailsTheRow() deletes it and
// diskFaults() points it at another folder.
void TstSDownloads::init() {
    QVERIFY2(library.Reopen(), qPrintable(library.Error()));
    QVERIFY(Exec("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, '{}', ?)",
                 {kLid, kCid, folder.path()}));
    // A file left by an earlier test would be taken as a partial download and resumed, which would
    // change the offsets and request counts the tests check.
    for (int n = 1; n <= 4; ++n)
        QFile::remove(Local(n));
    // Several tests compare the whole request log or count its entries, so both the log and the
    // fault rules start empty.
    net.sim->ClearRequests();
    net.sim->SetScript(remote::Script());
    At(QTime(10, 0));
}

void TstSDownloads::cleanup() {
    // The page goes first, together with its use of the database, and only then is the connection
    // closed.
    queue.reset();
    Database::Close();
}

// Makes a page that is configured but idle: no window is set yet, so nothing is fetched until the
// test calls Set(). Rows already in the table are listed by the constructor; rows inserted later
// must be passed to Add(). A second call in the same test destroys the earlier page, so references
// to it end there.
SDownloads& TstSDownloads::Queue() {
    queue = std::make_unique<SDownloads>();
    // The edition with the simulator's hosts, the short retry pause and the clock must all be in
    // place before Set(), which can start a fetch at once.
    queue->Downloader()->Configure(net.edition);
    queue->Downloader()->SetRetryPause(200);
    queue->SetClock([this] { return now; });
    return *queue;
}

// With the clock at 10:00 the window from 0 to 24 is open, so a row already in the table starts
// fetching within this call. Fault scripts therefore have to be set before it.
SDownloads& TstSDownloads::Running() {
    SDownloads& s = Queue();
    s.Set(0, 24);
    return s;
}

// Returns the new row's id, or 0 when the table refuses the row; duplicateIsRefused() relies on
// that 0.
int TstSDownloads::Insert(int n, const QString& name) {
    QSqlQuery q;
    q.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)");
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    q.addBindValue(Mid(n));
    q.addBindValue(0);
    q.addBindValue(kSize);
    q.addBindValue(name.isEmpty() ? QStringLiteral("Lesson %1").arg(n) : name);
    return q.exec() ? q.lastInsertId().toInt() : 0;
}

// Builds the entry for Add() with the same values Insert() stores. The id must be the one Insert()
// returned, because the tests look entries up by it.
QueuedFile TstSDownloads::Queued(int n, int id, const QString& name) const {
    QueuedFile f;
    f.id = id;
    f.lid = kLid;
    f.cid = kCid;
    f.mid = Mid(n);
    f.size = kSize;
    f.name = name.isEmpty() ? QStringLiteral("Lesson %1").arg(n) : name;
    return f;
}

// QVERIFY2 returns only from this helper. A bad script marks the test as failed, but the calling
// test still runs on.
void TstSDownloads::Script(const QByteArray& json) {
    const QString error = net.Script(json);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

int TstSDownloads::Stored() const {
    return Count("SELECT COUNT(*) FROM downloads");
}

void TstSDownloads::storedRowsAreListedInTableOrder() {
    // Inserted as 3, 1, 2, so that the table order differs from the order of both ids and names; a
    // list sorted by either would fail.
    const int a = Insert(3), b = Insert(1), c = Insert(2);
    SDownloads& s = Queue();
    const QList<WDownload*> rows = s.Entries();
    QCOMPARE(rows.size(), 3);
    QCOMPARE((QList<int>{rows[0]->id, rows[1]->id, rows[2]->id}), (QList<int>{a, b, c}));
    QCOMPARE(rows[0]->name, QString("Lesson 3"));
    QCOMPARE(rows[1]->mid, Mid(1));
    for (WDownload* r : rows)
        QVERIFY(r->Percent()->text().isEmpty());
    // The page is not shown here, so isVisible() would be false for every child. isHidden() tells
    // whether the note itself was hidden.
    QVERIFY(s.EmptyNote()->isHidden());
    // Before any window is set, scheduling is off.
    QVERIFY(!s.OffNote()->isHidden());
    // Queue() builds the new page before it drops the old one. Resetting here keeps the first page
    // from being alive while its rows are deleted.
    queue.reset();

    QSqlQuery("DELETE FROM downloads");
    SDownloads& empty = Queue();
    QVERIFY(empty.Entries().isEmpty());
    QVERIFY(!empty.EmptyNote()->isHidden());
}

// The timer column is the time to the next boundary plus one second. At the boundary itself the
// window still counts as closed, so the extra second makes the next look fall inside. From 10:00
// to an end at 12:00 that is 7200000 + 1000 ms; -1 means no timer runs.
void TstSDownloads::window_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("till");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("timer"); // ms until the next look
    const int hour = 3600 * 1000;
    QTest::newRow("exactly at the start") << 8 << 12 << QTime(8, 0) << false << 1000;
    // 60 seconds to 8:00 plus the extra one gives 61000.
    QTest::newRow("a minute before") << 8 << 12 << QTime(7, 59) << false << 61000;
    QTest::newRow("inside") << 8 << 12 << QTime(10, 0) << true << 2 * hour + 1000;
    // The end hour is outside the window, and the next boundary is tomorrow's start: from 12:00 to
    // 8:00 is 20 hours.
    QTest::newRow("exactly at the end") << 8 << 12 << QTime(12, 0) << false << 20 * hour + 1000;
    QTest::newRow("after the end") << 8 << 12 << QTime(23, 0) << false << 9 * hour + 1000;
    QTest::newRow("all day") << 0 << 24 << QTime(10, 0) << true << 14 * hour + 1000;
    // An all-day window also has a start, at midnight, and is closed at that exact moment, so it
    // looks again after one second.
    QTest::newRow("all day, at midnight") << 0 << 24 << QTime(0, 0) << false << 1000;
    // From 0:00:01 to the next midnight is a day less one second; the extra second makes it a full
    // day, 86400000 ms.
    QTest::newRow("all day, a second after midnight")
        << 0 << 24 << QTime(0, 0, 1) << true << 24 * hour - 1000 + 1000;
    QTest::newRow("until midnight") << 22 << 24 << QTime(23, 0) << true << hour + 1000;
    QTest::newRow("a damaged hour is off") << 30 << 40 << QTime(10, 0) << false << -1;
}

void TstSDownloads::window() {
    QFETCH(int, from);
    QFETCH(int, till);
    QFETCH(QTime, at);
    QFETCH(bool, active);
    QFETCH(int, timer);
    SDownloads& s = Queue();
    // Moving the clock after the page is made still counts, since Set() reads it when it works out
    // the window and the timer.
    At(at);
    s.Set(from, till);
    QCOMPARE(s.Active(), active);
    QCOMPARE(s.Timer()->isActive(), timer >= 0);
    if (timer >= 0)
        QCOMPARE(s.Timer()->interval(), timer);
    QCOMPARE(s.Timer()->timerType(), Qt::VeryCoarseTimer);
    QVERIFY(s.Timer()->isSingleShot());
}

void TstSDownloads::notesAndPauseButtonFollowTheWindow() {
    SDownloads& s = Queue();
    // A negative start turns scheduling off: the note says so, there is nothing to pause, and no
    // timer waits for a boundary.
    s.Set(-1, 0);
    QVERIFY(!s.OffNote()->isHidden());
    QVERIFY(s.PauseButton()->isHidden());
    QVERIFY(!s.Timer()->isActive());
    s.Set(8, 12);
    QVERIFY(s.OffNote()->isHidden());
    QVERIFY(!s.PauseButton()->isHidden());
    Insert(1);
    // This replaces the first page, so `s` must not be used from here on. The new page finds the
    // inserted row in the table and hides its empty note.
    SDownloads& again = Queue();
    QVERIFY(again.EmptyNote()->isHidden());
}

// The icon shows the action of the next click: play while paused, pause while running. The faces
// ending in _on are for an open window, the plain ones for a closed one.
void TstSDownloads::pauseButtonShowsWhatAClickDoes_data() {
    QTest::addColumn<QTime>("at");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("face");
    QTest::newRow("open, paused") << QTime(10, 0) << true << ":/img/play_on.svg";
    QTest::newRow("open, running") << QTime(10, 0) << false << ":/img/pause_on.svg";
    QTest::newRow("closed, paused") << QTime(20, 0) << true << ":/img/play.svg";
    QTest::newRow("closed, running") << QTime(20, 0) << false << ":/img/pause.svg";
}

void TstSDownloads::pauseButtonShowsWhatAClickDoes() {
    QFETCH(QTime, at);
    QFETCH(bool, paused);
    QFETCH(QString, face);
    SDownloads& s = Queue();
    At(at);
    s.Set(8, 12);
    // A new page is not paused, so one click is enough to reach the paused state and none is
    // needed for the running one.
    if (paused)
        s.PauseButton()->click();
    QCOMPARE(s.Paused(), paused);
    QCOMPARE(Face(s.PauseButton()->icon()), Face(QIcon(face)));
}

void TstSDownloads::queuedFilesAreFetchedOneAfterAnother() {
    // The window opens on an empty queue, so the fetching has to be started by Add(). Each row is
    // inserted first because the entry needs the id the table gave it.
    SDownloads& s = Running();
    for (int n = 1; n <= 3; ++n) {
        const int id = Insert(n);
        s.Add(Queued(n, id));
    }
    QVERIFY(s.EmptyNote()->isHidden());
    // An entry leaves the list when its file is complete, so an empty list means that the whole
    // queue is done.
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(30000)));
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(ReadAll(Local(n)), Content(n));
    QCOMPARE(Stored(), 0);
    QVERIFY(!s.EmptyNote()->isHidden());
    // One request each, in queue order: never two at once.
    QStringList paths;
    for (const remote::Request& r : net.sim->Requests())
        if (r.role == remote::Role::Delivery && r.method == QLatin1String("GET"))
            paths << r.path.section('/', -1);
    // Comparing the whole list checks the order and also that no file was asked for twice.
    QCOMPARE(paths, (QStringList{FileName(1), FileName(2), FileName(3)}));
}

void TstSDownloads::halfFileShowsFiftyPercent() {
    // The first 102400 of 204800 bytes are on disk before the page starts, so the fetch resumes at
    // half. The throttle slows the rest, leaving time to read the label while it still says 50%.
    QVERIFY(files::WriteAll(Local(1), Content(1).left(kSize / 2)));
    Script("{'rules': [{'host': 'dl0', 'throttle': 20000}]}");
    Insert(1);
    SDownloads& s = Running();
    WDownload* row = s.Entries().value(0);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->Percent()->text(), QString("50%"), Scaled(5000));
    // isVisibleTo() tells whether the spinner would be seen if the row were, which works without
    // showing the page.
    QVERIFY(row->Spinner() && row->Spinner()->isVisibleTo(row));
}

void TstSDownloads::failedRowIsSkippedUntilReset() {
    // The rule matches the path of file 1 only and has no count, so it answers every request for
    // it until another script replaces it. File 2 is served normally.
    Script("{'rules': [{'host': 'dl0', 'path': '/" + kLid.toHex() + "/" + kCid.toHex() + "/" +
           FileName(1).toLatin1() + "', 'status': 499}]}");
    const int first = Insert(1);
    Insert(2);
    SDownloads& s = Running();
    // One entry left means that the queue passed over the failed first row and completed the
    // second.
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().size() == 1; }, Scaled(20000)));
    WDownload* failed = s.Entries().value(0);
    QCOMPARE(failed->id, first);
    // The HTTP status of the refusal is kept as the row's error, and the tool tip is made from the
    // same number.
    QCOMPARE(failed->error, 499);
    QVERIFY(failed->ErrorMark() && failed->ErrorMark()->isVisibleTo(failed));
    QCOMPARE(failed->ErrorMark()->toolTip(), WDownload::Message(499, 0));
    QVERIFY(!failed->ErrorMark()->toolTip().isEmpty());
    QVERIFY(!s.ResetButton()->isHidden());
    QVERIFY(!s.Downloader()->Busy());

    // The server mends its answer; the rule stood until now, so that no request left over from an
    // earlier test could have used it up.
    Script("{}");
    s.ResetButton()->click();
    // The button and the error mark are checked without waiting: the click itself clears the
    // failure before the new fetch finishes.
    QVERIFY(s.ResetButton()->isHidden());
    QVERIFY(!failed->ErrorMark()->isVisibleTo(failed));
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(20000)));
    QCOMPARE(ReadAll(Local(1)), Content(1));
}

void TstSDownloads::allFailedLeavesTheLastAsCurrent() {
    Script("{'rules': [{'host': 'dl0', 'status': 401}]}");
    Insert(1);
    const int last = Insert(2);
    SDownloads& s = Running();
    // Failed rows stay in the list, so index 1 remains valid while the queue works through both.
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().value(1)->error == 401; }, Scaled(20000)));
    // The requests are counted only once the downloader is idle; otherwise one still under way
    // could change the number.
    QVERIFY(QTest::qWaitFor([&] { return !s.Downloader()->Busy(); }, Scaled(5000)));
    const int requests = net.sim->Requests().size();
    // With each row failed there is nothing to go on to: Next() leaves the last row current and
    // sends no request.
    s.Next();
    QCOMPARE(s.Current(), last);
    QTest::qWait(200);
    QCOMPARE(net.sim->Requests().size(), requests);
}

void TstSDownloads::deletingTheFetchedEntryMovesOn() {
    Script("{'rules': [{'host': 'dl0', 'path': '/" + kLid.toHex() + "/" + kCid.toHex() + "/" +
           FileName(1).toLatin1() + "', 'throttle': 20000}]}");
    // Only file 1 is throttled, which keeps it in transfer while rows are deleted; the others run
    // at full speed.
    const int a = Insert(1), b = Insert(2), c = Insert(3);
    SDownloads& s = Running();
    // A row has no percent text until its fetch begins, so any text here shows that the first one
    // is under way.
    QVERIFY(QTest::qWaitFor([&] { return !s.Entries()[0]->Percent()->text().isEmpty(); }, Scaled(10000)));
    // Another row goes at once; the fetch goes on.
    s.Delete(s.Find(c));
    QVERIFY(s.Downloader()->Busy());
    QCOMPARE(s.Current(), a);
    QCOMPARE(Stored(), 2);
    // The fetched row: its transfer ends, then the next row starts.
    s.Delete(s.Find(a));
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(20000)));
    QCOMPARE(ReadAll(Local(2)), Content(2));
    QVERIFY(QFile::exists(Local(1))); // the file on disk stays
    // The partial size shows that the transfer was broken off, not left to finish after its row
    // was deleted.
    QVERIFY(QFileInfo(Local(1)).size() < kSize);
    QVERIFY(!QFile::exists(Local(3)));
    Q_UNUSED(b)
}

// The downloader sits in its pause before a retry, holding the file: the pause for playback
// returns only once it has let go, however long that takes it.
void TstSDownloads::pauseForPlaybackWaitsForTheFileAndResumes() {
    // With a count of 1 the rule cuts only the first answer, after 20000 bytes; the retry is
    // served whole.
    Script("{'rules': [{'host': 'dl0', 'drop_after': 20000, 'count': 1}]}");
    Insert(1);
    SDownloads& s = Queue();
    // Replaces the 200 ms from Queue(), and must come before Set() starts the fetch. The pause has
    // to outlast the 300 ms wait below, or the retry would already be running when Pause() is
    // called.
    s.Downloader()->SetRetryPause(5000);
    s.Set(0, 24);
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(Local(1)).size() == 20000; }, Scaled(10000)));
    QTest::qWait(300);
    QVERIFY(s.Downloader()->Busy());
    s.Pause(true, Mid(1));
    // Checked straight after the call, with no waiting, since Pause() must not return while the
    // downloader still holds the file.
    QVERIFY(!s.Downloader()->Busy());
    QVERIFY(s.Paused());
    // Time for a stray retry to write something; the unchanged size shows that there was none.
    QTest::qWait(300);
    QCOMPARE(QFileInfo(Local(1)).size(), qint64(20000));
    // Stopping the playback resumes the queue from what is on disk.
    s.Pause(false, QByteArray());
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(20000)));
    QCOMPARE(ReadAll(Local(1)), Content(1));
    QStringList bytes;
    for (const remote::Request& r : net.sim->Requests())
        if (r.role == remote::Role::Delivery && r.method == QLatin1String("GET"))
            bytes << r.Query("bytes");
    // Two requests in all: the first from the start, the second from the 20000 bytes already on
    // disk.
    QCOMPARE(bytes, (QStringList{"0", "20000"}));
}

// Playback takes a file the downloader is fetching; the user then presses the page's pause button
// to let the queue run: the other file is fetched, the playing one stays the player's until
// playback ends, and only then does the queue go on with it from what is on disk.
void TstSDownloads::pauseButtonLeavesThePlayingFileAlone() {
    // The count of 1 slows only the first fetch of file 1, so playback can take it half way; the
    // fetch after playback runs at full speed.
    Script("{'rules': [{'host': 'dl0', 'path': '/" + kLid.toHex() + "/" + kCid.toHex() + "/" +
           FileName(1).toLatin1() + "', 'throttle': 20000, 'count': 1}]}");
    Insert(1);
    Insert(2);
    SDownloads& s = Running();
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(Local(1)).size() > 0; }, Scaled(10000)));
    // Playing() pauses the queue and has the file released by the time it returns, so the size
    // read next no longer grows.
    s.Playing(Mid(1));
    QVERIFY(s.Paused());
    QVERIFY(!s.Downloader()->Busy());
    const qint64 kept = QFileInfo(Local(1)).size();
    // Counts the GET requests for file n that reached the delivery hosts, so the steps below can
    // tell whether it was asked for again.
    const auto asked = [&](int n) {
        int count = 0;
        for (const remote::Request& r : net.sim->Requests())
            if (r.role == remote::Role::Delivery && r.method == QLatin1String("GET") &&
                r.path.endsWith(FileName(n)))
                ++count;
        return count;
    };
    QCOMPARE(asked(1), 1);

    s.PauseButton()->click();
    QVERIFY(!s.Paused());
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().size() == 1; }, Scaled(20000)));
    QCOMPARE(ReadAll(Local(2)), Content(2));
    QCOMPARE(s.Entries()[0]->mid, Mid(1));
    // The queue is not paused and an entry remains, yet the downloader is idle: the entry left is
    // the playing one. Its request count and its size on disk are unchanged.
    QVERIFY(!s.Downloader()->Busy());
    QCOMPARE(asked(1), 1);
    QCOMPARE(QFileInfo(Local(1)).size(), kept);

    // An empty id says that playback has ended, which frees the file and restarts the queue
    // without another click.
    s.Playing(QByteArray());
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(20000)));
    QCOMPARE(ReadAll(Local(1)), Content(1));
    QCOMPARE(asked(1), 2);
}

void TstSDownloads::windowClosingWhileFetchingResumesLater() {
    Script("{'rules': [{'host': 'dl0', 'throttle': 40000, 'count': 1}]}");
    Insert(1);
    SDownloads& s = Queue();
    s.Set(8, 12);
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(Local(1)).size() > 0; }, Scaled(10000)));
    // Moving the window away from the current time stops the running fetch, just as reaching its
    // end would.
    s.Set(14, 16); // now (10:00) is outside
    QVERIFY(!s.Active());
    // Ended marks a fetch that was stopped, not one that failed. Unlike the 499 in
    // failedRowIsSkippedUntilReset(), it doesn't need the reset button before the entry is fetched
    // again.
    QVERIFY(QTest::qWaitFor([&] { return s.Entries()[0]->error == SDownloader::Ended; }, Scaled(5000)));
    QVERIFY(!s.Downloader()->Busy());
    // The window opens: the entry goes on.
    At(QTime(14, 30));
    // The page's timer runs on real time and would wait hours for 14:00, so after moving the
    // test's clock the check is called by hand.
    s.Schedule();
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(20000)));
    QCOMPARE(ReadAll(Local(1)), Content(1));
}

void TstSDownloads::courseGoneFailsTheRow() {
    // The course row holds the folder to write to. Without it the file can't be opened, and the
    // row fails inside Running(), before any request is sent; the log is still empty after the
    // wait.
    QSqlQuery("DELETE FROM courses");
    Insert(1);
    SDownloads& s = Running();
    WDownload* row = s.Entries().value(0);
    QVERIFY(row);
    QCOMPARE(row->error, int(SDownloader::OpenFailed));
    QVERIFY(row->ErrorMark() && !row->ErrorMark()->toolTip().isEmpty());
    QTest::qWait(200);
    QVERIFY(net.sim->Requests().isEmpty());
}

// Drops, redirects and restarts along the way, in the order the rules are used up: every file
// still ends byte for byte the served one.
void TstSDownloads::faultsOnTheWayLeaveEveryFileWhole() {
    // A rule with a count is used up by the requests it matches and then gives way to the next.
    // The last one has no count and stays for the rest of the run.
    Script("{'rules': [{'host': 'dl0', 'drop_after': 30000, 'count': 2},"
           " {'host': 'dl0', 'status': 303, 'count': 1},"
           " {'host': 'dl3', 'drop_after': 50000, 'count': 1},"
           " {'host': 'dl3', 'status': 400, 'count': 1},"
           " {'host': '*', 'throttle': 400000}]}");
    SDownloads& s = Running();
    for (int n = 1; n <= 4; ++n)
        s.Add(Queued(n, Insert(n)));
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(60000)));
    // Comparing hashes keeps a failure message short, where the files themselves are 200 KiB each.
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(QCryptographicHash::hash(ReadAll(Local(n)), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(Content(n), QCryptographicHash::Sha256));
    QCOMPARE(Stored(), 0);
    // A hidden reset button shows that no fault on the way was recorded as a failed row.
    QVERIFY(s.ResetButton()->isHidden());
}

void TstSDownloads::diskFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code"); // 0: the file is not failed, its fetch is retried
    QTest::newRow("no room for the file") << "no room" << SDownloader::NoSpace;
    QTest::newRow("the disk fills up on the way") << "fills up" << 0;
    QTest::newRow("read-only folder") << "read-only" << SDownloader::OpenFailed;
}

// The course folder on a volume of its own. Without room or rights at the start the row fails with
// the code and keeps its place; a disk that fills up on the way is retried while the queue runs (the
// failed write is recorded only when the downloader stops). Either way what was written stays, and
// once there is room again the file completes from where it stopped.
void TstSDownloads::diskFaults() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    // The volume is small enough to be filled quickly. Where the system doesn't allow mounting
    // one, the case is skipped, not failed.
    Volume volume(512);
    if (!volume.Ok())
        QSKIP(qPrintable("cannot mount a small volume here: " + volume.Problem()));
    QSqlQuery move;
    move.prepare("UPDATE courses SET path = ?");
    move.addBindValue(volume.Path());
    QVERIFY(move.exec());
    const QString local = volume.Path() + QLatin1Char('/') + FileName(1);
    if (fault == "no room")
        QVERIFY(volume.Fill(kSize / 1024 / 2));
    if (fault == "read-only")
        QVERIFY(volume.Remount("ro"));
    if (fault == "fills up") {
        // Room for the 200 KiB file and 64 more, so the fetch can start; Fill(0) below then takes
        // the rest while the throttled transfer is still running.
        QVERIFY(volume.Fill(kSize / 1024 + 64));
        Script("{'rules': [{'host': 'dl', 'throttle': 100000}]}");
    }
    const int id = Insert(1);
    SDownloads& s = Running();
    s.Add(Queued(1, id));
    if (code != 0) {
        QVERIFY(QTest::qWaitFor([&] { return s.Find(id) && s.Find(id)->error != 0; }, Scaled(30000)));
        QCOMPARE(s.Find(id)->error, code);
        QVERIFY(!s.Find(id)->ErrorMark()->toolTip().isEmpty());
    } else {
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(local).size() > 0; }, Scaled(20000)));
        QVERIFY(volume.Fill(0));
        const int before = net.sim->Requests().size();
        // Two more requests after the disk is full show that the fetch is being retried, while the
        // row's error stays 0.
        QVERIFY(QTest::qWaitFor([&] { return net.sim->Requests().size() >= before + 2; }, Scaled(30000)));
        QCOMPARE(s.Find(id)->error, 0);
    }
    QCOMPARE(Stored(), 1);
    // What is on the disk must be a true beginning of the file. An empty read passes too, as when
    // the file could not be created.
    QVERIFY(Content(1).startsWith(ReadAll(local)));
    // The query runs on construction; next() moves to its first row, which SQLite sets to "ok"
    // when it finds no damage.
    QSqlQuery check("PRAGMA integrity_check");
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toString(), QString("ok"));

    volume.Free();
    QVERIFY(volume.Remount("rw"));
    Script("{}");
    // Read before the reset, while a failed row is at rest, so it is the offset the next request
    // must ask for. In the retried case the file may already be growing again, so the offset is
    // not compared there.
    const qint64 kept = QFileInfo(local).size();
    net.sim->ClearRequests();
    // A failed row waits for the reset; the retried one goes on by itself once there is room.
    if (code != 0)
        s.ResetButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return s.Entries().isEmpty(); }, Scaled(30000)));
    QCOMPARE(ReadAll(local), Content(1));
    QCOMPARE(Stored(), 0);
    // What was on the disk was kept: the fetch went on from there.
    if (code != 0) {
        QVERIFY(!net.sim->Requests().isEmpty());
        QCOMPARE(net.sim->Requests().first().Query("bytes"), QString::number(kept));
    }
}

void TstSDownloads::duplicateIsRefused() {
    QVERIFY(Insert(1) > 0);
    // The second insert has the same lesson, course and file ids, so the table refuses it and the
    // helper returns 0.
    QCOMPARE(Insert(1), 0);
    QCOMPARE(Stored(), 1);
}

void TstSDownloads::longNameIsElided() {
    const QString name = QString("A very long lesson title ").repeated(6);
    Insert(1, name);
    SDownloads& s = Queue();
    WDownload* row = s.Entries().value(0);
    // 0x2026 is the single ellipsis character that Qt puts at the cut. The 150-character name must
    // fit 200 pixels with it, while the tool tip keeps the full text.
    QVERIFY(row->Title()->text().endsWith(QChar(0x2026)));
    QVERIFY(QFontMetrics(row->Title()->font()).horizontalAdvance(row->Title()->text()) <= 200);
    QCOMPARE(row->Title()->toolTip(), name);
}

// Names with & and tags check that they are shown as typed, both short and cut. The tool tip may
// carry them escaped, so it is compared through Shown().
void TstSDownloads::titleShowsTheNameAsWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ampersand") << QString("Q&A session");
    QTest::newRow("markup") << QString("<b>Bold</b> & <i>more</i>");
    QTest::newRow("long") << QString("A very long lesson title ").repeated(6);
    QTest::newRow("long markup") << QString("<b>Q&A</b> a very long lesson title ").repeated(5);
}

void TstSDownloads::titleShowsTheNameAsWritten() {
    QFETCH(QString, name);
    SDownloads& s = Queue();
    // A label font far from the default one, set the way the application sets its own.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QLabel {font-size: 31px}"));
    // A failing QCOMPARE returns from the function at once; the guard still puts the old style
    // sheet back, so later tests keep their font.
    const QScopeGuard restore([&] { qApp->setStyleSheet(sheet); });
    WDownload row(&s, 1, kLid, kCid, Mid(1), 0, kSize, name);
    // The style sheet's font reaches a widget when it is polished, normally on first show. The row
    // is not shown, so this is asked for here, and the 31 pixels are checked before the text is
    // measured.
    row.ensurePolished();
    QCOMPARE(row.Title()->font().pixelSize(), 31);
    QCOMPARE(Shown(row.Title()->toolTip()), name);
    const QFontMetrics drawn(row.Title()->font());
    // The title has to be cut with the font it is drawn in. Cut by the metrics of another font, it
    // would differ from this text or overrun the 200 pixels.
    QCOMPARE(row.Title()->text(), drawn.elidedText(name, Qt::ElideRight, 200));
    QVERIFY(drawn.horizontalAdvance(row.Title()->text()) <= 200);
}

void TstSDownloads::deleteButtonTip_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tip");
    QTest::newRow("English") << "English" << QString("Download Delete");
    QTest::newRow("Arabic") << "Arabic" << QString("حذف من قائمة التنزيل");
    QTest::newRow("Farsi") << "Farsi" << QString("حذف از فهرست دانلود");
    QTest::newRow("Kurdi") << "Kurdi" << QString("لابردن لە لیستی داگرتن");
}

void TstSDownloads::deleteButtonTip() {
    QFETCH(QString, language);
    QFETCH(QString, tip);
    QTranslator catalogue;
    QVERIFY(catalogue.load(":/qm/" + language));
    // The tip is translated while the row is built, so the catalogue must be installed, and the
    // row inserted, before Queue(). It can be removed straight after.
    QCoreApplication::installTranslator(&catalogue);
    Insert(1);
    SDownloads& s = Queue();
    QCoreApplication::removeTranslator(&catalogue);
    WDownload* row = s.Entries().value(0);
    QVERIFY(row);
    const QList<BButton*> buttons = row->findChildren<BButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->toolTip(), tip);
}

// The notes' text stays inside their margins in both directions: none of it is drawn in the
// margin at either side, where a right-to-left line would otherwise lose its start.
void TstSDownloads::notesKeepTheirMargins_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("English") << "English" << Qt::LeftToRight;
    QTest::newRow("Farsi") << "Farsi" << Qt::RightToLeft;
}

void TstSDownloads::notesKeepTheirMargins() {
    QFETCH(QString, language);
    QFETCH(Qt::LayoutDirection, direction);
    QTranslator catalogue;
    QVERIFY(catalogue.load(":/qm/" + language));
    QCoreApplication::installTranslator(&catalogue);
    SDownloads& s = Queue();
    QCoreApplication::removeTranslator(&catalogue);
    // Installing a catalogue doesn't turn this page's layout, so the direction is set by hand.
    s.setLayoutDirection(direction);
    s.resize(340, 600);
    s.show();
    // The notes must be laid out at their real size before they are grabbed. Both are visible
    // because the queue is empty and no window has been set.
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    for (QLabel* note : {s.OffNote(), s.EmptyNote()}) {
        QVERIFY(note->isVisible());
        const QImage picture = note->grab().toImage();
        const QRgb background = qRgb(0x44, 0x00, 0x22);
        // The six outermost pixel columns on each side must be plain background; a single
        // differing pixel is reported with its place.
        for (int x : {0, 1, 2, 3, 4, 5, picture.width() - 6, picture.width() - 5, picture.width() - 4,
                      picture.width() - 3, picture.width() - 2, picture.width() - 1})
            for (int y = 2; y < picture.height(); ++y)
                QVERIFY2(picture.pixel(x, y) == background,
                         qPrintable(QString("%1: text at %2,%3").arg(note->text().left(30)).arg(x).arg(y)));
    }
}

// This main creates a full QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstSDownloads)
#include "tst_sdownloads.moc"
