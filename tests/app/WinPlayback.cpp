/*
 * Drives the real window through playback and records what the decoder reports. `Reports` appends
 * each start and position signal to one list, and the tests search it by index. `PlayEntry` joins
 * the other helpers: it opens the course if needed, finds the medium, swaps in a partial file,
 * clicks, and waits for a position newer than the click. The waits run the event loop, so signals
 * are delivered meanwhile.
 */
#include "WinPlayback.h"

#include "app/Win.h"
#include "base/Engine.h"
#include "library/MImage.h"
#include "library/SCourse.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "support/MediaFixtures.h"
#include "ui/MLoad.h"
#include "ui/WMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace wintest {

// External linkage comes from the header's `extern` declaration; without that include a
// namespace-scope const array would be local to this file.
const char kLong[] = "0123456789abcdef0123456a";

// A start is stored as second −1, which keeps runs and positions in one ordered list. A position
// is appended before `each` runs, so the callback finds its own report already in `seen`.
Reports::Reports(Engine* decoder) {
    connect(decoder, &Engine::Began, this, [this](int) { seen.append(qMakePair(-1, false)); });
    connect(decoder, &Engine::Playing, this, [this](int, int seconds, bool afterSeek) {
        seen.append(qMakePair(seconds, afterSeek));
        if (each)
            each(seconds, afterSeek);
    });
}

// Start markers are skipped: with (−1, false), (0, false), (7, true) stored, a test for the seek
// flag gives index 2.
int Reports::First(int from, const std::function<bool(int, bool)>& test) const {
    for (int i = from; i < seen.size(); ++i)
        if (seen[i].first >= 0 && test(seen[i].first, seen[i].second))
            return i;
    return -1;
}

int Reports::AfterSeek(int from) const {
    const int i = First(from, [](int, bool afterSeek) { return afterSeek; });
    return i < 0 ? -1 : seen[i].first;
}

int Reports::Starts() const {
    return int(
        std::count_if(seen.begin(), seen.end(), [](const QPair<int, bool>& r) { return r.first == -1; }));
}

WMedia* Entry(Win& win, const QString& title) {
    const QList<WMedia*> all = win.Side()->course->findChildren<WMedia*>();
    const auto it = std::find_if(all.begin(), all.end(), [&title](WMedia* m) { return m->title == title; });
    return it == all.end() ? nullptr : *it;
}

bool OpenCourse(Win& win) {
    win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
    return QTest::qWaitFor([&win] { return win.Side()->course->isVisible() && win.Picture()->isVisible(); },
                           Scaled(10000));
}

QString CoursePage(const Win& win, bool passes) {
    const SCourse* page = win.Side()->course;
    QList<WContent*> contents = page->content->findChildren<WContent*>();
    // Sorted by number so the text does not depend on the order of the widget tree.
    std::sort(contents.begin(), contents.end(),
              [](WContent* a, WContent* b) { return a->number < b->number; });
    QStringList parts{page->title->text()};
    for (WContent* c : contents) {
        const auto* exam = qobject_cast<WExam*>(c);
        parts << QString::number(c->number) + " " + c->name + (passes && exam && exam->passed ? "+" : "");
    }
    return parts.join(" | ");
}

bool OpenAndSettle(Win& win) {
    win.Course(Id(kLid), Id(kCid));
    return QTest::qWaitFor([&win] { return win.Side()->course->isVisible(); }, Scaled(5000)) &&
           QTest::qWaitFor([&win] { return !win.Main()->Load()->Shown(); }, Scaled(5000));
}

bool Place(const WMedia* m, const QString& source, int percent) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = in.readAll();
    // The source is already in memory here, so a failed open leaves the medium's old file in
    // place.
    QFile::remove(m->File(0));
    // The product is taken in 64 bits: 30,000,000 bytes times 100 would overflow an int. The
    // division rounds down, so 50 per cent of 1001 bytes is 500.
    return WriteFile(m->File(0), all.left(int(qint64(all.size()) * percent / 100)));
}

WMedia* PlayEntry(Win& win, Reports& reports, const QString& title, const QString& source, int percent) {
    if (!win.CourseOpen() && !OpenCourse(win))
        return nullptr;
    WMedia* m = Entry(win, title);
    if (!m || !Place(m, source, percent))
        return nullptr;
    // Taken before the click, so reports of an earlier run cannot satisfy the wait below.
    const int mark = reports.seen.size();
    QTest::mouseClick(m, Qt::LeftButton);
    const bool started = QTest::qWaitFor(
        [&] {
            return win.IsPlaying() && win.GetEngine()->IsOpen() &&
                   reports.First(mark, [](int, bool) { return true; }) >= 0;
        },
        Scaled(15000));
    return started ? m : nullptr;
}

namespace {

// Returns an empty string on success; `file` is left untouched when the fixture fails.
QString AddLong(World& world, QString* file) {
    const QString dir = world.Path() + "/long";
    QDir().mkpath(dir);
    const fixtures::Fixture f = fixtures::MakeFixture(dir, 45, true);
    if (!f.Ok())
        return f.error;
    *file = f.vesk;
    const QJsonObject item{{"type", "vid"},           {"_id", kLong},
                           {"name", "Long"},          {"stat", 1},
                           {"time", 45000},           {"size", QJsonArray{int(QFileInfo(*file).size()), 0}},
                           {"cdn", QJsonArray{1, 0}}, {"items", QJsonArray()}};
    return world.InsertItems(2, {item}, 4243) ? QString() : QStringLiteral("course description");
}

} // namespace

// The first failure is the one returned, since "Long" is added only after the world's own setup
// succeeded.
QString SetUpPlayback(World& world, QString* longFile) {
    QString error = world.Setup();
    if (error.isEmpty())
        error = AddLong(world, longFile);
    world.Script(R"({"rules": [{"host": "dl", "stall_after": 0}]})");
    return error;
}

} // namespace wintest
