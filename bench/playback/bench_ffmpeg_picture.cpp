// bench-ffmpeg-picture FILE THREADS [SEEK_SECONDS]: FFmpeg's own libraries doing, in one process,
// what the engine does for its first picture and for a seek, as the peer of the engine's figures:
// open the file, decode its video with THREADS frame threads and scale it to 960x540 RGB32 with
// THREADS slice threads, until the first picture leaves the filter graph. With SEEK_SECONDS it then
// seeks to the key frame at or before that second, as the engine's seek does, and decodes until
// the first picture after it leaves the graph.
// Prints "first-picture ms X" (the opening included) and, after a seek, "seek-picture ms Y".
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const char* what, int code = 0) {
    std::fprintf(stderr, "bench-ffmpeg-picture: %s (%d)\n", what, code);
    std::exit(1);
}

struct Pipeline {
    AVFormatContext* input = nullptr;
    AVCodecContext* codec = nullptr;
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* picture = av_frame_alloc();

    ~Pipeline() {
        av_frame_free(&picture);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avfilter_graph_free(&graph);
        avcodec_free_context(&codec);
        avformat_close_input(&input);
    }

    void Open(const char* path, int threads) {
        int r = avformat_open_input(&input, path, nullptr, nullptr);
        if (r < 0 || (r = avformat_find_stream_info(input, nullptr)) < 0)
            Fail("cannot open the file", r);
        const AVCodec* decoder = nullptr;
        const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (index < 0)
            Fail("no video stream", index);
        stream = input->streams[index];
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, stream->codecpar);
        codec->pkt_timebase = stream->time_base;
        codec->thread_count = threads;
        codec->thread_type = FF_THREAD_FRAME;
        if ((r = avcodec_open2(codec, decoder, nullptr)) < 0)
            Fail("cannot open the decoder", r);
        Graph(threads);
    }

    void Graph(int threads) {
        graph = avfilter_graph_alloc();
        graph->thread_type = AVFILTER_THREAD_SLICE;
        graph->nb_threads = threads;
        char args[256];
        std::snprintf(args, sizeof args, "width=%d:height=%d:pix_fmt=%d:sar=%d/%d:time_base=%d/%d",
                      codec->width, codec->height, codec->pix_fmt, codec->sample_aspect_ratio.num,
                      codec->sample_aspect_ratio.den > 0 ? codec->sample_aspect_ratio.den : 1,
                      stream->time_base.num, stream->time_base.den);
        AVFilterContext* scale = nullptr;
        AVFilterContext* format = nullptr;
        int r =
            avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args, nullptr, graph);
        if (r >= 0)
            r = avfilter_graph_create_filter(&scale, avfilter_get_by_name("scale"), "scale",
                                             "w=960:h=540:force_original_aspect_ratio=decrease:flags=bicubic",
                                             nullptr, graph);
        if (r >= 0)
            r = avfilter_graph_create_filter(&format, avfilter_get_by_name("format"), "format",
                                             "pix_fmts=rgb32", nullptr, graph);
        if (r >= 0)
            r = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                             nullptr, graph);
        if (r >= 0)
            r = avfilter_link(source, 0, scale, 0);
        if (r >= 0)
            r = avfilter_link(scale, 0, format, 0);
        if (r >= 0)
            r = avfilter_link(format, 0, sink, 0);
        if (r < 0 || (r = avfilter_graph_config(graph, nullptr)) < 0)
            Fail("cannot build the filter graph", r);
    }

    // Reads and decodes until a picture leaves the graph.
    void NextPicture() {
        for (;;) {
            const int r = av_read_frame(input, packet);
            if (r < 0)
                Fail("no picture before the end", r);
            if (packet->stream_index == stream->index && avcodec_send_packet(codec, packet) >= 0 &&
                avcodec_receive_frame(codec, frame) >= 0) {
                if (av_buffersrc_add_frame(source, frame) < 0)
                    Fail("the filter graph refused a picture");
                if (av_buffersink_get_frame(sink, picture) >= 0) {
                    av_frame_unref(picture);
                    av_packet_unref(packet);
                    return;
                }
            }
            av_packet_unref(packet);
        }
    }

    void Seek(int seconds) {
        const int64_t ts = static_cast<int64_t>(seconds) * stream->time_base.den / stream->time_base.num;
        const int r = av_seek_frame(input, stream->index, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0)
            Fail("cannot seek", r);
        avcodec_flush_buffers(codec);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench-ffmpeg-picture FILE THREADS [SEEK_SECONDS]\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const int threads = std::atoi(argv[2]);
    Pipeline p;
    const Clock::time_point start = Clock::now();
    p.Open(argv[1], threads);
    p.NextPicture();
    std::printf("first-picture ms %.1f\n", MsSince(start));
    if (argc == 4) {
        const Clock::time_point asked = Clock::now();
        p.Seek(std::atoi(argv[3]));
        p.NextPicture();
        std::printf("seek-picture ms %.1f\n", MsSince(asked));
    }
    return 0;
}
