#include "Engine.h"
#include "playback/HandOver.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "app/Configs.h"
#include "playback/Player.h"
#include "support/MediaPackets.h"

Engine::Engine() : configs(std::make_unique<Configs>()) {
    CONFS = configs.get();
    decoder = std::make_unique<Decoder>();
    Decoder* d = decoder.get();
    clock.start();
    QObject::connect(d, &Decoder::Playing, &context, [this](int s, bool after) {
        reports.push_back({s, after, Ms()});
        if (s == -2 && !ended) {
            ended = true;
            picturesAtEnd = static_cast<int>(pictures.size());
        }
        if (s == -1 && !decoder->StopRequested())
            decoder->GetPlayer()->Play(true);
    });
    // Seen on the decoder thread, at the moment of the report.
    QObject::connect(
        d, &Decoder::Playing, d,
        [this](int s, bool) {
            if (s == -2 && keptAtEnd < 0) {
                keptAtEnd = decoder->Kept();
                queueAtEnd = decoder->GetPlayer()->QueueLength();
            }
        },
        Qt::DirectConnection);
    QObject::connect(d, &Decoder::Paint, &context, [this](AVFrame* f) {
        handover::Acquire(f);
        const double base = f->time_base.num ? av_q2d(f->time_base) : 1e-6;
        pictures.push_back({f->width, f->height, f->format, f->pts * base, FrameHash(f, true), Ms()});
        av_frame_free(&f);
    });
    QObject::connect(d, &Decoder::Error, &context, [this](int c, int s, const QString& t) {
        handover::Acquire();
        failures.push_back({c, s, t});
    });
    QObject::connect(d, &Decoder::Started, &context,
                     [this](Medium*, int w, int h) { started = QSize(w, h); });
}

Engine::~Engine() {
    StopAndSettle();
    decoder.reset();
    CONFS = nullptr;
}

void Engine::Play(const QString& file, int start) {
    medium = Medium();
    medium.id = QByteArray::fromHex("0000000000000000000000") + char(++linked);
    QFile::link(QFileInfo(file).absoluteFilePath(), folder.filePath(medium.FileName(false)));
    medium.size[0] = static_cast<int>(QFileInfo(file).size());
    PlayIn(folder.path(), medium, start);
}

void Engine::PlayIn(const QString& dir, const Medium& m, int start) {
    medium = m;
    decoder->SetFolder(dir);
    decoder->Start(&medium, start);
}

int Engine::Scaled(int ms) {
    static const int scale = std::max(1, qEnvironmentVariableIntValue("TARNEL_TIME_SCALE"));
    return ms * scale;
}

bool Engine::Until(const std::function<bool()>& done, int ms) {
    const int limit = Scaled(ms);
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool Engine::StopAndSettle(int ms) {
    decoder->Stop();
    const bool settled =
        Until([this] { return decoder->Pending() == 0 && !decoder->GetPlayer()->isRunning(); }, ms);
    QCoreApplication::processEvents();
    return settled;
}

void Engine::Clear() {
    reports.clear();
    pictures.clear();
    failures.clear();
    started = QSize(-1, -1);
    ended = false;
    keptAtEnd = queueAtEnd = picturesAtEnd = -1;
}

int Engine::FirstReportMs(int seconds) const {
    for (const Report& r : reports)
        if (r.seconds == seconds)
            return static_cast<int>(r.ms);
    return -1;
}
