#include "hooks/TestDrive.h"

#include "app/PlaybackSession.h"
#include "app/Win.h"
#include "base/Engine.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "ui/WFoot.h"
#include "ui/WMain.h"
#include "widgets/BButton.h"
#include "widgets/WSlider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <cstdio>

namespace TestDrive {

namespace {

constexpr int LookMs = 100;
// Closer than this to the end, the video starts over, so that every run has something to watch.
constexpr int EndMargin = 8;
// Playback holds the download queue, so the driver plays and rests in turns of these lengths.
constexpr int PlayMs[] = {12000, 40000};
constexpr int RestMs[] = {2000, 6000};

int Between(const int (&range)[2]) {
    return QRandomGenerator::global()->bounded(range[0], range[1]);
}

void Print(const char* what, long value) {
    std::printf("%s %ld\n", what, value);
    std::fflush(stdout);
}

long LastUpload() {
    QSqlQuery q(QStringLiteral("SELECT MAX(id) FROM uploads"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The course's media once its tree is built; empty before.
QList<WMedia*> Media(Win* win) {
    return win->CourseOpen() ? win->Side()->findChildren<WMedia*>() : QList<WMedia*>();
}

WMedia* FirstVideo(const QList<WMedia*>& media) {
    for (WMedia* m : media)
        if (!m->audio)
            return m;
    return nullptr;
}

// Runs on the GUI thread every LookMs for the window's life.
class Driver : public QObject {
public:
    explicit Driver(Win* window) : QObject(window), win(window) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Driver::Look);
        timer->start(LookMs);
        // The run's first position is also the first resume point stored; until then the place
        // stored before stands, and the slider's value says nothing of this run.
        connect(win->Playback(), &PlaybackSession::Playing, this, [this] { reported = true; });
        connect(win->Playback(), &PlaybackSession::Failed, this, [](int code) { Print("failure", code); });
    }

private:
    void Look() {
        if (!opened) {
            QSqlQuery q(QStringLiteral("SELECT lid, cid FROM courses ORDER BY rowid LIMIT 1"));
            if (!q.next())
                return;
            opened = true;
            win->Course(q.value(0).toByteArray(), q.value(1).toByteArray());
            return;
        }
        if (!video) {
            const QList<WMedia*> media = Media(win);
            video = FirstVideo(media);
            if (!video)
                return;
            for (WMedia* m : media)
                if (m != video)
                    m->Enqueue(m->Variant());
            Play();
            return;
        }
        if (phase.elapsed() >= phaseMs) {
            playing ? Rest() : Play();
            return;
        }
        // Before the run reports, the slider still shows the last one's place.
        if (!playing || !reported || !win->IsPlaying())
            return;
        WSlider* slider = win->Main()->Foot()->Position();
        const int at = slider->value();
        if (win->IsPlaying() && slider->maximum() > EndMargin && at >= slider->maximum() - EndMargin) {
            slider->setValue(0);
            return;
        }
        if (at != shown) {
            shown = at;
            Print("position", at);
        }
    }

    void Play() {
        playing = true;
        reported = false;
        shown = -1;
        win->Start(video);
        phase.start();
        phaseMs = Between(PlayMs);
    }

    // Stopping queues the watch report and lets the download queue go on. Prints whether it did
    // queue one (a stop too soon after the start has nothing to report).
    void Rest() {
        playing = false;
        const long before = LastUpload();
        win->Stop(Win::StopMode::ClearView);
        Print("stopped", LastUpload() > before ? 1 : 0);
        phase.start();
        phaseMs = Between(RestMs);
    }

    Win* const win;
    bool opened = false;
    WMedia* video = nullptr;
    int shown = -1;
    bool playing = false;
    bool reported = false; // the current run has reported a position
    QElapsedTimer phase;
    int phaseMs = 0;
};

// The soak's rhythm: a seek every few seconds, a segment folded or unfolded now and then, a visit
// to the other course every half minute to a minute, long enough there for its tree to settle.
constexpr int SeekMs[] = {3000, 7000};
constexpr int FoldMs[] = {10000, 20000};
constexpr int SwitchMs[] = {30000, 60000};
constexpr int VisitMs[] = {2000, 5000};
// Played to its end, the video pauses; after this long the soak plays it on, as a user would.
constexpr int ResumeMs = 2000;
// No slider value is one less than this.
constexpr int Unseen = -2;
constexpr int PlayedStep = 10;

QByteArray FirstCid() {
    QSqlQuery q(QStringLiteral("SELECT cid FROM courses ORDER BY rowid LIMIT 1"));
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

QByteArray OtherCid(const QByteArray& first) {
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT cid FROM courses WHERE cid != ? ORDER BY rowid LIMIT 1"));
    q.addBindValue(first);
    return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

// A medium whose file is all there plays without the network, so the soak measures the player and
// not the delivery.
bool Whole(const WMedia* m) {
    const int variant = m->Variant();
    const QFileInfo file(m->File(variant));
    return file.exists() && file.size() >= m->size[variant];
}

WMedia* LocalVideo(const QList<WMedia*>& media) {
    for (WMedia* m : media)
        if (!m->audio && Whole(m))
            return m;
    return FirstVideo(media);
}

// What a left click delivers, so the widgets take their own paths.
void Click(QWidget* widget) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Keeps the program playing for as long as it runs, with everything a long session does to it:
// the first course of the library (the large one) plays a video that is seeked at random, its
// segments fold and unfold, and every so often the other course is opened and the first one
// reopened through the course list. One line per action, so that whoever measures can count them.
class Soak : public QObject {
public:
    explicit Soak(Win* window)
        : QObject(window), win(window), rng(qEnvironmentVariableIntValue("TARNEL_TEST_SEED")) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Soak::Look);
        timer->start(LookMs);
    }

private:
    enum class Step { Init, List, Opening, Watching, Visiting };

    void Look() {
        switch (step) {
        case Step::Init:
            return Init();
        case Step::List:
            return OpenFromList();
        case Step::Opening:
            return AwaitCourse();
        case Step::Watching:
            return Watch();
        case Step::Visiting:
            if (clock.elapsed() >= visitMs)
                Leave(big);
            return;
        }
    }

    int Pick(const int (&range)[2]) { return int(rng.bounded(range[0], range[1])); }

    void Init() {
        big = FirstCid();
        other = OtherCid(big);
        if (big.isEmpty() || other.isEmpty())
            return;
        clock.start();
        target = big;
        step = Step::List;
    }

    WCourse* Entry(const QByteArray& cid) const {
        SCourses* list = win->Side()->courses;
        if (!list->isVisible() || !list->isEnabled() || win->CourseOpen())
            return nullptr;
        for (WCourse* entry : list->content->findChildren<WCourse*>())
            if (entry->cid == cid)
                return entry;
        return nullptr;
    }

    void OpenFromList() {
        WCourse* entry = Entry(target);
        if (!entry)
            return;
        // The page's old tree lives on until the new one replaces it, so the new one is told
        // apart by its holder.
        tree = win->Side()->course->content;
        step = Step::Opening;
        Print("open", target == big ? 1 : 2);
        Click(entry);
    }

    bool CourseShown() const {
        SCourse* page = win->Side()->course;
        return win->CourseOpen() && win->Cid() == target && page->content != tree && page->isVisible() &&
               win->Side()->isEnabled();
    }

    void AwaitCourse() {
        if (!CourseShown())
            return;
        clock.start();
        if (target == other) {
            step = Step::Visiting;
            visitMs = Pick(VisitMs);
            return;
        }
        if (visited)
            Print("switch", ++switches);
        visited = false;
        Play();
    }

    void Play() {
        WMedia* video = LocalVideo(Media(win));
        if (!video)
            return;
        step = Step::Watching;
        win->Start(video);
        Print("play", ++plays);
        nextSeek = Pick(SeekMs);
        nextFold = Pick(FoldMs);
        switchAt = Pick(SwitchMs);
        pausedSince = -1;
        shown = Unseen;
    }

    void Watch() {
        const qint64 now = clock.elapsed();
        if (now >= switchAt)
            return Leave(other);
        if (now >= nextFold) {
            nextFold = now + Pick(FoldMs);
            Fold();
        }
        if (now >= nextSeek && Seek())
            nextSeek = now + Pick(SeekMs);
        Resume(now);
        Tally();
    }

    // A second of playback shows as the slider's one step forward; seeks jump. Told in tens, so a
    // run that ends early has still told most of what it played.
    void Tally() {
        const int at = win->Main()->Foot()->Position()->value();
        if (win->IsPlaying() && at == shown + 1 && ++played == PlayedStep) {
            Print("played", played);
            played = 0;
        }
        shown = at;
    }

    // Through the slider, as a user's seek goes. Tells whether the player took it; a seek still
    // under way or a run not yet open is tried again at the next look.
    bool Seek() {
        const Engine* decoder = win->GetEngine();
        WSlider* slider = win->Main()->Foot()->Position();
        const int most = slider->maximum() - EndMargin;
        if (!win->IsPlaying() || most <= 1 || decoder->SeekPending() || !decoder->IsOpen())
            return false;
        const int at = int(rng.bounded(0, most));
        if (at == slider->value() || at > decoder->Available())
            return false;
        slider->setValue(at);
        Print("seek", at);
        return true;
    }

    void Fold() {
        const QList<WSegment*> segments = win->Side()->course->content->findChildren<WSegment*>();
        if (segments.isEmpty())
            return;
        const int pick = int(rng.bounded(segments.size()));
        WSegment* segment = segments[pick];
        if (!segment->head->clickable)
            return; // holds the video that plays
        Click(segment->head);
        Print(segment->expanded ? "unfold" : "fold", pick);
    }

    void Resume(qint64 now) {
        if (win->IsPlaying() || !win->GetEngine()->IsOpen()) {
            pausedSince = -1;
            return;
        }
        if (pausedSince < 0)
            pausedSince = now;
        if (now - pausedSince < ResumeMs)
            return;
        pausedSince = -1;
        win->PlayToggle();
        Print("resume", 1);
    }

    // Back to the course list, which the next look takes `next` from.
    void Leave(const QByteArray& next) {
        if (played > 0)
            Print("played", played);
        played = 0;
        visited = next == big;
        target = next;
        step = Step::List;
        Print("leave", next == big ? 2 : 1);
        win->Side()->course->back->click();
    }

    Win* const win;
    QRandomGenerator rng;
    Step step = Step::Init;
    QByteArray big;
    QByteArray other;
    QByteArray target; // the course being opened or open
    QWidget* tree = nullptr;
    bool visited = false; // the other course was opened since the first one last played
    QElapsedTimer clock;  // since the open course was shown
    qint64 nextSeek = 0;
    qint64 nextFold = 0;
    qint64 switchAt = 0;
    qint64 visitMs = 0;
    qint64 pausedSince = -1;
    int shown = Unseen; // the slider's value at the last look
    long played = 0;    // seconds played and not told yet
    long plays = 0;
    long switches = 0;
};

} // namespace

void Start(Win* win) {
    if (!qEnvironmentVariableIsSet("TARNEL_TEST_DRIVE"))
        return;
    // Both belong to the window.
    if (qgetenv("TARNEL_TEST_DRIVE") == "soak")
        new Soak(win);
    else
        new Driver(win);
}

} // namespace TestDrive
