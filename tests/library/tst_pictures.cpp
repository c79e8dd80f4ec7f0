/*
 * Tests how course pictures are fetched into a folder. A test puts bytes on a local simulator,
 * asks Pictures for a name, waits for the callback, then compares the folder, the callback count
 * and the requests made. One simulator serves the whole run and is reached as an HTTP proxy, while
 * the network manager, the Pictures object and the course folder are made anew before each test
 * function or data row. Requests are seen from both ends: RecordingNet notes them as the program
 * issues them, the simulator as they arrive.
 */
#include "app/Main.h"
#include "base/Edition.h"
#include "base/Network.h"
#include "library/Pictures.h"
#include "support/Memory.h"
#include "support/Volume.h"
#include "tools/tarnel-remote/Simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A noisy picture: it does not compress, so a transfer cut short really is short.
QByteArray PictureBytes(int seed) {
    // The seed sets both the size and the noise: 3 gives a 43 by 33 picture. The same seed gives
    // the same bytes again, so a test can call this a second time to get the expected contents
    // instead of keeping them.
    QImage image(40 + seed, 30 + seed, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    // QBuffer writes straight into `bytes`, so nothing needs flushing before the array is
    // returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// JSON written with single quotes, for legibility.
QByteArray J(const char* text) {
    // Turns {'status': 500} into {"status": 500}. The replacement is blind, so no value in the
    // text may contain an apostrophe.
    QByteArray json(text);
    json.replace('\'', '"');
    return json;
}

// Creates missing parent folders and replaces what the file held. A short write counts as failure;
// an empty array writes 0 bytes, which equals its size, so it makes an empty file and returns
// true.
bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sorted by name so that it can be compared with a literal list. Hidden entries are asked for so
// that leftover temporary files show, and System entries because Qt lists a symbolic link with a
// missing target only with that flag. A missing folder gives an empty list.
QStringList Listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name);
}

// What a refused answer may leave the process holding at its peak: the picture's ceiling once in
// Qt's buffer, and as much again for its network thread's own reading ahead. Without a ceiling an
// endless answer grows it by a hundred MiB a second.
constexpr qint64 kRefusedPeakKb = 3 * Pictures::AnswerCeiling.bytes / 1024;

} // namespace

// The window's manager, also noting the order in which requests go out.
class RecordingNet : public QNetworkAccessManager {
    Q_OBJECT
public:
    // Decoded paths in the order of issue, kept for the life of the manager, so a second call to
    // Pictures adds to the same list.
    QStringList paths;

protected:
    // QNetworkAccessManager sends its requests through this virtual. The path is noted before the
    // base class starts anything, so a test can check the list without running the event loop
    // first.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        paths << request.url().path(QUrl::FullyDecoded);
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// The members go in reverse order of declaration: pictures before the manager it points to, then
// the simulator, and the temporary folder that holds all the files last.
class TestPictures : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString root;   // the simulator's files
    QString course; // a course folder; its "data" is where pictures go
    QString data;
    std::unique_ptr<remote::Simulator> sim;
    std::unique_ptr<RecordingNet> net;
    std::unique_ptr<Pictures> pictures;

    // A failed QVERIFY in a helper marks the test as failed but returns from the helper alone; the
    // calling test runs on.
    void Serve(const QString& name, const QByteArray& bytes) { QVERIFY(Write(root + "/img/" + name, bytes)); }
    // Takes a JSON array and wraps it in the object a script is read from, so "[]" gives a script
    // without rules. The script stays in force until the next SetScript, which `init` calls with
    // an empty one.
    void Rules(const QByteArray& rules) {
        QString error;
        sim->SetScript(remote::Script::FromJson("{\"rules\": " + rules + "}", &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // An empty folder beside the course, for links to point at.
    QString Outside() const {
        // The temporary folder lasts for the whole run, so what an earlier row left here has to be
        // removed first.
        const QString outside = tmp.path() + "/outside";
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        return outside;
    }
    // Only paths under "/img/" are counted, in the order the simulator recorded them, so another
    // kind of request would not upset the comparisons.
    QStringList ImageRequests() const {
        QStringList paths;
        for (const remote::Request& r : sim->Requests())
            if (r.path.startsWith("/img/"))
                paths << r.path;
        return paths;
    }

private Q_SLOTS:
    void initTestCase() {
        Main::Look(*qApp);
        root = tmp.path() + "/remote";
        course = tmp.path() + "/courses/one";
        data = course + "/data";
        sim = std::make_unique<remote::Simulator>(Edition::Current(), root);
        // Start returns an empty string when it succeeds and the reason otherwise, which becomes
        // the failure message.
        const QString started = sim->Start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // The port is asked for after Start. Both variables are set before `init` makes the first
        // manager, and both schemes go to the same local address.
        const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(sim->Port());
        qputenv("http_proxy", proxy);
        qputenv("https_proxy", proxy);
        QVERIFY(Network::TrustCaFile(sim->CaFile()));
    }
    // Runs before each test function and each data row. The course folder, the script and the
    // request log start empty, so counts can be compared with absolute numbers. The files under
    // `root` are not removed: a picture served by one row is still there for the next.
    void init() {
        QDir(course).removeRecursively();
        QVERIFY(QDir().mkpath(data));
        sim->SetScript(remote::Script());
        sim->ClearRequests();
        net = std::make_unique<RecordingNet>();
        // 60 s is far more than the 5 s a QTRY_COMPARE waits by default, so this timeout does not
        // end a stalled request before the test has given up on it.
        net->setTransferTimeout(60000);
        net->setAutoDeleteReplies(true);
        QVERIFY(Network::Configure(net.get()));
        pictures = std::make_unique<Pictures>(net.get(), API, data);
    }
    // `pictures` holds a plain pointer to the manager and therefore goes first; managerGoesFirst
    // covers the opposite order. Resetting a pointer that a test has already emptied does nothing.
    void cleanup() {
        pictures.reset();
        net.reset();
    }
    void cleanupTestCase() { sim.reset(); }

    void fetchesOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "cover.png";
        // Unencoded, '#' would begin a fragment and, in the next row, '?' a query, and the server
        // would be asked for a shorter name.
        QTest::newRow("space and hash") << "my picture #1.png";
        QTest::newRow("percent, question mark, ampersand") << "100% ?&x=1.png";
        QTest::newRow("non-latin") << "تصویر.jpg";
        // Escapes are part of the name, never decoded into a way out.
        QTest::newRow("encoded climbing") << "%2e%2e%2fescaped.png";
        QTest::newRow("encoded backslash") << "%2E%2E%5Cescaped.png";
    }
    void fetchesOnce() {
        QFETCH(QString, name);
        const QByteArray bytes = PictureBytes(3);
        Serve(name, bytes);
        int done = 0;
        // A counter, not a flag, so that a callback run twice is noticed.
        pictures->Image(name, [&done] { ++done; });
        QTRY_COMPARE(done, 1);
        QCOMPARE(Read(data + "/" + name), bytes);
        QCOMPARE(pictures->Pending(), 0);
        // The simulator reports the very name that was asked for, '#', '?' and '%' included, so
        // all of it travelled as part of the path.
        QCOMPARE(ImageRequests(), QStringList{"/img/" + name});
        const remote::Request& r = sim->Requests().last();
        QCOMPARE(r.method, QString("GET"));
        QCOMPARE(r.host, Edition::Current().serviceHost);
        QCOMPARE(r.Query("u"), Edition::Current().publisherId);
        QCOMPARE(r.Query("p"), QString("2"));

        // There now, so never fetched again.
        pictures->Image(name, [&done] { ++done; });
        // Compared without waiting: for a file already there the callback runs inside Image,
        // before it returns. The turn of the event loop that follows would bring out a second,
        // queued call.
        QCOMPARE(done, 2);
        QCoreApplication::processEvents();
        QCOMPARE(done, 2);
        QCOMPARE(ImageRequests().size(), 1);
    }

    // Presence alone decides, not content: even a file of 0 bytes is left as it is and not
    // fetched. That is why a failed download must not leave a partial file, which would pass for
    // the picture from then on.
    void existingFileIsComplete() {
        Serve("cover.png", PictureBytes(1));
        QVERIFY(Write(data + "/cover.png", QByteArray()));
        int done = 0;
        pictures->Image("cover.png", [&done] { ++done; });
        QCOMPARE(done, 1);
        QCOMPARE(QFileInfo(data + "/cover.png").size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(done, 1);
        QVERIFY(ImageRequests().isEmpty());
        // The simulator's log could lag behind; this list would show a request at the moment it
        // was issued.
        QVERIFY(net->paths.isEmpty());
    }

    // Names from the description never lead out of the data folder.
    void refusedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("parent") << "..";
        QTest::newRow("climbing") << "../escaped.png";
        QTest::newRow("deep climbing") << "../../../escaped.png";
        QTest::newRow("subfolder") << "sub/escaped.png";
        QTest::newRow("backslash") << "..\\escaped.png";
        QTest::newRow("absolute") << tmp.path() + "/escaped.png";
        // Two dots in a row refuse a name even where they do not form a path component of their
        // own.
        QTest::newRow("dots inside") << "a..b.png";
        QTest::newRow("the folder itself") << ".";
        QTest::newRow("the folder itself, spaced") << " . ";
    }
    void refusedNames() {
        QFETCH(QString, name);
        // The server does have a picture called "escaped.png", so an empty folder afterwards is
        // not just the result of nothing being served.
        Serve("escaped.png", PictureBytes(2));
        // Both levels are compared because the names aim at different ones. From courses/one/data,
        // "../escaped.png" would land in the course folder, and "../../../escaped.png" in the top
        // temporary folder, as would the absolute path.
        const QStringList courseBefore = Listing(course);
        const QStringList topBefore = Listing(tmp.path());
        int done = 0;
        pictures->Image(name, [&done] { ++done; });
        // A refused name still gets its callback, at once, so whoever waits for the picture goes
        // on without it.
        QCOMPARE(done, 1);
        QCOMPARE(pictures->Pending(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(done, 1);
        QVERIFY(net->paths.isEmpty());
        QVERIFY(Listing(data).isEmpty());
        QCOMPARE(Listing(course), courseBefore);
        QCOMPARE(Listing(tmp.path()), topBefore);
        QVERIFY(!Pictures::Safe(name));
    }

    void safeNames_data() {
        QTest::addColumn<QString>("name");
        // The other side of the rule: a leading dot or an inner space is accepted, though "."
        // alone and a blank name are not.
        QTest::newRow("plain") << "cover.png";
        QTest::newRow("leading dot") << ".hidden.png";
        QTest::newRow("space inside") << "a b.png";
    }
    void safeNames() {
        QFETCH(QString, name);
        QVERIFY(Pictures::Safe(name));
    }

    // A failed request leaves no file, so the next opening tries again; `done` runs all the same.
    void failures_data() {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<bool>("served");
        // Has to stay the first row. The served files outlive a row, and each row ends by serving
        // "broken.png", so later on the picture would be on the server.
        QTest::newRow("not on the server") << QByteArray("[]") << false;
        QTest::newRow("server error") << J("[{'host': 'service', 'path': '/img/', 'status': 500}]") << true;
        QTest::newRow("redirected")
            << J("[{'host': 'service', 'path': '/img/', 'status': 302, 'location': 'https://elsewhere/'}]")
            << true;
        // The picture of seed 40 has 80 by 70 noisy pixels, 16800 bytes before packing, so 500
        // bytes end well inside it.
        QTest::newRow("connection dropped halfway")
            << J("[{'host': 'service', 'path': '/img/', 'drop_after': 500}]") << true;
        // Only the length the head announces can end it: no body byte ever comes.
        QTest::newRow("announced far beyond the ceiling")
            << J("[{'host': 'service', 'path': '/img/', 'length': 99999999999, 'stall_after': 0}]") << true;
        QTest::newRow("without end") << J("[{'host': 'service', 'path': '/img/', 'endless': true}]") << true;
    }
    void failures() {
        QFETCH(QByteArray, rules);
        QFETCH(bool, served);
        Rules(rules);
        if (served)
            Serve("broken.png", PictureBytes(40));
        int done = 0;
        pictures->Image("broken.png", [&done] { ++done; });
        QTRY_COMPARE(done, 1);
        QCOMPARE(ImageRequests(), QStringList{"/img/broken.png"});
        // Hidden files are listed too, so this also rules out a temporary file left behind.
        QVERIFY(Listing(data).isEmpty());
        QCOMPARE(pictures->Pending(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(done, 1);

        // The next attempt fetches it.
        sim->SetScript(remote::Script());
        Serve("broken.png", PictureBytes(40));
        // The same object is asked for the same name, which shows that it does not remember the
        // failure.
        pictures->Image("broken.png", [&done] { ++done; });
        QTRY_COMPARE(done, 2);
        QCOMPARE(Read(data + "/broken.png"), PictureBytes(40));
    }

    // A picture whose bytes never end is refused once the ceiling is passed, and the process's
    // memory stays where it was; the picture is then missing, as after any failure.
    void anEndlessPictureLeavesMemoryFlat() {
        Rules(J("[{'host': 'service', 'path': '/img/', 'endless': true}]"));
        Serve("endless.png", PictureBytes(9));
        // The peak is a high-water mark. Started over here, it begins near the present use, so the
        // difference below is what this request added and not what earlier tests used.
        QVERIFY(memory::ResetPeak());
        const qint64 before = memory::PeakKb();
        QVERIFY(before > 0);
        int done = 0;
        pictures->Image("endless.png", [&done] { ++done; });
        // More than the default 5 s, as the bytes up to the ceiling have to arrive first.
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);
        const qint64 grown = memory::PeakKb() - before;
        qInfo("the peak grew by %lld KiB", grown);
        QVERIFY(grown < kRefusedPeakKb);
        QVERIFY(Listing(data).isEmpty());
        QCOMPARE(pictures->Pending(), 0);
    }

    // A symbolic link where a picture goes is never written through, whatever it points at and
    // whenever it was planted: the file it names stays as it was (or missing), the link stays.
    void aPlantedLinkIsNotFollowed_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("whileFetching");
        // QFileInfo::exists follows links, so a link to a missing file looks like no file at all.
        // This row fails if that is the only question asked before writing.
        QTest::newRow("to a missing file outside") << false << false;
        QTest::newRow("to a file outside") << true << false;
        QTest::newRow("planted while the picture comes") << false << true;
    }
    void aPlantedLinkIsNotFollowed() {
        QFETCH(bool, targetExists);
        QFETCH(bool, whileFetching);
        const QString outside = Outside();
        QVERIFY(QFileInfo(outside).isDir());
        const QString target = outside + "/target.png";
        if (targetExists)
            QVERIFY(Write(target, "kept"));
        Serve("cover.png", PictureBytes(11));
        const QString place = data + "/cover.png";
        int done = 0;
        if (whileFetching) {
            Rules(J("[{'host': 'service', 'path': '/img/', 'hold': true}]"));
            pictures->Image("cover.png", [&done] { ++done; });
            // Once the simulator holds the request, the check made before fetching is over. The
            // link planted now can be noticed only when the picture is written, which cannot
            // happen until Release lets the answer go.
            QTRY_COMPARE(sim->Held(), 1);
            QVERIFY(QFile::link(target, place));
            sim->Release();
        } else {
            QVERIFY(QFile::link(target, place));
            pictures->Image("cover.png", [&done] { ++done; });
            QCOMPARE(done, 1);
            QVERIFY(net->paths.isEmpty());
        }
        QTRY_COMPARE(done, 1);
        QCOMPARE(pictures->Pending(), 0);
        // Writing through the link would have created the missing target or changed the existing
        // one.
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(Read(target), QByteArray("kept"));
        QCOMPARE(Listing(outside), targetExists ? QStringList{"target.png"} : QStringList());
        QVERIFY(QFileInfo(place).isSymLink());
        QCOMPARE(QFileInfo(place).symLinkTarget(), target);
        QCOMPARE(Listing(data), QStringList{"cover.png"});
    }

    // What the writer counts on when a link comes between its open and its commit: the rename
    // replaces the link itself, and the file the link named keeps its bytes.
    void theRenameReplacesALinkPlantedAfterTheOpen() {
        const QString outside = Outside();
        QVERIFY(QFileInfo(outside).isDir());
        QVERIFY(Write(outside + "/target.png", "kept"));
        const QString place = data + "/cover.png";
        QSaveFile out(place);
        // QSaveFile follows a link it finds when it opens, so the link has to be planted after
        // this call. From here the bytes go to a temporary file beside `place`, which commit
        // renames.
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(outside + "/target.png", place));
        QCOMPARE(out.write("picture"), qint64(7));
        QVERIFY(out.commit());
        QVERIFY(!QFileInfo(place).isSymLink());
        QCOMPARE(Read(place), QByteArray("picture"));
        QCOMPARE(Read(outside + "/target.png"), QByteArray("kept"));
    }

    // The folder to save in does not exist. The request still goes out, the write fails, the
    // callback runs once, and the folder is not created on the way.
    void unwritableFolder() {
        Serve("cover.png", PictureBytes(5));
        pictures->SetFolder(course + "/missing");
        int done = 0;
        pictures->Image("cover.png", [&done] { ++done; });
        QTRY_COMPARE(done, 1);
        QCOMPARE(ImageRequests().size(), 1);
        QVERIFY(!QFileInfo::exists(course + "/missing"));
        QCoreApplication::processEvents();
        QCOMPARE(done, 1);
    }

    // A full disk or a read-only folder leaves no picture behind, not even half of one, and none
    // of the writer's temporary files; once the disk is usable, the picture comes whole.
    void fullOrReadOnlyDiskLeavesNoHalfPicture_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full") << false;
        QTest::newRow("read-only") << true;
    }
    void fullOrReadOnlyDiskLeavesNoHalfPicture() {
        QFETCH(bool, readOnly);
        Volume volume(512);
        if (!volume.Ok())
            QSKIP(qPrintable("cannot mount a small volume here: " + volume.Problem()));
        // Forty pictures run together, about 369000 bytes of noise before packing. The result is
        // no valid PNG as a whole, which does not matter here as the bytes are compared and never
        // decoded.
        QByteArray bytes;
        for (int i = 0; i < 40; ++i)
            bytes += PictureBytes(i);
        QVERIFY(bytes.size() > 64 * 1024);
        Serve("big.png", bytes);
        pictures->SetFolder(volume.Path());
        QVERIFY(readOnly ? volume.Remount("ro") : volume.Fill(32));
        int done = 0;
        pictures->Image("big.png", [&done] { ++done; });
        QTRY_COMPARE(done, 1);
        // The full volume still holds the ".filler" file that used up its space; anything beside
        // it would be a remnant of the picture.
        QCOMPARE(QDir(volume.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 readOnly ? QStringList() : QStringList{".filler"});

        volume.Free();
        QVERIFY(volume.Remount("rw"));
        pictures->Image("big.png", [&done] { ++done; });
        QTRY_COMPARE(done, 2);
        QCOMPARE(Read(volume.Path() + "/big.png"), bytes);
    }

    // A picture goes to the folder that was set when it was asked for. The event loop does not run
    // between Image and SetFolder, so the request is surely still under way when the folder
    // changes.
    void folderOfTheRequest() {
        Serve("cover.png", PictureBytes(6));
        int done = 0;
        pictures->Image("cover.png", [&done] { ++done; });
        QVERIFY(QDir().mkpath(course + "/other"));
        pictures->SetFolder(course + "/other");
        QTRY_COMPARE(done, 1);
        QCOMPARE(Read(data + "/cover.png"), PictureBytes(6));
        QVERIFY(Listing(course + "/other").isEmpty());
    }

    // Every picture the items name, nested items first, all under way at once.
    void prefetch() {
        // The order expected from the items below: "b.png" and "c.png" lie inside the item of
        // "a.png" and come before it, and in the last item with pictures the single "img",
        // "f.png", precedes its "imgs".
        const QStringList names{"b.png",  "c.png", "a.png", "q1.png", "q2.png",
                                "q3.png", "f.png", "d.png", "e.png"};
        for (int i = 0; i < names.size(); ++i)
            Serve(names[i], PictureBytes(10 + i));
        const QJsonArray items =
            QJsonDocument::fromJson(
                J("[ "
                  "{'type': 'seg', 'img': 'a.png', 'items': [{'img': 'b.png'}, {'items': [{'img': "
                  "'c.png'}]}]}, "
                  "{'type': 'exam', 'items': [{'imgs': ['q1.png', 'q2.png']}, {'imgs': ['q3.png']}]}, "
                  "{'type': 'aud', 'imgs': ['d.png', 'e.png'], 'img': 'f.png'}, "
                  "{'type': 'vid'}, "
                  "'not an object' "
                  "]"))
                .array();
        // A mistake in the JSON would give an empty array, and the test would then compare
        // nothing; the string counts as the fifth entry.
        QCOMPARE(items.size(), 5);
        pictures->Images(items);
        QStringList expected;
        for (const QString& n : names)
            expected << "/img/" + n;
        // Checked before the event loop runs, so all nine requests were issued by the one call.
        // The simulator may see them in another order, since they travel side by side.
        QCOMPARE(net->paths, expected);
        QTRY_COMPARE(pictures->Pending(), 0);
        QTRY_COMPARE(Listing(data).size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(Read(data + "/" + names[i]), PictureBytes(10 + i));
        QCOMPARE(ImageRequests().size(), names.size());

        // A second opening finds them all.
        pictures->Images(items);
        QCOMPARE(net->paths.size(), names.size());
    }

    void prefetchSkipsPresentAndRefused() {
        Serve("new.png", PictureBytes(30));
        QVERIFY(Write(data + "/old.png", "kept"));
        pictures->Images(
            QJsonDocument::fromJson(J("[{'imgs': ['old.png', '../x.png', '', 'new.png']}]")).array());
        QCOMPARE(net->paths, QStringList{"/img/new.png"});
        // Read gives "<missing>" until the file is there, so the comparison is simply tried again.
        QTRY_COMPARE(Read(data + "/new.png"), PictureBytes(30));
        QCOMPARE(Read(data + "/old.png"), QByteArray("kept"));
    }

    // Destroyed with its owner: what still runs is aborted and its `done` dropped.
    void ownerGoesFirst() {
        Rules(J("[{'host': 'service', 'path': '/img/', 'stall_after': 0}]"));
        Serve("slow.png", PictureBytes(7));
        int done = 0;
        pictures->Image("slow.png", [&done] { ++done; });
        // Once the request has arrived and its answer stalls, it is certain to be running when its
        // owner is destroyed.
        QTRY_COMPARE(ImageRequests().size(), 1);
        QCOMPARE(pictures->Pending(), 1);
        pictures.reset();
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions alone, so they are delivered by hand. A callback
        // hanging on the deletion of a reply would show now, while `done` still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(done, 0);
        QVERIFY(Listing(data).isEmpty());
    }

    // The manager going first fails the request: `done` still runs, once.
    void managerGoesFirst() {
        Rules(J("[{'host': 'service', 'path': '/img/', 'stall_after': 0}]"));
        Serve("slow.png", PictureBytes(8));
        int done = 0;
        pictures->Image("slow.png", [&done] { ++done; });
        QTRY_COMPARE(ImageRequests().size(), 1);
        net.reset();
        // No event loop in between: the callback ran while the manager was being destroyed.
        QCOMPARE(done, 1);
        QCOMPARE(pictures->Pending(), 0);
        // Pictures now outlives the manager it was given; its own end must not bring a second
        // callback.
        pictures.reset();
        QCOMPARE(done, 1);
        QVERIFY(Listing(data).isEmpty());
    }
};

// The classes with Q_OBJECT are defined in a source file and not in a header, so the moc output
// has to be included below them.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
