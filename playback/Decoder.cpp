#include "playback/Decoder.h"
#include "base/Failure.h"

#include <QMetaMethod>
#include <mutex>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/log.h>
}

#include "base/Configs.h"
#include "base/HandOver.h"
#include "playback/Downloader.h"
#include "playback/Player.h"

// The run's frame: the controls the GUI thread sets, a run from its start to its end, and what
// the player hands back. The media source, the filter graphs and the decode loop have files of
// their own (DecoderSource, DecoderGraphs, DecoderLoop).

Decoder::Decoder()
    : player(std::make_unique<Player>(static_cast<PlayerClient&>(*this))),
      downloader(std::make_unique<Downloader>(&file, [this] { DlTimeEmit(); })) {
    qRegisterMetaType<AVFrame*>("AVFrame*");
    av_log_set_level(AV_LOG_QUIET);
    packet = av_packet_alloc();
    audioFrame = av_frame_alloc();
    videoFrame = av_frame_alloc();
    moveToThread(this);
    // Emitted on the decoder thread as it finishes, after everything it did for this object.
    connect(
        this, &QThread::finished, this, [this] { ended.store(true, std::memory_order_release); },
        Qt::DirectConnection);
    start(QThread::TimeCriticalPriority);
}

Decoder::~Decoder() {
    Stop();
    quit();
    wait();
    (void)ended.load(std::memory_order_acquire);
    // The downloader's thread reads the fields declared after it, which go first: it ends here.
    downloader.reset();
    player->Halt();
    player->Join();
    av_packet_free(&packet);
    av_frame_free(&audioFrame);
    av_frame_free(&videoFrame);
}

void Decoder::SetFolder(const QString& path) {
    folder = path;
}

int Decoder::Start(const Medium& medium, int start) {
    pending++;
    const int serial = ++runsAsked;
    const QString dir = folder;
    QMetaObject::invokeMethod(
        this,
        [this, medium, dir, start, serial] {
            START(medium, dir, start, serial);
            pending--;
        },
        Qt::QueuedConnection);
    return serial;
}

void Decoder::Stop() {
    // In this order: a run beginning on the decoder thread reads stoppedUpTo after clearing stop.
    stoppedUpTo = runsAsked.load();
    stop = true;
    player->Halt();
}

void Decoder::RequestSeek(int seconds, int flags) {
    AskSeek(seconds, flags);
}

// The player drops what was decoded before the seek from the moment its serial is named.
void Decoder::AskSeek(int seconds, int flags) {
    seekTarget = seconds;
    seekFlags = flags;
    player->Seek(++seeksAsked);
    seekRequested = true;
}

void Decoder::SetRate(double value) {
    rate = value;
    rateChanged = true;
}

void Decoder::SetGain(double value) {
    gain = value;
    gainChanged = true;
}

void Decoder::SetSize(int width, int height) {
    targetWidth = width;
    targetHeight = height;
    sizeChanged = true;
}

void Decoder::OutputFailed(int error) {
    stop = true;
    emit Error(run, failure::AudioDevice, error, QString());
}

void Decoder::Show(AVFrame* frame) {
    if (isSignalConnected(QMetaMethod::fromSignal(&Decoder::Paint))) {
        handover::Release(frame);
        emit Paint(frame);
    } else {
        av_frame_free(&frame);
    }
}

// ---- the run ----

void Decoder::START(const Medium& medium, const QString& dir, int start, int serial) {
    try {
        Run(medium, dir, start, serial);
    } catch (const EX& e) {
        if (!stop && e.code != 0) {
            handover::Release();
            emit Error(serial, e.code, e.sub, e.text);
        }
    }
    End();
}

void Decoder::Run(const Medium& medium, const QString& dir, int start, int serial) {
    Reset(serial);
    emit Began(serial);
    if (stop)
        throw EX{};
    OpenFile(medium, dir);
    if (stop)
        throw EX{};
    OpenContainer();
    SetUpStreams(medium.gpu.value_or(CONFS->vgpu));
    open = true;
    emit Started(serial, videoCodec ? videoCodec->width : 0, videoCodec ? videoCodec->height : 0);
    StartAt(start);
    while (!stop)
        Step();
}

void Decoder::Reset(int serial) {
    // A stop asked for while this run waited in the queue holds for it too. Cleared first and
    // checked after: a stop that lands meanwhile (it writes stoppedUpTo before stop) is never lost.
    stop = false;
    if (stoppedUpTo >= serial)
        stop = true;
    run = serial;
    seekServing = seeksAsked;
    seekRequested = false;
    afterSeek = false;
    readPos = 0;
    {
        std::lock_guard<std::mutex> l(dlLock);
        indexCursor = 0;
    }
    frameCounter = 0;
    available = -1;
    position = -1;
    duration = -1;
    kept = 0;
    dropped = 0;
    failure.reset();
}

// ---- the end of a run ----

void Decoder::End() {
    player->Halt();
    downloader->End();
    file.close();
    {
        std::lock_guard<std::mutex> l(dlLock);
        open = false;
        demux.Close();
    }
    audioStream = videoStream = nullptr;
    FreeCodecs();
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    av_packet_unref(packet);
    av_frame_unref(audioFrame);
    av_frame_unref(videoFrame);
    failure.reset();
}

void Decoder::FreeCodecs() {
    avcodec_free_context(&audioCodec);
    avcodec_free_context(&videoCodec);
    avfilter_graph_free(&audioGraph);
    avfilter_graph_free(&videoGraph);
    ain = aout = vin = vout = nullptr;
}

void Decoder::Raise() {
    if (!failure)
        return;
    const EX e = *failure;
    failure.reset();
    throw e;
}
