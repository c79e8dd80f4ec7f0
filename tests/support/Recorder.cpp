/*
 * Turns a decoder's signals into lists that a test can inspect. Signals raised on the decoder
 * thread are queued to `context`, so they are recorded only while the test's thread processes
 * events, as Until does. Record has to come first, because Add and Settle use the decoder it
 * stores.
 */
#include "support/Recorder.h"

#include "base/HandOver.h"
#include "playback/Decoder.h"
#include "playback/Downloader.h"
#include "playback/Player.h"
#include "support/MediaPackets.h"
#include "support/Timing.h"

#include <QCoreApplication>

extern "C" {
#include <libavutil/frame.h>
}

void Recorder::Record(Decoder* d, bool hashPictures) {
    decoder = d;
    hash = hashPictures;
    clock.start();
    QObject::connect(d, &Decoder::Began, &context, [this](int run) { Add(Began, run, -1, false); });
    QObject::connect(d, &Decoder::Playing, &context,
                     [this](int run, int s, bool after) { Add(Position, run, s, after); });
    QObject::connect(d, &Decoder::Ended, &context, [this](int run) { Add(Ended, run, -1, false); });
    // Seen on the decoder thread, at the moment of the report.
    QObject::connect(
        d, &Decoder::Ended, d,
        [this](int) {
            // Only the first end since Clear is kept; -1 marks the values as not yet taken.
            if (keptAtEnd < 0) {
                keptAtEnd = decoder->Kept();
                queueAtEnd = decoder->QueueLength();
            }
        },
        Qt::DirectConnection);
    QObject::connect(d, &Decoder::Paint, &context, [this](AVFrame* f) {
        handover::Acquire(f);
        // Taken before the picture is stored, so the load count covers just the reports that
        // arrived ahead of it.
        if (pictures.empty()) {
            writtenAtFirstPicture = decoder->GetDownloader()->Written();
            loadsAtFirstPicture = static_cast<int>(loads.size());
        }
        // Without a time base, pts counts as microseconds: 1500000 gives 1.5 seconds. With a base
        // of 1/25, a pts of 50 gives 2 seconds.
        const double base = f->time_base.num ? av_q2d(f->time_base) : 1e-6;
        pictures.push_back(
            {f->width, f->height, f->format, f->pts * base, hash ? FrameHash(f, true) : QByteArray(), Ms()});
        // The slot owns the frame it receives and frees it once the values and hash are taken.
        av_frame_free(&f);
    });
    // Texts by reference into the queued call's own storage, copied only once acquired: a copy
    // made on the way in would touch the sender's text before the race detector sees the order.
    QObject::connect(d, &Decoder::Loading, &context, [this](int, double fraction, const QString& text) {
        handover::Acquire();
        loads.push_back(
            {fraction, text, decoder->GetDownloader()->Written(), countRequests ? countRequests() : -1});
    });
    QObject::connect(d, &Decoder::Error, &context, [this](int, int c, int s, const QString& t) {
        handover::Acquire();
        failures.push_back({c, s, t});
    });
    QObject::connect(d, &Decoder::Started, &context, [this](int, int w, int h) { started = QSize(w, h); });
}

void Recorder::Add(Kind kind, int run, int seconds, bool afterSeek) {
    reports.push_back({kind, seconds, afterSeek, Ms(), run});
    if (kind == Ended && !ended) {
        ended = true;
        picturesAtEnd = static_cast<int>(pictures.size());
    }
    // The report may arrive after a stop was requested; such a run is not set playing.
    if (kind == Began && !decoder->StopRequested())
        decoder->SetPlaying(true);
}

// Connections and clock stay as they are, so later times still count from Record.
void Recorder::Clear() {
    reports.clear();
    pictures.clear();
    loads.clear();
    failures.clear();
    started = QSize(-1, -1);
    ended = false;
    keptAtEnd = queueAtEnd = picturesAtEnd = -1;
    writtenAtFirstPicture = loadsAtFirstPicture = -1;
}

bool Recorder::Until(const std::function<bool()>& done, int ms) {
    return timing::Until(done, ms);
}

bool Recorder::Settle(int ms) {
    decoder->Stop();
    const bool settled = Until([this] { return decoder->Settled(); }, ms);
    // Delivers reports still queued when the run settled, so that they do not turn up after a
    // later Clear.
    QCoreApplication::processEvents();
    return settled;
}

int Recorder::FirstReportMs(int seconds) const {
    for (const Report& r : reports)
        if (r.kind == Position && r.seconds == seconds)
            return static_cast<int>(r.ms);
    return -1;
}
