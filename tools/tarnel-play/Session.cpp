/*
 * Plays one medium through a Decoder and prints what it reports. Run prepares the medium, starts
 * the optional queue and pulse, connects the signals, starts the decoder and enters the event
 * loop, where the timers of Schedule bring in seek, pause, resume and stop. The medium's end, an
 * error and the stop timer all meet in Finish, which waits for the decoder to settle, prints the
 * summary and quits. CONFS points at this session's Configs during its life, so two sessions must
 * not overlap.
 */
#include "Session.h"
#include "base/HandOver.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <unistd.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "base/Configs.h"
#include "base/Edition.h"
#include "playback/Player.h"

namespace {

// Uses the frame's own time base when it has one and otherwise takes pts as microseconds: 2500000
// becomes 2.5. A frame without a time stamp gives -1.
double Seconds(const AVFrame* f) {
    const double base = f->time_base.num ? av_q2d(f->time_base) : 1e-6;
    return f->pts == AV_NOPTS_VALUE ? -1 : f->pts * base;
}

} // namespace

Session::Session(const Options& o) : options(o), configs(std::make_unique<Configs>()) {
    CONFS = configs.get();
    CONFS->vgpu = o.gpu;
    CONFS->vquality = o.quality;
    CONFS->aamp = o.amp;
    CONFS->arate = o.arate;
    CONFS->amono = o.mono;
    CONFS->SetSampleType(o.sample);
    if (!o.device.isEmpty())
        CONFS->SetAudioDevice(o.device);
    // Made last, so that the decoder finds CONFS set and already filled from the options.
    decoder = std::make_unique<Decoder>();
}

Session::~Session() {
    // Left to the members' own destruction, the decoder would outlive the pointer cleared on the
    // next line.
    decoder.reset();
    CONFS = nullptr;
}

// The engine names media files by their identifier; any other file is linked under such a name, a
// hard link (the engine refuses a symbolic one in a media file's place), or a copy where the
// folders lie on different file systems.
bool Session::Prepare() {
    if (options.Remote())
        return PrepareRemote();
    const QFileInfo info(options.file);
    if (!folder.isValid())
        return false;
    // One fixed identifier will do, as the temporary folder is new and receives this single file.
    medium.id = QByteArray::fromHex("00000000000000000000c0de");
    const QString link = folder.filePath(medium.FileName(false));
    if (::link(QFile::encodeName(info.absoluteFilePath()).constData(), QFile::encodeName(link).constData()) !=
            0 &&
        !QFile::copy(info.absoluteFilePath(), link))
        return false;
    medium.size[0] = static_cast<int>(info.size());
    medium.audio = false;
    decoder->SetFolder(folder.path());
    return true;
}

// The file in the course folder grows from the delivery network while it plays.
bool Session::PrepareRemote() {
    // The temporary folder vanishes with the session, so the fetch starts from nothing; a folder
    // named by the user keeps the file for a later run.
    const QString dir = options.folder.isEmpty() ? folder.path() : options.folder;
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    medium.id = QByteArray::fromHex(options.mid.toLatin1());
    medium.size[0] = options.declared;
    medium.cdn[0] = options.mask;
    if (options.pcache > 0)
        CONFS->pcache = options.pcache;
    decoder->SetFolder(dir);
    decoder->SetBasePath(QLatin1Char('.') + Edition::Current().cdnDomain + QLatin1Char('/') + options.lid +
                         QLatin1Char('/') + options.cid + QLatin1Char('/'));
    // Being set, mediaPath makes Summary print the file's size again, and the difference from the
    // size printed here is what this run added.
    mediaPath = QDir(dir).filePath(medium.FileName(false));
    Line(QStringLiteral("file %1 bytes %2").arg(mediaPath).arg(QFileInfo(mediaPath).size()));
    return true;
}

void Session::Connect() {
    Decoder* d = decoder.get();
    QObject::connect(d, &Decoder::Began, &context, [this](int) { OnBegan(); });
    QObject::connect(d, &Decoder::Ended, &context, [this](int) {
        Line(QStringLiteral("ended ms %1").arg(Ms()));
        Finish();
    });
    QObject::connect(d, &Decoder::Started, &context, [this](int, int w, int h) {
        Line(QStringLiteral("started %1x%2 duration %3 ms %4")
                 .arg(w)
                 .arg(h)
                 .arg(decoder->Duration())
                 .arg(Ms()));
    });
    QObject::connect(d, &Decoder::Playing, &context, [this](int, int s, bool after) { OnPlaying(s, after); });
    QObject::connect(d, &Decoder::Paint, &context, [this](AVFrame* f) { OnPaint(f); });
    QObject::connect(d, &Decoder::Error, &context, [this](int, int c, int s, const QString& t) {
        handover::Acquire();
        OnError(c, s, t);
    });
    QObject::connect(d, &Decoder::Loading, &context, [this](int, double f, const QString& t) {
        handover::Acquire();
        // Prints while a read waits and once more when the wait is over: the values 0.2, 0.7, 1, 1
        // give three lines, as the last finds waiting already false.
        if (f < 1 || waiting)
            Line(QStringLiteral("loading %1 %2").arg(f).arg(t));
        waiting = f < 1;
    });
    QObject::connect(d, &Decoder::Downloading, &context,
                     [this](int, int s) { Line(QStringLiteral("available %1").arg(s)); });
}

// A time of -1 means no timer. The times count from this call, right after the decoder's start.
void Session::Schedule() {
    if (options.seekAt >= 0)
        QTimer::singleShot(options.seekAt, &context, [this] {
            // Takes the moment the timer really fired rather than options.seekAt, so a late timer
            // does not add to the reported latency.
            seekRequested = Ms();
            Line(QStringLiteral("seek %1 ms %2").arg(options.seekTo).arg(seekRequested));
            decoder->RequestSeek(options.seekTo, options.seekFlags);
        });
    if (options.pauseAt >= 0)
        QTimer::singleShot(options.pauseAt, &context, [this] {
            Line(QStringLiteral("pause ms %1").arg(Ms()));
            decoder->SetPlaying(false);
        });
    if (options.resumeAt >= 0)
        QTimer::singleShot(options.resumeAt, &context, [this] {
            Line(QStringLiteral("resume ms %1").arg(Ms()));
            decoder->SetPlaying(true);
        });
    if (options.stopAt >= 0)
        QTimer::singleShot(options.stopAt, &context, [this] {
            Line(QStringLiteral("stop ms %1").arg(Ms()));
            Finish();
        });
}

// Returns 2 when the setup fails before any playback, 1 after an error from the decoder and 0
// otherwise.
int Session::Run() {
    if (!Prepare()) {
        Line(QStringLiteral("error 0 0 cannot prepare %1")
                 .arg(options.Remote() ? options.folder : options.file));
        return 2;
    }
    if (!options.queue.isEmpty()) {
        // Background keeps its own clock from its Start, so its done-ms does not count from the
        // same zero as the session's other times.
        background = std::make_unique<Background>(options.queue, options.queueSize, options.queueFolder);
        QString why;
        if (!background->Start(&why)) {
            Line(QStringLiteral("error 0 0 %1").arg(why));
            return 2;
        }
    }
    // Made after the preparations, so that their blocking work is not taken for a stall.
    if (options.pulse)
        pulse = std::make_unique<Pulse>();
    // Connected before the decoder starts, so that no early signal is missed.
    Connect();
    decoder->SetNullAudio(options.nullAudio);
    decoder->SetSize(options.width, options.height);
    decoder->SetRate(options.rate);
    decoder->SetGain(options.volume);
    // Started ahead of the decoder, so the times in the report include opening the medium.
    clock.start();
    decoder->Start(medium, options.start);
    Schedule();
    QCoreApplication::exec();
    return exitCode;
}

void Session::OnBegan() {
    Line(QStringLiteral("began ms %1").arg(Ms()));
    // A stop may have been asked for while this signal was still queued; playing on then would
    // work against Finish.
    if (!decoder->StopRequested())
        decoder->SetPlaying(true);
}

void Session::OnPlaying(int seconds, bool afterSeek) {
    Line(QStringLiteral("playing %1%2 ms %3").arg(seconds).arg(afterSeek ? " after-seek" : "").arg(Ms()));
}

// Owns the frame it is handed and frees it at the end, so an early return added here would leak
// it.
void Session::OnPaint(AVFrame* frame) {
    handover::Acquire(frame);
    painted++;
    const double pts = Seconds(frame);
    if (firstPaint < 0) {
        firstPaint = Ms();
        Line(QStringLiteral("first-paint ms %1").arg(firstPaint));
    }
    // A seek may land on a keyframe near the target, so the first frame within 6 seconds counts:
    // for a seek to 60, one from 54 to 66. Frames still on their way from a place further off are
    // passed over.
    if (seekRequested >= 0 && seekPaint < 0 && qAbs(pts - options.seekTo) <= 6) {
        seekPaint = Ms();
        Line(QStringLiteral("seek-paint pts %1 ms %2 latency-ms %3")
                 .arg(pts)
                 .arg(seekPaint)
                 .arg(seekPaint - seekRequested));
    }
    if (options.frames) {
        const char* fmt = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
        Line(QStringLiteral("paint %1 pts %2 %3x%4 %5")
                 .arg(painted)
                 .arg(pts, 0, 'f', 3)
                 .arg(frame->width)
                 .arg(frame->height)
                 .arg(fmt ? fmt : "?"));
    }
    av_frame_free(&frame);
}

void Session::OnError(int code, int sub, const QString& text) {
    Line(QStringLiteral("error %1 %2 %3").arg(code).arg(sub).arg(text));
    // Set before Finish, which returns at once if the run is already ending; a late error thus
    // still changes the exit code.
    exitCode = 1;
    Finish();
}

// Ends the run, lets the frames still on their way arrive, then reports and leaves.
void Session::Finish() {
    // The medium's end, an error and the stop timer can follow one another; a second pass would
    // start another poll and could print the summary twice.
    if (finishing)
        return;
    finishing = true;
    decoder->Stop();
    auto* poll = new QTimer(&context);
    // Polls instead of blocking, because queued signals reach the context object just while the
    // event loop runs.
    QObject::connect(poll, &QTimer::timeout, &context, [this, poll] {
        if (!decoder->Settled())
            return;
        poll->stop();
        // Delivers what was posted before the decoder settled, so the summary counts those frames
        // too. The poll is stopped first, or this call could run the handler again.
        QCoreApplication::processEvents();
        Summary();
        QCoreApplication::quit();
    });
    poll->start(10);
}

void Session::Summary() {
    if (!mediaPath.isEmpty())
        Line(QStringLiteral("file-bytes %1").arg(QFileInfo(mediaPath).size()));
    Line(QStringLiteral("end painted %1 kept %2 dropped %3 audio-bytes %4 wall-ms %5")
             .arg(painted)
             .arg(decoder->Kept())
             .arg(decoder->Dropped())
             .arg(decoder->Written())
             .arg(Ms()));
    if (pulse)
        Line(QStringLiteral("pulse longest-stall-ms %1").arg(pulse->LongestStallMs(), 0, 'f', 1));
    // The run does not wait for the queue; if the playback ends first, the file is reported as
    // unfinished.
    if (background)
        Line(background->Done() ? QStringLiteral("queue done-ms %1 bytes %2")
                                      .arg(background->DoneMs())
                                      .arg(background->Size())
                                : QStringLiteral("queue unfinished"));
}

void Session::Line(const QString& text) {
    std::printf("%s\n", qPrintable(text));
    // Output into a pipe is buffered in blocks; flushing lets a reader see the line when it
    // happens.
    std::fflush(stdout);
}
