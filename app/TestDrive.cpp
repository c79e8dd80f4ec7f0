#include "app/TestDrive.h"

#include "app/Win.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "ui/WFoot.h"
#include "ui/WMain.h"
#include "widgets/WSlider.h"

#include <QElapsedTimer>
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
        if (!playing || !win->IsPlaying())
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
        win->Stop(false, false);
        Print("stopped", LastUpload() > before ? 1 : 0);
        phase.start();
        phaseMs = Between(RestMs);
    }

    Win* const win;
    bool opened = false;
    WMedia* video = nullptr;
    int shown = -1;
    bool playing = false;
    QElapsedTimer phase;
    int phaseMs = 0;
};

} // namespace

void Start(Win* win) {
    if (qEnvironmentVariableIsSet("TARNEL_TEST_DRIVE"))
        new Driver(win); // the window owns it
}

} // namespace TestDrive
