/*
 * Opens the decoders for the first audio and the first video stream, builds the filter graph
 * behind each, and passes changes of size, tempo and volume into the live graphs. SetUpStreams
 * comes first in a run and hands the streams to PreAud and PreVid; from then on Step calls
 * Commands before reading a packet, and SeekNow builds the audio graph again. A step that fails
 * throws EX with a code of its own, and End frees whatever had been built by then.
 */
#include "playback/Decoder.h"

#include <algorithm>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
}

#include "base/Configs.h"
#include "base/Failure.h"
#include "playback/AudioChoice.h"
#include "playback/Player.h"

// The streams' codecs and filter graphs: what a run sets up once its container is open, and the
// commands that change them while it plays.

namespace {

// QString::number ignores the user's locale, so the decimal separator is a point, as FFmpeg's
// option parser expects: 1.25 gives "1.25".
QString Number(double v) {
    return QString::number(v, 'g', 6);
}

// The graph owns the new filter, so a throw from here leaves nothing for the caller to free.
// allocCode also covers a filter type that this FFmpeg build lacks.
AVFilterContext* AddFilter(AVFilterGraph* graph, const char* type, const char* name, const QString& args,
                           int allocCode, int initCode, bool slices = false) {
    const AVFilter* filter = avfilter_get_by_name(type);
    AVFilterContext* f = filter ? avfilter_graph_alloc_filter(graph, filter, name) : nullptr;
    if (!f)
        throw EX{allocCode, 0, {}};
    // Has to precede the init call below, where FFmpeg settles whether the filter runs in slices.
    if (slices)
        f->thread_type = AVFILTER_THREAD_SLICE;
    // Named so that the bytes outlive the init call, which gets a bare pointer to them.
    const QByteArray utf8 = args.toUtf8();
    const int r = avfilter_init_str(f, args.isEmpty() ? nullptr : utf8.constData());
    if (r < 0)
        throw EX{initCode, r, {}};
    return f;
}

// Joins output pad 0 to input pad 0, which is enough for these graphs: each is a single chain.
void Link(AVFilterContext* from, AVFilterContext* to, int code) {
    const int r = avfilter_link(from, 0, to, 0);
    if (r < 0)
        throw EX{code, r, {}};
}

// The thread settings must be in place before the first filter is added. Callers store the result
// in a member at once, so that FreeCodecs finds the graph after a later throw.
AVFilterGraph* NewGraph(int threads, int code) {
    AVFilterGraph* g = avfilter_graph_alloc();
    if (!g)
        throw EX{code, 0, {}};
    g->thread_type = AVFILTER_THREAD_SLICE;
    g->nb_threads = threads;
    return g;
}

// Four threads of each kind carry the pictures through decoding and scaling, and no more: each
// frame thread holds a picture back, which a start or a seek waits for, and the rest of the machine
// is left to the window and the downloads. A machine with fewer cores gets one thread more than it
// has cores, as FFmpeg's own choice is: more would only wait on one another.
constexpr int MostVideoThreads = 4;

// One core gives 2 threads, two cores give 3, and eight cores would give 9 but are held to 4.
int VideoThreads() {
    return std::clamp(av_cpu_count() + 1, 1, MostVideoThreads);
}

// Decoder names, which avcodec_open2 compares with the codec it is given. Keep it in step with
// Allowed: an id accepted there but missing here fails later, with base + 3 instead of
// NotCourseMedium.
const char CodecAllowList[] = "aac,h264";

// Course media carry AAC and H.264 and nothing else: no other decoder ever sees their bytes.
bool Allowed(AVCodecID id) {
    return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_H264;
}

// Find (base), allocate (base + 1), copy the parameters (base + 2), open (base + 3).
void OpenCodec(AVCodecContext*& ctx, AVStream* stream, int threads, int threadType, int base) {
    if (!Allowed(stream->codecpar->codec_id))
        throw EX{failure::NotCourseMedium, 0, {}};
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw EX{base, 0, {}};
    // ctx is the caller's member, so a context whose set-up throws further down is still released
    // by FreeCodecs.
    ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        throw EX{base + 1, 0, {}};
    int r = avcodec_parameters_to_context(ctx, stream->codecpar);
    if (r < 0)
        throw EX{base + 2, r, {}};
    ctx->pkt_timebase = stream->time_base;
    // The context frees this string itself, hence a copy from FFmpeg's allocator and not the
    // constant.
    ctx->codec_whitelist = av_strdup(CodecAllowList);
    ctx->thread_count = threads;
    ctx->thread_type = threadType;
    r = avcodec_open2(ctx, codec, nullptr);
    if (r < 0)
        throw EX{base + 3, r, {}};
}

// A layout without a native mask, such as one that only states a channel count, takes FFmpeg's
// default for that count: 2 channels give stereo, mask 0x3. The result is 0 when the default has
// no native mask either.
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

} // namespace

void Decoder::SetUpStreams(bool gpu) {
    AVFormatContext* ctx = demux.Context();
    // Only tests that there is sound at all; the loop takes the first audio stream in file order,
    // whichever one this call prefers. Video is optional, and videoStream stays null without it.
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
    const int threads = VideoThreads();
    OpenCodec(videoCodec, stream, threads, FF_THREAD_FRAME, 610);
    // Commands reads this later, since only a graph with a scale filter can take a new size.
    painter = !gpu;
    videoGraph = NewGraph(painter ? threads : 1, 614);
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
        // The picture is fitted inside the target with its shape kept: 1920x1080 into 800x800
        // becomes 800x450. A target still at 0, before the first SetSize, makes the scale filter
        // use the input's size.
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
    // The codec must be open by now: its channel count steers the choice of device format.
    const AudioChoice choice = ChooseAudio(audioCodec->ch_layout.nb_channels);
    // Kept in a member because a seek rebuilds the graph without choosing a device again. Two
    // channels end as "2c", FFmpeg's notation for the default layout of that count.
    audioOutput = QStringLiteral("sample_rates=%1:sample_fmts=%2:channel_layouts=%3c")
                      .arg(choice.format.sampleRate())
                      .arg(choice.sampleFormat)
                      .arg(choice.format.channelCount());
    BuildAudioGraph();
    // Comes last, so the output begins only once a complete graph can feed it.
    player->Begin(choice);
}

// Made anew at every seek as well: the tempo filter keeps sound from before it.
void Decoder::BuildAudioGraph() {
    avfilter_graph_free(&audioGraph);
    // Both pointed into the graph just freed; cleared here, they don't dangle if a step below
    // throws.
    ain = aout = nullptr;
    audioGraph = NewGraph(1, 644);
    AudioGraph();
    AVFilterContext* aformat = AddFilter(audioGraph, "aformat", "aformat", audioOutput, 651, 652);
    aout = AddFilter(audioGraph, "abuffersink", "aout", {}, 653, 654);
    // Found by the name AudioGraph gave it, which Commands uses too; a rename must reach all three
    // places.
    Link(avfilter_graph_get_filter(audioGraph, "avolume"), aformat, 657);
    Link(aformat, aout, 658);
    const int r = avfilter_graph_config(audioGraph, nullptr);
    if (r < 0)
        throw EX{659, r, {}};
}

// "ain" -> "atempo" -> "avolume"; the format and the sink follow once the device is chosen.
void Decoder::AudioGraph() {
    const AVStream* stream = audioStream;
    const QString source = QStringLiteral("sample_rate=%1:sample_fmt=%2:channel_layout=0x%3:time_base=%4/%5")
                               .arg(audioCodec->sample_rate)
                               .arg(QLatin1String(av_get_sample_fmt_name(audioCodec->sample_fmt)))
                               .arg(QString::number(LayoutMask(audioCodec->ch_layout), 16))
                               .arg(stream->time_base.num)
                               .arg(stream->time_base.den);
    ain = AddFilter(audioGraph, "abuffer", "ain", source, 645, 646);
    // Takes the current rate, so the graph rebuilt by a seek keeps the chosen speed.
    AVFilterContext* atempo =
        AddFilter(audioGraph, "atempo", "atempo", QStringLiteral("tempo=%1").arg(Number(rate)), 647, 648);
    // Commands repeats this formula, and the two must agree or a seek would change the loudness.
    // With aamp 1 and gain 0.5 the volume is 1.
    const double volume = (CONFS->aamp + 1) * gain;
    AVFilterContext* avolume =
        AddFilter(audioGraph, "volume", "avolume", QStringLiteral("volume=%1").arg(Number(volume)), 649, 650);
    Link(ain, atempo, 655);
    Link(atempo, avolume, 656);
}

void Decoder::Commands() {
    char answer[64];
    // painter may be left over from an earlier run, so videoStream is checked as well: a run
    // without video has no graph to address. Being tested last, the flag stays set until a graph
    // that scales can use it. It is cleared before the values are read, so a SetSize landing in
    // between raises it again and the next step sends the final size.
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
    // No check for a graph is needed, as SetUpStreams throws when there is no audio stream. Sound
    // already queued in the player keeps its old tempo.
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
