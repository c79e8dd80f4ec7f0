// Playback control of the main window end to end: real files, the real decoder and player on the
// null sink, the real database. Clicks, switching media, resuming, watched spans, the resume
// position kept while playing and on pause, seeks, deleting files, decoder failures and the error
// view's buttons.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/CourseSession.h"
#include "app/PlaybackSession.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "base/Edition.h"
#include "base/Failure.h"
#include "base/HandOver.h"
#include "base/Restart.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"
#include "library/ContentHost.h"
#include "library/MImage.h"
#include "library/Pictures.h"
#include "library/SCourse.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "platform/PowerAssertion.h"
#include "playback/Decoder.h"
#include "support/MediaFixtures.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/MVideo.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"
#include "widgets/WSlider.h"

#include "support/OpenedUrls.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <functional>

using namespace wintest;

namespace {

// The resume position the database holds for a medium; -1 when it holds none.
int Stored(const char* id) {
    const QVariant v = Value(QString("SELECT num FROM metas WHERE id = x'%1' AND key = 0").arg(id));
    return v.isNull() ? -1 : v.toInt();
}

void Store(const char* id, int seconds) {
    QSqlQuery q;
    q.prepare("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)");
    q.addBindValue(QByteArray::fromHex(id));
    q.addBindValue(seconds);
    q.exec();
}

// The spans of the newest queued watch report as "start-end" pairs in report units; "none" when
// nothing is queued, "bad" when the report is not one for `id`.
QString QueuedSpans(const char* id) {
    const QByteArray body = Value("SELECT body FROM uploads ORDER BY id DESC LIMIT 1").toByteArray();
    if (body.isEmpty())
        return "none";
    if (body.left(2) != QByteArray("\x6e\x02", 2) || body.mid(2, 12) != QByteArray::fromHex(kLid) ||
        body.mid(14, 12) != QByteArray::fromHex(kCid) || body.mid(26, 12) != QByteArray::fromHex(id) ||
        (body.size() - 38) % 4 != 0)
        return "bad";
    QStringList pairs;
    for (int i = 38; i < body.size(); i += 4) {
        const int start = qint16((uchar(body[i]) << 8) | uchar(body[i + 1]));
        const int end = qint16((uchar(body[i + 2]) << 8) | uchar(body[i + 3]));
        pairs << QString("%1-%2").arg(start).arg(end);
    }
    return pairs.join(' ');
}

// What the database holds at one moment, as a kill would leave it: the resume positions, the
// report kept while playing and the queued reports.
struct Snapshot {
    QList<QVariantList> metas;
    QList<QByteArray> uploads;

    static Snapshot Take() {
        Snapshot s;
        QSqlQuery m("SELECT id, key, num, buf FROM metas");
        while (m.next())
            s.metas << QVariantList{m.value(0), m.value(1), m.value(2), m.value(3)};
        QSqlQuery u("SELECT body FROM uploads ORDER BY id");
        while (u.next())
            s.uploads << u.value(0).toByteArray();
        return s;
    }

    void Restore() const {
        QSqlQuery q;
        q.exec("DELETE FROM metas");
        q.exec("DELETE FROM uploads");
        for (const QVariantList& row : metas) {
            q.prepare("INSERT INTO metas (id, key, num, buf) VALUES (?, ?, ?, ?)");
            for (const QVariant& v : row)
                q.addBindValue(v);
            q.exec();
        }
        for (const QByteArray& body : uploads) {
            q.prepare("INSERT INTO uploads (body) VALUES (?)");
            q.addBindValue(body);
            q.exec();
        }
    }
};

// Watch reports the service received, as the spans QueuedSpans prints, in order of arrival.
QStringList ReceivedSpans(const World& world) {
    QStringList all;
    for (const remote::Request& r : world.sim->Requests()) {
        if (r.kind != 110)
            continue;
        QStringList pairs;
        for (int i = 38; i + 3 < r.body.size(); i += 4)
            pairs << QString("%1-%2")
                         .arg(qint16((uchar(r.body[i]) << 8) | uchar(r.body[i + 1])))
                         .arg(qint16((uchar(r.body[i + 2]) << 8) | uchar(r.body[i + 3])));
        all << pairs.join(' ');
    }
    return all;
}

// Bytes no demuxer takes for a medium, as many as the medium declares.
QByteArray Garbage(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((uint32_t(i) * 7919u) >> 3);
    return bytes;
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kNothingSent = R"({"rules": [{"host": "dl", "stall_after": 0}]})";

// Counts the times a widget is shown and hidden, however briefly: a view covered for one turn of
// the event loop and uncovered by the next report counts too.
class Flips : public QObject {
public:
    explicit Flips(QWidget* watched) { watched->installEventFilter(this); }
    int shown = 0;
    int hidden = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show)
            ++shown;
        else if (e->type() == QEvent::Hide)
            ++hidden;
        return false;
    }
};

} // namespace

class TestWinPlay : public QObject {
    Q_OBJECT

    World world;
    QString longFile;

    QString Source(const QString& title) const { return title == "Long" ? longFile : world.medium; }

    WMedia* Play(Win& win, Reports& reports, const QString& title, int percent = 100) {
        return PlayEntry(win, reports, title, Source(title), percent);
    }

    // Plays "Clip" and puts the first `percent` per cent of "Long" in place; "Long", or null when
    // either failed.
    WMedia* ClipThenLong(Win& win, Reports& reports, int percent) {
        WMedia* other = Play(win, reports, "Clip") ? Entry(win, "Long") : nullptr;
        return other && Place(other, longFile, percent) ? other : nullptr;
    }

    // The course open in `win`, its clip half on disk, the download queue running all day with a
    // minute's pause before each retry, and a delivery network that drops every answer; null when
    // any of it failed.
    WMedia* ClipAndQueue(Win& win) {
        world.Script(R"({"rules": [{"host": "dl", "drop_after": 0}]})");
        if (!OpenCourse(win))
            return nullptr;
        WMedia* clip = Entry(win, "Clip");
        if (!clip || !Place(clip, world.medium, 50))
            return nullptr;
        win.Downloads()->Downloader()->SetRetryPause(60000);
        win.Downloads()->Set(0, 24);
        return clip;
    }

    // Adds the normal file of `clip` to the download queue, as the content tree's menu does.
    bool Queue(Win& win, WMedia* clip) const {
        QueuedFile file;
        file.lid = win.Lid();
        file.cid = win.Cid();
        file.mid = clip->id;
        file.size = world.mediumSize;
        file.name = QStringLiteral("Clip");
        QSqlQuery& insert = win.DownloadQuery();
        insert.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, ?, ?)");
        for (const QVariant& v : {QVariant(file.lid), QVariant(file.cid), QVariant(file.mid),
                                  QVariant(file.size), QVariant(file.name)})
            insert.addBindValue(v);
        if (!insert.exec())
            return false;
        file.id = insert.lastInsertId().toLongLong();
        win.Queued(file);
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString error = SetUpPlayback(world, &longFile);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init() {
        world.Script(kNothingSent);
        CONFS->ppause = false;
        CONFS->pcont = true;
        CONFS->prate = 5;
        QSqlQuery q;
        QVERIFY(q.exec("DELETE FROM metas"));
        QVERIFY(q.exec("DELETE FROM uploads"));
    }

    void cleanupTestCase() { world.sim.reset(); }

    void clickPlaysAndClickingAgainChangesNothing() {
        Win win;
        Reports reports(win.GetEngine());
        WMedia* clip = Play(win, reports, "Clip");
        QVERIFY(clip);
        QCOMPARE(win.Current(), static_cast<WContent*>(clip));
        QVERIFY(win.Power().Held());
        WSlider* slider = win.Main()->Foot()->Position();
        QCOMPARE(slider->maximum(), 8);
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 2, Scaled(10000));
        const int p = slider->value();
        const int mark = reports.seen.size();
        const int pending = win.GetEngine()->Pending(); // the run in progress
        QTest::mouseClick(clip, Qt::LeftButton);
        QCOMPARE(win.GetEngine()->Pending(), pending);
        // The same run goes on from where it was: no new run, no seek, nothing earlier.
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() > p, Scaled(5000));
        QCOMPARE(reports.Starts(), 1);
        QCOMPARE(reports.AfterSeek(mark), -1);
        QCOMPARE(reports.First(mark, [p](int s, bool) { return s < p; }), -1);
        QVERIFY(win.IsPlaying());
        QCOMPARE(win.Current(), static_cast<WContent*>(clip));
    }

    // The setting may change while a course is open; its pictures keep suiting the renderer it
    // opened with.
    void picturesSuitTheRendererInUse() {
        const bool gpu = CONFS->vgpu;
        const auto restore = qScopeGuard([gpu] { CONFS->vgpu = gpu; });
        CONFS->vgpu = false;
        // Before the window: the player's thread, which calls the probe, ends with the window.
        std::atomic<int> format{-1};
        QObject probe;
        Win win;
        Reports reports(win.GetEngine());
        QVERIFY(OpenCourse(win));
        QVERIFY(!win.Main()->RendererGpu());
        CONFS->vgpu = true;
        // Read where the picture is handed over, before anybody paints or frees it.
        QObject::connect(
            win.GetEngine(), &Engine::Paint, &probe, [&format](AVFrame* frame) { format = frame->format; },
            Qt::DirectConnection);
        QVERIFY(Play(win, reports, "Clip"));
        QTRY_VERIFY_WITH_TIMEOUT(format >= 0, Scaled(10000));
        QCOMPARE(format.load(), int(AV_PIX_FMT_RGB32));
    }

    void secondMediumStopsTheFirstAndStoresItsPosition() {
        Win win;
        Reports reports(win.GetEngine());
        WMedia* other = ClipThenLong(win, reports, 100);
        QVERIFY(other);
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 3, Scaled(10000));
        const int p = slider->value();
        QTest::mouseClick(other, Qt::LeftButton);
        const int stored = Stored(kVid);
        QVERIFY2(stored >= p && stored <= p + 1, qPrintable(QString("%1 at %2").arg(stored).arg(p)));
        QCOMPARE(win.Current(), static_cast<WContent*>(other));
        QCOMPARE(win.CurrentMedia(), other);
        // Three to four seconds of viewing make no span: nothing was reported.
        QCOMPARE(QueuedSpans(kVid), QString("none"));
        QTRY_VERIFY_WITH_TIMEOUT(reports.Starts() == 2 && win.IsPlaying() && slider->maximum() == 45,
                                 Scaled(15000));
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 1, Scaled(10000));
        QCOMPARE(Stored(kVid), stored);
    }

    // On a course's first opening its picture is still on its way when a video is clicked: the
    // video has its renderer, and the picture, once it comes, is kept for when nothing plays. It
    // covers neither the playing video nor the loading display of one still waiting for its file.
    void aLatePictureLeavesTheMediumShown_data() {
        QTest::addColumn<int>("percent"); // of the clip in place: all of it plays, one per cent waits
        QTest::newRow("playing") << 100;
        QTest::newRow("loading") << 1;
    }
    void aLatePictureLeavesTheMediumShown() {
        QFETCH(int, percent);
        const QString picture = Column("path").toString() + "/data/cover.jpg";
        QFile::remove(picture);
        world.Script(R"({"rules": [{"host": "dl", "stall_after": 0},
                                   {"host": "service", "path": "/img/", "hold": true}]})");
        int waiting = 0; // the decoder's reports that it waits for the file; outlives the window
        Win win;
        Reports reports(win.GetEngine());
        win.Course(Id(kLid), Id(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible() && world.sim->Held() == 1, Scaled(10000));
        QVERIFY(win.Main()->Load()->Shown()); // the opening waits for its picture
        // Made before the page could start anything.
        QWidget* renderer = win.Main()->RendererWidget();
        QVERIFY(renderer);
        WMedia* clip = Entry(win, "Clip");
        QVERIFY(clip && Place(clip, world.medium, percent));
        connect(win.Playback(), &PlaybackSession::Loading, &win, [&waiting](double x) { waiting += x < 1; });
        QTest::mouseClick(clip, Qt::LeftButton);
        if (percent == 100) {
            QTRY_VERIFY_WITH_TIMEOUT(reports.AnyPosition() && win.Main()->Renderer()->Frame(), Scaled(15000));
            QVERIFY(renderer->isVisible());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(waiting > 0, Scaled(15000));
            QVERIFY(win.Main()->Load()->isVisible());
        }
        QVERIFY(!win.Picture()->isVisible());

        const Flips view(win.Picture());
        const Flips load(win.Main()->Load());
        world.sim->Release();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(picture).size() > 0 && win.Session()->Images().Pending() == 0,
                                 Scaled(10000));
        // Reports that were on their way when the picture came are shown too.
        QTest::qWait(300);
        QCOMPARE(view.shown, 0);
        QVERIFY(!win.Picture()->isVisible());
        QCOMPARE(win.Main()->RendererWidget(), renderer);
        if (percent == 100) {
            QVERIFY(renderer->isVisible());
            QVERIFY(win.IsPlaying());
        } else {
            QCOMPARE(load.hidden, 0);
            QVERIFY(win.Main()->Load()->isVisible());
        }
        // Kept for when nothing plays.
        win.Stop(Win::StopMode::ClearView);
        QVERIFY(win.Picture()->isVisible());
        QVERIFY(!win.Picture()->Picture().isNull());
        QVERIFY(!renderer->isVisible());
        QVERIFY(!win.Main()->Load()->isVisible());
    }

    // Reports the first medium's run sent before the window left it arrive after the second one was
    // asked for: they must not move the second medium's place nor the footer.
    void reportsOfALeftRunStayWithIt() {
        Win win;
        Reports reports(win.GetEngine());
        WMedia* other = ClipThenLong(win, reports, 1); // it waits for data and reports nothing
        QVERIFY(other);
        Store(kLong, 10);
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 1, Scaled(10000));
        const int seen = reports.seen.size();
        // The window is busy while the clip plays on: its reports wait in the queue.
        QThread::msleep(2500);
        win.Start(other);
        QCoreApplication::sendPostedEvents(&win, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(&reports, QEvent::MetaCall);
        QVERIFY(reports.First(seen, [](int s, bool) { return s >= 1; }) >= 0); // they did arrive late
        QCOMPARE(slider->value(), 0);
        QCOMPARE(win.Current(), static_cast<WContent*>(other));
        win.Stop(Win::StopMode::ClearView);
        QCOMPARE(Stored(kLong), 10);
        QCOMPARE(QueuedSpans(kLong), QString("none"));
    }

    void resume_data() {
        QTest::addColumn<int>("stored"); // -1: none
        QTest::addColumn<bool>("pcont");
        QTest::addColumn<int>("percent"); // of the file in place
        QTest::addColumn<int>("expected");
        QTest::newRow("12 of 45 resumes") << 12 << true << 100 << 12;
        QTest::newRow("31 s before the end resumes") << 14 << true << 100 << 14;
        QTest::newRow("30 s before the end starts at 0") << 15 << true << 100 << 0;
        QTest::newRow("inside the downloaded part resumes") << 6 << true << 25 << 6;
        QTest::newRow("beyond the downloaded part starts at 0") << 13 << true << 25 << 0;
        QTest::newRow("continued playback off starts at 0") << 12 << false << 100 << 0;
        QTest::newRow("nothing stored starts at 0") << -1 << true << 100 << 0;
    }
    void resume() {
        QFETCH(int, stored);
        QFETCH(bool, pcont);
        QFETCH(int, percent);
        QFETCH(int, expected);
        CONFS->pcont = pcont;
        if (stored >= 0)
            Store(kLong, stored);
        Win win;
        win.Main()->Foot()->Rate()->Slider()->setValue(25); // the start is what counts: no need to wait
        Reports reports(win.GetEngine());
        QVERIFY(Play(win, reports, "Long", percent));
        const int available = win.GetEngine()->Available();
        if (percent < 100) // the rows mean what they say about the downloaded part
            QVERIFY2((available > stored) == (expected > 0), qPrintable(QString::number(available)));
        const int first = reports.First(0, [](int, bool) { return true; });
        const int at = reports.seen[first].first;
        if (expected > 0) {
            QVERIFY(reports.seen[first].second);
            QVERIFY2(qAbs(at - expected) <= 1, qPrintable(QString::number(at)));
        } else {
            QCOMPARE(at, 0);
            QVERIFY(!reports.seen[first].second);
        }
        // Whatever the start, the stop stores where playback got to.
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= at + 1, Scaled(10000));
        const int p = slider->value();
        win.Stop(Win::StopMode::ClearView);
        QCOMPARE(Stored(kLong), p);
    }

    void spans_data() {
        QTest::addColumn<int>("rate");   // rate slider: 5 is 1.0x, 25 is 3.0x
        QTest::addColumn<int>("seekAt"); // -1: no seek
        QTest::addColumn<int>("seekTo");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3 s add none") << 5 << -1 << 0 << 3 << "none";
        QTest::newRow("6 s add one") << 25 << -1 << 0 << 6 << "0-1";
        QTest::newRow("12 s from 0 add (0, 2)") << 25 << -1 << 0 << 12 << "0-2";
        QTest::newRow("a seek after 20 s closes (0, 4)") << 25 << 20 << 30 << 37 << "0-4 6-7";
        QTest::newRow("a seek after 3 s closes nothing") << 25 << 3 << 30 << 37 << "6-7";
    }
    void spans() {
        QFETCH(int, rate);
        QFETCH(int, seekAt);
        QFETCH(int, seekTo);
        QFETCH(int, stopAt);
        QFETCH(QString, expected);
        Win win;
        win.Main()->Foot()->Rate()->Slider()->setValue(rate);
        WSlider* slider = win.Main()->Foot()->Position();
        Reports reports(win.GetEngine());
        bool sought = false;
        QString queued;
        // Acting on the reports themselves stops and seeks at exactly the position named.
        reports.each = [&](int seconds, bool afterSeek) {
            if (seconds == seekAt && !afterSeek && !sought) {
                sought = true;
                slider->setValue(seekTo);
            } else if (seconds == stopAt && queued.isEmpty() && (seekAt < 0 || sought)) {
                win.Stop(Win::StopMode::ClearView);
                queued = QueuedSpans(kLong); // before the service acknowledges and deletes it
            }
        };
        QVERIFY(Play(win, reports, "Long"));
        QTRY_VERIFY_WITH_TIMEOUT(!queued.isEmpty(), Scaled(30000));
        QCOMPARE(queued, expected);
        QVERIFY(win.Playback()->History().Spans().isEmpty());
        if (seekAt >= 0) // the seek really landed where it was asked to
            QVERIFY(qAbs(reports.AfterSeek(0) - seekTo) <= 1);
    }

    void positionKeptWhilePlaying() {
        Win win;
        win.Main()->Foot()->Rate()->Slider()->setValue(25);
        Reports reports(win.GetEngine());
        int widest = 0; // between the reported position and the stored one
        reports.each = [&widest](int seconds, bool) {
            widest = std::max(widest, qAbs(seconds - Stored(kLong)));
        };
        QVERIFY(Play(win, reports, "Long"));
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 30, Scaled(30000));
        // Never stopped: what a killed process would leave behind.
        QVERIFY2(widest <= 15, qPrintable(QString::number(widest)));
        QVERIFY2(Stored(kLong) >= 15, qPrintable(QString::number(Stored(kLong))));
        QVERIFY(Stored(kLong) <= slider->value());
        // A jump back is kept as well.
        slider->setValue(2);
        QTRY_VERIFY_WITH_TIMEOUT(Stored(kLong) <= 3, Scaled(10000));
        QVERIFY2(widest <= 15, qPrintable(QString::number(widest)));
    }

    void spansOfAKilledRunAreReportedOnceAtTheNextStart() {
        world.sim->ClearRequests(); // what earlier tests reported
        Snapshot killed;
        int storedAt = 0;
        int landedAt = 0; // the seek lands on a key frame
        {
            Win win;
            win.Main()->Foot()->Rate()->Slider()->setValue(25);
            Reports reports(win.GetEngine());
            // Seek once, so the kept report holds a closed span as well as the open one.
            bool sought = false;
            WSlider* slider = win.Main()->Foot()->Position();
            reports.each = [&](int seconds, bool afterSeek) {
                if (seconds == 10 && !afterSeek && !sought) {
                    sought = true;
                    slider->setValue(20);
                }
            };
            QVERIFY(Play(win, reports, "Long"));
            QTRY_VERIFY2_WITH_TIMEOUT(sought && Stored(kLong) >= 30,
                                      qPrintable(QString("sought %1, stored %2, at %3")
                                                     .arg(sought)
                                                     .arg(Stored(kLong))
                                                     .arg(slider->value())),
                                      Scaled(30000));
            killed = Snapshot::Take();
            storedAt = Stored(kLong);
            landedAt = reports.AfterSeek(0);
            QCOMPARE(QueuedSpans(kLong), QString("none"));
            win.Stop(Win::StopMode::ClearView);
            // The stop queued the final report and dropped the kept one in one step: nothing doubles.
            QCOMPARE(Value("SELECT COUNT(*) FROM metas WHERE key = 2").toInt(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(ReceivedSpans(world).size(), 1, Scaled(10000));
            // Acknowledged, so the next start has nothing to send again.
            QTRY_COMPARE_WITH_TIMEOUT(Value("SELECT COUNT(*) FROM uploads").toInt(), 0, Scaled(10000));
        }
        QVERIFY2(ReceivedSpans(world)[0].startsWith(QString("0-2 %1-").arg(std::lround(landedAt * 0.2))),
                 qPrintable(ReceivedSpans(world)[0]));
        {
            Win win;
            QTest::qWait(500);
        }
        QCOMPARE(ReceivedSpans(world).size(), 1);
        world.sim->ClearRequests();

        // As if the process had been killed at the snapshot instead.
        killed.Restore();
        {
            Win win;
            const QString expected =
                QString("0-2 %1-%2").arg(std::lround(landedAt * 0.2)).arg(std::lround(storedAt * 0.2));
            QTRY_COMPARE_WITH_TIMEOUT(ReceivedSpans(world), QStringList{expected}, Scaled(10000));
            QCOMPARE(Value("SELECT COUNT(*) FROM metas WHERE key = 2").toInt(), 0);
            QCOMPARE(Stored(kLong), storedAt);
            QTRY_COMPARE_WITH_TIMEOUT(Value("SELECT COUNT(*) FROM uploads").toInt(), 0, Scaled(10000));
        }
        // A further start finds nothing left to report.
        {
            Win win;
            QTest::qWait(500);
        }
        QCOMPARE(ReceivedSpans(world).size(), 1);
    }

    void positionStoredOnPause() {
        Win win;
        win.Main()->Foot()->Rate()->Slider()->setValue(25);
        Reports reports(win.GetEngine());
        QVERIFY(Play(win, reports, "Long"));
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 6, Scaled(10000));
        // Short of the periodic store: only the run's first report is kept so far.
        QVERIFY2(Stored(kLong) <= 1, qPrintable(QString::number(Stored(kLong))));
        BButton* play = win.Main()->Foot()->Play();
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(!win.IsPlaying());
        const int paused = Stored(kLong);
        QVERIFY2(qAbs(paused - slider->value()) <= 1,
                 qPrintable(QString("%1 at %2").arg(paused).arg(slider->value())));
        QVERIFY(paused >= 6);
        // Going on stores nothing new until the periodic step is due again.
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(win.IsPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= paused + 4, Scaled(10000));
        QCOMPARE(Stored(kLong), paused);
    }

    void jumpBeyondTheDownloadedPartIsIgnored() {
        Win win;
        Reports reports(win.GetEngine());
        QVERIFY(Play(win, reports, "Long", 25));
        Engine* decoder = win.GetEngine();
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 2, Scaled(10000));
        QVERIFY2(decoder->Available() < 30, qPrintable(QString::number(decoder->Available())));
        const int mark = reports.seen.size();
        slider->setValue(30);
        QVERIFY(!decoder->SeekPending());
        // The next position report puts the handle back where playback is.
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() < 30, Scaled(5000));
        slider->setValue(6);
        QTRY_VERIFY_WITH_TIMEOUT(reports.AfterSeek(mark) >= 0, Scaled(10000));
        QVERIFY2(qAbs(reports.AfterSeek(mark) - 6) <= 1,
                 qPrintable(QString::number(reports.AfterSeek(mark))));
        QVERIFY(win.IsPlaying());
    }

    void deletingThePlayingFile_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("delete") << "Delete File";
        QTest::newRow("cancel") << "Cancel";
    }
    void deletingThePlayingFile() {
        QFETCH(QString, answer);
        Win win;
        Reports reports(win.GetEngine());
        WMedia* clip = Play(win, reports, "Clip");
        QVERIFY(clip);
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 2, Scaled(10000));
        const int p = slider->value();
        // The medium's menu runs its own loop: pick the entry from inside it.
        bool picked = false;
        QTimer::singleShot(300, this, [&picked] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (action->text() == "Delete File") {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    picked = true;
                }
            if (!picked)
                menu->close();
        });
        QTest::mouseClick(clip, Qt::RightButton);
        QVERIFY(picked);
        QTRY_COMPARE_WITH_TIMEOUT(win.findChildren<WDialog*>().size(), 1, Scaled(5000));
        const QList<QPushButton*> buttons =
            win.findChildren<WDialog*>().first()->findChildren<QPushButton*>();
        const auto button = std::find_if(buttons.begin(), buttons.end(),
                                         [&answer](QPushButton* b) { return b->text() == answer; });
        QVERIFY(button != buttons.end());
        (*button)->click();
        if (answer == "Cancel") {
            QVERIFY(QFile::exists(clip->File(0)));
            QVERIFY(win.IsPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(slider->value() > p, Scaled(5000));
            return;
        }
        QVERIFY(!QFile::exists(clip->File(0)));
        // Stopped first: the position was stored, the run ends quietly.
        QVERIFY(!win.IsPlaying());
        QVERIFY(!win.Current());
        QVERIFY(win.GetEngine()->StopRequested());
        const int stored = Stored(kVid);
        QVERIFY2(stored >= p && stored <= p + 1, qPrintable(QString("%1 at %2").arg(stored).arg(p)));
        QTRY_VERIFY_WITH_TIMEOUT(!win.GetEngine()->IsOpen(), Scaled(5000));
        QVERIFY(!win.Main()->Error()->isVisible());
        QCOMPARE(win.CurrentMedia(), clip); // kept for "Retry" and "Redownload"
    }

    void decoderFailureShowsTheErrorOverlay_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // %1: the number shown
        QTest::addColumn<bool>("redownload");
        QTest::newRow("not a media file") << "garbage" << int(failure::NotCourseMedium)
                                          << "This file is not a course file the app can play. Download it "
                                             "again; if the problem persists, contact support."
                                          << true;
        QTest::newRow("cannot be opened")
            << "folder" << 11 << "Error %1 occured while openning the file." << false;
    }
    void decoderFailureShowsTheErrorOverlay() {
        QFETCH(QString, file);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, redownload);
        Win win;
        QVERIFY(OpenCourse(win));
        WMedia* clip = Entry(win, "Clip");
        QVERIFY(clip);
        QFile::remove(clip->File(0));
        if (file == "folder") {
            QVERIFY(QDir().mkpath(clip->File(0)));
        } else {
            QVERIFY(WriteFile(clip->File(0), Garbage(clip->size[0])));
        }
        int reported = 0, sub = 0;
        QObject context;
        connect(win.GetEngine(), &Engine::Error, &context, [&](int, int c, int s, const QString&) {
            handover::Acquire();
            reported = c;
            sub = s;
        });
        QTest::mouseClick(clip, Qt::LeftButton);
        MError* error = win.Main()->Error();
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), Scaled(10000));
        QDir(clip->File(0)).removeRecursively();
        QFile::remove(clip->File(0));
        QCOMPARE(reported, code);
        const QString shown =
            code >= 600 ? QString("%1-%2").arg(code).arg(-qint64(sub)) : QString::number(sub);
        QCOMPARE(error->Message()->text(),
                 message.contains("%1") ? message.arg(QChar(0x200E) + shown + QChar(0x200E)) : message);
        QVERIFY(error->Retry()->isVisible());
        QCOMPARE(error->Redownload()->isVisible(), redownload);
        QVERIFY(!win.IsPlaying());
        QVERIFY(!win.Current());
        QVERIFY(win.Side()->isVisible());
    }

    // A queued medium whose file the background downloader holds while it waits to try again (its
    // server drops every answer): clicking the medium returns only once the downloader has let go
    // of the file, and leaving the medium lets the queue go on with it.
    void queuedFileIsLetGoBeforeItPlays() {
        Win win;
        WMedia* clip = ClipAndQueue(win);
        QVERIFY(clip);
        SDownloads* queue = win.Downloads();
        // Served, so that only the dropped answers keep the downloader waiting.
        const QString name = QString::fromLatin1(clip->id.toHex()) + ".vesk";
        const QString served = world.Root() + QStringLiteral("/%1/%2/").arg(kLid, kCid);
        QVERIFY(QDir().mkpath(served));
        QFile::remove(served + name);
        QVERIFY(QFile::copy(world.medium, served + name));
        const auto unserve = qScopeGuard([&] { QFile::remove(served + name); });
        const auto cleanup = qScopeGuard([] { QSqlQuery("DELETE FROM downloads"); });
        QVERIFY(Queue(win, clip));
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const remote::Request& r : world.sim->Requests())
                    if (r.role == remote::Role::Delivery && r.path.endsWith(name) && r.Query("r") == "0" &&
                        r.Query("f") == "3")
                        return true;
                return false;
            },
            Scaled(10000)));
        QTest::qWait(300); // inside the pause by now
        QVERIFY(queue->Downloader()->Busy());

        QTest::mouseClick(clip, Qt::LeftButton);
        QVERIFY(!queue->Downloader()->Busy());
        QVERIFY(queue->Paused());
        QTRY_VERIFY_WITH_TIMEOUT(win.IsPlaying(), Scaled(15000));

        win.Stop(Win::StopMode::ClearView);
        QVERIFY(!queue->Paused());
        QTRY_VERIFY_WITH_TIMEOUT(queue->Downloader()->Busy(), Scaled(5000));
        QCOMPARE(queue->Entries().size(), 1);
    }

    // While a queued medium plays, the download page's pause button lets the queue run again, but
    // not on the file the player reads and fetches: that one waits until playback ends.
    void pauseButtonLeavesThePlayingFileToThePlayer() {
        Win win;
        WMedia* clip = ClipAndQueue(win);
        QVERIFY(clip);
        SDownloads* queue = win.Downloads();
        QTest::mouseClick(clip, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(win.IsPlaying(), Scaled(15000));
        QVERIFY(queue->Paused());
        const auto cleanup = qScopeGuard([] { QSqlQuery("DELETE FROM downloads"); });
        QVERIFY(Queue(win, clip));

        queue->PauseButton()->click();
        QVERIFY(!queue->Paused());
        QVERIFY(!queue->Downloader()->Busy());
        QCOMPARE(queue->Entries().size(), 1);
        QVERIFY(win.IsPlaying());

        // Playback ends: the file goes back to the queue.
        win.Stop(Win::StopMode::ClearView);
        QTRY_VERIFY_WITH_TIMEOUT(queue->Downloader()->Busy(), Scaled(5000));
    }

    void errorButtonsDoWhatTheySay_data() {
        QTest::addColumn<QString>("fault");     // in place of the file: a folder, garbage or nothing
        QTest::addColumn<QByteArray>("script"); // of the delivery network
        QTest::addColumn<QString>("button");
        QTest::newRow("Retry once the file opens") << "folder" << kNothingSent << "Retry";
        QTest::newRow("Retry once the file is whole") << "garbage" << kNothingSent << "Retry";
        QTest::newRow("Redownload fetches the file anew") << "garbage" << QByteArray("{}") << "Redownload";
        QTest::newRow("Support opens the course's page")
            << "nothing" << QByteArray(R"({"rules": [{"host": "dl", "status": 584}]})") << "Support";
    }
    void errorButtonsDoWhatTheySay() {
        QFETCH(QString, fault);
        QFETCH(QByteArray, script);
        QFETCH(QString, button);
        Win win;
        Reports reports(win.GetEngine());
        QVERIFY(OpenCourse(win));
        WMedia* clip = Entry(win, "Clip");
        QVERIFY(clip);
        // The delivery network holds the real file.
        const QString name = QFileInfo(clip->File(0)).fileName();
        QVERIFY(WriteFile(world.Root() + "/" + kLid + "/" + kCid + "/" + name, Contents(world.medium)));
        world.Script(script);
        QFile::remove(clip->File(0));
        if (fault == "folder")
            QVERIFY(QDir().mkpath(clip->File(0)));
        else if (fault == "garbage")
            QVERIFY(WriteFile(clip->File(0), Garbage(clip->size[0])));
        QTest::mouseClick(clip, Qt::LeftButton);
        MError* error = win.Main()->Error();
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), Scaled(10000));
        const QMap<QString, QPushButton*> buttons{
            {"Retry", error->Retry()}, {"Redownload", error->Redownload()}, {"Support", error->Support()}};
        QPushButton* pressed = buttons.value(button);
        QVERIFY(pressed->isVisible());
        const int starts = reports.Starts();
        world.sim->ClearRequests();

        if (button == "Support") {
            const OpenedUrls desktop;
            QTest::mouseClick(pressed, Qt::LeftButton);
            QCOMPARE(desktop.urls, QList<QUrl>{QUrl(QString("https://") + Edition::Current().supportHost +
                                                    "/" + kLid + "/" + kCid)});
            QCOMPARE(reports.Starts(), starts);
            return;
        }
        if (button == "Retry") { // the user mends the file first
            QDir(clip->File(0)).removeRecursively();
            QVERIFY(Place(clip, world.medium, 100));
        }
        QTest::mouseClick(pressed, Qt::LeftButton);
        // The medium starts again and plays this time.
        QTRY_VERIFY_WITH_TIMEOUT(reports.Starts() == starts + 1 && win.IsPlaying(), Scaled(15000));
        QVERIFY(!error->isVisible());
        QCOMPARE(win.Current(), static_cast<WContent*>(clip));
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 1, Scaled(10000));
        QVector<remote::Request> fetched;
        for (const remote::Request& r : world.sim->Requests())
            if (r.role == remote::Role::Delivery)
                fetched.append(r);
        if (button == "Retry") {
            QVERIFY(fetched.isEmpty()); // the file in place was whole
            return;
        }
        // The garbage was deleted: the fetch began at the first byte and brought the real file.
        QVERIFY(!fetched.isEmpty());
        QCOMPARE(fetched.first().Query("bytes"), QString("0"));
        QTRY_COMPARE_WITH_TIMEOUT(Contents(clip->File(0)), Contents(world.medium), Scaled(10000));
    }

    // A restart (after a language change or a reset) ends the run as a close does: the medium stops,
    // its place is stored and its watch report queued for the next start to send. Last of all: the
    // close ends the application's event loop, and Qt then leaves every later nested one (a menu's,
    // a dialog's) at once.
    void restartKeepsThePlaceAndQueuesTheReport() {
        Win win;
        win.Main()->Foot()->Rate()->Slider()->setValue(25);
        Reports reports(win.GetEngine());
        QVERIFY(Play(win, reports, "Long"));
        WSlider* slider = win.Main()->Foot()->Position();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 8, Scaled(20000));
        QCOMPARE(QueuedSpans(kLong), QString("none"));
        const int at = slider->value();
        QVERIFY(restart::Now());
        QVERIFY(!win.isVisible());
        QVERIFY(!win.IsPlaying());
        // Where it was, give or take what played while the window closed (at 3x).
        QVERIFY2(Stored(kLong) >= at - 1 && Stored(kLong) <= at + 3,
                 qPrintable(QString("stored %1, at %2").arg(Stored(kLong)).arg(at)));
        const QString spans = QueuedSpans(kLong);
        QVERIFY2(spans.startsWith("0-") && spans != "0-0", qPrintable(spans));
        // Queued, not kept aside as a killed run's would be.
        QCOMPARE(Value("SELECT COUNT(*) FROM metas WHERE key = 2").toInt(), 0);
    }
};

QTEST_MAIN(TestWinPlay)
#include "tst_win_play.moc"
