#include "playback/Decoder.h"
#include "playback/HandOver.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QMetaMethod>
#include <QStorageInfo>
#include <mutex>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include "app/Configs.h"
#include "playback/AudioChoice.h"
#include "playback/Downloader.h"
#include "playback/Player.h"

namespace {

constexpr int IoBufferSize = 131072;
constexpr int ReadAhead = 131071; // bytes that must lie ahead of the reader to read without waiting
constexpr int FormatVersion = 3;

QString Number(double v) {
    return QString::number(v, 'g', 6);
}

AVFilterContext* AddFilter(AVFilterGraph* graph, const char* type, const char* name, const QString& args,
                           int allocCode, int initCode, bool slices = false) {
    const AVFilter* filter = avfilter_get_by_name(type);
    AVFilterContext* f = filter ? avfilter_graph_alloc_filter(graph, filter, name) : nullptr;
    if (!f)
        throw EX{allocCode, 0, {}};
    if (slices)
        f->thread_type = AVFILTER_THREAD_SLICE;
    const QByteArray utf8 = args.toUtf8();
    const int r = avfilter_init_str(f, args.isEmpty() ? nullptr : utf8.constData());
    if (r < 0)
        throw EX{initCode, r, {}};
    return f;
}

void Link(AVFilterContext* from, AVFilterContext* to, int code) {
    const int r = avfilter_link(from, 0, to, 0);
    if (r < 0)
        throw EX{code, r, {}};
}

AVFilterGraph* NewGraph(int threads, int code) {
    AVFilterGraph* g = avfilter_graph_alloc();
    if (!g)
        throw EX{code, 0, {}};
    g->thread_type = AVFILTER_THREAD_SLICE;
    g->nb_threads = threads;
    return g;
}

// Find (base), allocate (base + 1), copy the parameters (base + 2), open (base + 3).
void OpenCodec(AVCodecContext*& ctx, AVStream* stream, int threads, int threadType, int base) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw EX{base, 0, {}};
    ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        throw EX{base + 1, 0, {}};
    int r = avcodec_parameters_to_context(ctx, stream->codecpar);
    if (r < 0)
        throw EX{base + 2, r, {}};
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    ctx->thread_type = threadType;
    r = avcodec_open2(ctx, codec, nullptr);
    if (r < 0)
        throw EX{base + 3, r, {}};
}

uint64_t LayoutMask(const AVChannelLayout& layout) {
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        return layout.u.mask;
    AVChannelLayout fallback;
    av_channel_layout_default(&fallback, layout.nb_channels);
    const uint64_t mask = fallback.order == AV_CHANNEL_ORDER_NATIVE ? fallback.u.mask : 0;
    av_channel_layout_uninit(&fallback);
    return mask;
}

const char* Scaler(int quality) {
    switch (quality) {
    case 3:
        return "neighbor";
    case 2:
        return "bilinear";
    default:
        return "bicubic";
    }
}

int64_t ToStream(int seconds, AVRational base, int64_t duration) {
    const int64_t ts = static_cast<int64_t>(seconds) * base.den / base.num;
    return std::clamp<int64_t>(ts, 0, duration > 0 ? duration : INT64_MAX);
}

} // namespace

Decoder::Decoder()
    : player(std::make_unique<Player>(this)), downloader(std::make_unique<Downloader>(&file, this)) {
    qRegisterMetaType<AVFrame*>("AVFrame*");
    qRegisterMetaType<Medium*>("Medium*");
    av_log_set_level(AV_LOG_QUIET);
    packet = av_packet_alloc();
    audioFrame = av_frame_alloc();
    videoFrame = av_frame_alloc();
    moveToThread(this);
    start(QThread::TimeCriticalPriority);
}

Decoder::~Decoder() {
    Stop();
    quit();
    wait();
    player->Halt();
    player->Join();
    av_packet_free(&packet);
    av_frame_free(&audioFrame);
    av_frame_free(&videoFrame);
}

void Decoder::SetFolder(const QString& path) {
    folder = path;
}

int Decoder::Start(Medium* medium, int start) {
    pending++;
    const int serial = ++runsAsked;
    const Medium copy = *medium;
    const QString dir = folder;
    QMetaObject::invokeMethod(
        this,
        [this, copy, medium, dir, start, serial] {
            START(copy, medium, dir, start, serial);
            pending--;
        },
        Qt::QueuedConnection);
    return serial;
}

void Decoder::Stop() {
    stoppedUpTo = runsAsked.load();
    stop = true;
    player->Halt();
}

void Decoder::RequestSeek(int seconds, int flags) {
    seekTarget = seconds;
    seekFlags = flags;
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

void Decoder::Show(AVFrame* frame) {
    if (isSignalConnected(QMetaMethod::fromSignal(&Decoder::Paint))) {
        handover::Release(frame);
        emit Paint(frame);
    } else {
        av_frame_free(&frame);
    }
}

// ---- the run ----

void Decoder::START(const Medium& medium, Medium* token, const QString& dir, int start, int serial) {
    try {
        Run(medium, token, dir, start, serial);
    } catch (const EX& e) {
        if (!stop && e.code != 0) {
            handover::Release();
            emit Error(e.code, e.sub, e.text);
        }
    }
    End();
}

void Decoder::Run(const Medium& medium, Medium* token, const QString& dir, int start, int serial) {
    Reset(serial);
    emit Playing(-1, false);
    if (stop)
        throw EX{};
    OpenFile(medium, dir);
    if (stop)
        throw EX{};
    OpenContainer();
    SetUpStreams(medium.gpu.value_or(CONFS->vgpu));
    open = true;
    emit Started(token, videoCodec ? videoCodec->width : 0, videoCodec ? videoCodec->height : 0);
    StartAt(start);
    while (!stop)
        Step();
}

void Decoder::Reset(int serial) {
    // A stop asked for while this run waited in the queue holds for it too.
    stop = stoppedUpTo >= serial;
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

void Decoder::OpenFile(const Medium& medium, const QString& dir) {
    const bool low = CONFS->vlow && medium.size[1] != 0;
    file.setFileName(QDir(dir).filePath(medium.FileName(low)));
    if (!file.open(QIODevice::ReadWrite))
        throw EX{11, file.error(), {}};
    PrepareDownload(medium, low);
}

void Decoder::PrepareDownload(const Medium& medium, bool low) {
    const int size = medium.size[low ? 1 : 0];
    if (size < 0)
        throw EX{BadSize, 0, {}};
    declared = size;
    // A file longer than any declared size is complete; its length must not wrap.
    const int length = static_cast<int>(std::min<qint64>(file.size(), Downloader::MaxSize));
    downloader->Reset(length);
    if (length >= size)
        return;
    const QStorageInfo volume(file.fileName());
    const qint64 left = Downloader::SpaceLeft(volume.bytesAvailable(), size, length);
    if (left < 0)
        throw EX{14, static_cast<int>(-left / 1048576), volume.displayName() + QChar(0x200E)};
    downloader->SetServers(medium.cdn[low ? 1 : 0]);
    downloader->Start(downloader->Base() + medium.FileName(low), length, FormatVersion);
}

void Decoder::SetBasePath(const QString& path) {
    downloader->SetBase(path);
}

void Decoder::OpenContainer() {
    if (!demux.Alloc())
        throw EX{600, 0, {}};
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    io = buffer ? avio_alloc_context(buffer, IoBufferSize, 0, this, &Decoder::Read, nullptr, &Decoder::Seek)
                : nullptr;
    if (!io) {
        av_free(buffer);
        throw EX{601, 0, {}};
    }
    int r = demux.Open(io);
    Raise();
    if (r < 0)
        throw EX{602, r, {}};
    r = demux.FindStreamInfo();
    Raise();
    if (r < 0)
        throw EX{603, r, {}};
    const int64_t us = demux.Context()->duration;
    duration = us > 0 ? static_cast<int>(us / 1000000) : 0;
}

void Decoder::SetUpStreams(bool gpu) {
    AVFormatContext* ctx = demux.Context();
    if (av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) < 0)
        throw EX{NoAudio, 0, {}};
    for (unsigned i = 0; i < ctx->nb_streams; i++) {
        if (stop)
            throw EX{};
        AVStream* s = ctx->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !audioStream)
            PreAud(s);
        else if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !videoStream)
            PreVid(s, gpu);
    }
}

void Decoder::PreVid(AVStream* stream, bool gpu) {
    videoStream = stream;
    videoBase = stream->time_base;
    OpenCodec(videoCodec, stream, 4, FF_THREAD_FRAME, 610);
    painter = !gpu;
    videoGraph = NewGraph(painter ? 4 : 1, 614);
    const AVRational sar = videoCodec->sample_aspect_ratio;
    const QString source = QStringLiteral("width=%1:height=%2:pix_fmt=%3:sar=%4/%5:time_base=%6/%7")
                               .arg(videoCodec->width)
                               .arg(videoCodec->height)
                               .arg(videoCodec->pix_fmt)
                               .arg(sar.num)
                               .arg(sar.den)
                               .arg(videoBase.num)
                               .arg(videoBase.den);
    vin = AddFilter(videoGraph, "buffer", "vin", source, 615, 616);
    vout = AddFilter(videoGraph, "buffersink", "vout", {}, 623, 624);
    if (painter) {
        const QString scale = QStringLiteral("w=%1:h=%2:force_original_aspect_ratio=decrease:flags=%3")
                                  .arg(targetWidth)
                                  .arg(targetHeight)
                                  .arg(QLatin1String(Scaler(CONFS->vquality)));
        AVFilterContext* vscale = AddFilter(videoGraph, "scale", "vscale", scale, 625, 626, true);
        AVFilterContext* vformat =
            AddFilter(videoGraph, "format", "vformat", QStringLiteral("pix_fmts=rgb32"), 716, 627);
        Link(vin, vscale, 628);
        Link(vscale, vformat, 629);
        Link(vformat, vout, 630);
    } else {
        Link(vin, vout, 631);
    }
    const int r = avfilter_graph_config(videoGraph, nullptr);
    if (r < 0)
        throw EX{632, r, {}};
}

void Decoder::PreAud(AVStream* stream) {
    audioStream = stream;
    audioBase = stream->time_base;
    OpenCodec(audioCodec, stream, 1, 0, 640);
    audioGraph = NewGraph(1, 644);
    AudioGraph(stream);
    const AudioChoice choice = ChooseAudio(audioCodec->ch_layout.nb_channels);
    const QString format = QStringLiteral("sample_rates=%1:sample_fmts=%2:channel_layouts=%3c")
                               .arg(choice.format.sampleRate())
                               .arg(choice.sampleFormat)
                               .arg(choice.format.channelCount());
    AVFilterContext* aformat = AddFilter(audioGraph, "aformat", "aformat", format, 651, 652);
    aout = AddFilter(audioGraph, "abuffersink", "aout", {}, 653, 654);
    Link(avfilter_graph_get_filter(audioGraph, "avolume"), aformat, 657);
    Link(aformat, aout, 658);
    const int r = avfilter_graph_config(audioGraph, nullptr);
    if (r < 0)
        throw EX{659, r, {}};
    player->Begin(choice.device, choice.format);
}

// "ain" -> "atempo" -> "avolume"; the format and the sink follow once the device is chosen.
void Decoder::AudioGraph(AVStream* stream) {
    const QString source = QStringLiteral("sample_rate=%1:sample_fmt=%2:channel_layout=0x%3:time_base=%4/%5")
                               .arg(audioCodec->sample_rate)
                               .arg(QLatin1String(av_get_sample_fmt_name(audioCodec->sample_fmt)))
                               .arg(QString::number(LayoutMask(audioCodec->ch_layout), 16))
                               .arg(stream->time_base.num)
                               .arg(stream->time_base.den);
    ain = AddFilter(audioGraph, "abuffer", "ain", source, 645, 646);
    AVFilterContext* atempo =
        AddFilter(audioGraph, "atempo", "atempo", QStringLiteral("tempo=%1").arg(Number(rate)), 647, 648);
    const double volume = (CONFS->aamp + 1) * gain;
    AVFilterContext* avolume =
        AddFilter(audioGraph, "volume", "avolume", QStringLiteral("volume=%1").arg(Number(volume)), 649, 650);
    Link(ain, atempo, 655);
    Link(atempo, avolume, 656);
}

void Decoder::StartAt(int start) {
    const int avail = DlTimeEmit();
    if (start < avail && duration - start > 30) {
        seekTarget = start;
        if (start != 0)
            seekRequested = true;
    }
}

// ---- the decode loop ----

void Decoder::Step() {
    if (seekRequested)
        SeekNow();
    Commands();
    const int r = demux.Read(packet);
    Raise();
    if (r < 0) {
        if (stop || r == AVERROR(EAGAIN))
            return;
        if (r == AVERROR_EOF)
            return EndOfFile();
        throw EX{706, r, {}};
    }
    if (!(packet->flags & AV_PKT_FLAG_CORRUPT)) {
        if (packet->stream_index == audioStream->index)
            AudioPacket();
        else if (videoStream && packet->stream_index == videoStream->index)
            VideoPacket();
    }
    av_packet_unref(packet);
}

void Decoder::SeekNow() {
    const int target = seekTarget;
    if (!videoStream) {
        demux.Seek(audioStream->index, ToStream(target, audioBase, audioStream->duration), AVSEEK_FLAG_ANY);
    } else {
        demux.Seek(videoStream->index, ToStream(target, videoBase, videoStream->duration), seekFlags);
        avcodec_flush_buffers(videoCodec);
        player->Flush();
        player->ShowNext();
    }
    Raise();
    avcodec_flush_buffers(audioCodec);
    demux.Flush();
    if (demux.Vesk())
        avio_flush(io); // the reader positions itself before every packet
    io->error = 0;      // a read abandoned for this seek left its code behind
    io->eof_reached = 0;
    frameCounter = 0;
    seekRequested = false;
    afterSeek = true;
}

void Decoder::Commands() {
    char answer[64];
    if (painter && videoStream && sizeChanged.exchange(false)) {
        const QByteArray w = QByteArray::number(targetWidth.load());
        const QByteArray h = QByteArray::number(targetHeight.load());
        int r =
            avfilter_graph_send_command(videoGraph, "vscale", "w", w.constData(), answer, sizeof answer, 0);
        if (r < 0)
            throw EX{702, r, {}};
        r = avfilter_graph_send_command(videoGraph, "vscale", "h", h.constData(), answer, sizeof answer, 0);
        if (r < 0)
            throw EX{703, r, {}};
    }
    if (rateChanged.exchange(false)) {
        const QByteArray v = Number(rate).toLatin1();
        const int r = avfilter_graph_send_command(audioGraph, "atempo", "tempo", v.constData(), answer,
                                                  sizeof answer, 0);
        if (r < 0)
            throw EX{704, r, {}};
    }
    if (gainChanged.exchange(false)) {
        const QByteArray v = Number((CONFS->aamp + 1) * gain).toLatin1();
        const int r = avfilter_graph_send_command(audioGraph, "avolume", "volume", v.constData(), answer,
                                                  sizeof answer, 0);
        if (r < 0)
            throw EX{705, r, {}};
    }
}

void Decoder::AudioPacket() {
    if (avcodec_send_packet(audioCodec, packet) < 0 || avcodec_receive_frame(audioCodec, audioFrame) < 0)
        return;
    if (packet->pts != AV_NOPTS_VALUE) {
        const int seconds = static_cast<int>(audioBase.num * packet->pts / audioBase.den);
        if (seconds != position) {
            position = seconds;
            emit Playing(seconds, afterSeek);
            afterSeek = false;
        }
    }
    const int flags = AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT;
    if (av_buffersrc_add_frame_flags(ain, audioFrame, flags) >= 0) {
        for (;;) {
            AVFrame* out = av_frame_alloc();
            if (!out || av_buffersink_get_frame(aout, out) < 0) {
                av_frame_free(&out);
                break;
            }
            player->Push(out);
        }
    }
    av_frame_unref(audioFrame);
}

void Decoder::VideoPacket() {
    if (avcodec_send_packet(videoCodec, packet) < 0 || avcodec_receive_frame(videoCodec, videoFrame) < 0)
        return;
    if (!KeepFrame()) {
        dropped++;
        av_frame_unref(videoFrame);
        return;
    }
    const int r = av_buffersrc_add_frame_flags(vin, videoFrame, AV_BUFFERSRC_FLAG_KEEP_REF);
    av_frame_unref(videoFrame);
    if (r < 0)
        throw EX{713, r, {}};
    AVFrame* out = av_frame_alloc();
    if (out && av_buffersink_get_frame(vout, out) >= 0) {
        kept++;
        player->Push(out);
    } else {
        av_frame_free(&out);
    }
}

// Above rate 1 roughly one of every `rate` pictures survives; when the output starves the decoder
// skips pictures to catch up, except the first one after a start or a seek.
bool Decoder::KeepFrame() {
    const double c = frameCounter;
    frameCounter += 1;
    if (c <= 0)
        return true;
    if (std::fmod(c + 1, rate.load()) >= 1)
        return false;
    if (player->Unpaced() || player->QueueLength() > 3)
        return true;
    return player->ShowingNext();
}

void Decoder::EndOfFile() {
    while (!stop && player->Running() && player->QueueLength() > 0)
        QThread::msleep(50);
    emit Playing(-2, false);
    if (!stop && player->Running())
        player->Play(false);
    if (!seekRequested && open && available >= 0) {
        seekTarget = 0;
        seekFlags = 0;
        seekRequested = true;
        player->Flush();
    }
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

// ---- I/O over the media file ----

int Decoder::Read(void* opaque, uint8_t* buf, int size) {
    auto* d = static_cast<Decoder*>(opaque);
    try {
        return d->ReadNow(buf, size);
    } catch (const EX& e) {
        d->failure = e;
        return AVERROR_EXIT;
    }
}

int Decoder::ReadNow(uint8_t* buf, int size) {
    if (stop)
        throw EX{};
    if (downloader->Written() - readPos <= ReadAhead && !AwaitData())
        return AVERROR(EAGAIN);
    int fileError = 0;
    const qint64 most = std::min<qint64>(size, Downloader::MaxSize - readPos);
    const qint64 n = downloader->ReadAt(readPos, reinterpret_cast<char*>(buf), most, &fileError);
    if (n < 0)
        throw EX{12, fileError, {}};
    readPos += static_cast<int>(n);
    return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
}

// Waits until the configured cushion beyond the reader has arrived. Reading pauses the picture only
// once what is decoded has been played. False when a seek was requested meanwhile.
bool Decoder::AwaitData() {
    while (!stop && player->Running() && player->QueueLength() > 0)
        QThread::msleep(50);
    if (stop)
        throw EX{};
    const int start = downloader->Written();
    const int need = std::max(0, readPos - start) + CONFS->pcache * 1048576;
    const int target = std::min(declared - start, need);
    while (!seekRequested) {
        const int arrived = downloader->Written() - start;
        if (target <= arrived)
            break;
        if (const int error = downloader->Error())
            throw EX{error, downloader->FileError(), {}};
        handover::Release();
        emit Loading(static_cast<double>(arrived) / target, downloader->Status());
        QThread::msleep(50);
        if (stop)
            throw EX{};
    }
    emit Loading(1, QString());
    return !seekRequested;
}

int64_t Decoder::Seek(void* opaque, int64_t offset, int whence) {
    auto* d = static_cast<Decoder*>(opaque);
    if (d->stop) {
        d->failure = EX{};
        return AVERROR_EXIT;
    }
    if (whence & AVSEEK_SIZE)
        return d->declared;
    if (offset < 0 || offset > Downloader::MaxSize)
        return AVERROR(EINVAL); // positions are 32-bit
    d->readPos = static_cast<int>(offset);
    return 0;
}

// ---- available time ----

int Decoder::DlTimeEmit() {
    std::lock_guard<std::mutex> l(dlLock);
    if (!open)
        return -1;
    const int written = downloader->Written();
    const int result = written >= declared ? duration.load() : AvailableAt(written);
    if (result <= available)
        return available;
    available = result;
    emit Downloading(result);
    return result;
}

// Seconds up to the last audio packet that begins before `written`, walking on from the last walk.
int Decoder::AvailableAt(int written) {
    const VeskReader* vesk = demux.Vesk();
    if (!vesk)
        return 0;
    const uint32_t count = vesk->AudioEntryCount();
    uint32_t i = static_cast<uint32_t>(indexCursor);
    while (i < count && vesk->AudioEntry(i).pos < written)
        i++;
    if (i >= count)
        return duration;
    if (i == 0)
        return 0;
    indexCursor = static_cast<int>(i - 1);
    return static_cast<int>(vesk->AudioEntry(i - 1).timestamp * audioBase.num / audioBase.den);
}
