#include "playback/Decoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "playback/Player.h"

// The decode loop: one step reads one packet, after a pending seek and the pending commands; the
// packets become frames for the player.

namespace {

// With a base of 1/1000, 5 seconds become 5000, cut to 4000 if the stream is that long. A duration
// of 0 or less counts as unknown and sets no upper limit.
int64_t ToStream(int seconds, AVRational base, int64_t duration) {
    const int64_t ts = static_cast<int64_t>(seconds) * base.den / base.num;
    return std::clamp<int64_t>(ts, 0, duration > 0 ? duration : INT64_MAX);
}

} // namespace

void Decoder::StartAt(int start) {
    const int avail = DlTimeEmit();
    // Seeks only to a position already playable with more than 30 seconds left: of 100 seconds, 69
    // qualifies and 70 does not.
    if (start < avail && duration - start > 30) {
        seekTarget = start;
        if (start != 0)
            AskSeek(start, seekFlags);
    }
}

// ---- the decode loop ----

void Decoder::Step() {
    if (seekRequested)
        SeekNow();
    Commands();
    const int r = demux.Read(packet);
    // A failure kept by an I/O callback must surface before r is judged, since r then holds only a
    // substitute code.
    Raise();
    if (r < 0) {
        // EAGAIN means the wait for data gave way to a seek, which the next step serves.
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
    seekServing = seeksAsked;
    const int target = seekTarget;
    if (!videoStream) {
        demux.Seek(audioStream->index, ToStream(target, audioBase, audioStream->duration), AVSEEK_FLAG_ANY);
    } else {
        demux.Seek(videoStream->index, ToStream(target, videoBase, videoStream->duration), seekFlags);
        avcodec_flush_buffers(videoCodec);
        player->ShowNext(seekServing);
    }
    Raise();
    avcodec_flush_buffers(audioCodec);
    BuildAudioGraph();
    avio_flush(io); // the reader positions itself before every packet
    io->error = 0;  // a read abandoned for this seek left its code behind
    io->eof_reached = 0;
    // At 0, KeepFrame passes the next picture whatever the rate.
    frameCounter = 0;
    seekRequested = false;
    afterSeek = true;
}

void Decoder::AudioPacket() {
    if (avcodec_send_packet(audioCodec, packet) < 0 || avcodec_receive_frame(audioCodec, audioFrame) < 0)
        return;
    if (packet->pts != AV_NOPTS_VALUE) {
        // Whole seconds, so the position is reported only when it changes: pts 2500 at 1/1000
        // gives 2.
        const int seconds = static_cast<int>(audioBase.num * packet->pts / audioBase.den);
        if (seconds != position) {
            position = seconds;
            emit Playing(run, seconds, afterSeek);
            afterSeek = false;
        }
    }
    const int flags = AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT;
    if (av_buffersrc_add_frame_flags(ain, audioFrame, flags) >= 0) {
        // The tempo filter may return no frame or several for one put in, so the sink is read
        // until it has no more.
        for (;;) {
            AVFrame* out = av_frame_alloc();
            if (!out || av_buffersink_get_frame(aout, out) < 0) {
                av_frame_free(&out);
                break;
            }
            out->time_base = av_buffersink_get_time_base(aout);
            player->Push(out, seekServing);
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
        player->Push(out, seekServing);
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
    // At rate 1.5, counts 1, 2 and 3 leave 0.5, 0 and 1, so the third is dropped; at rate 1 the
    // remainder is 0 and nothing is.
    if (std::fmod(c + 1, rate.load()) >= 1)
        return false;
    if (player->Unpaced() || player->QueueLength() > 3)
        return true;
    return player->ShowingNext();
}

// Until what is decoded has been played, looking at the stop flag every 50 ms; the player wakes the
// wait as it takes the last frame, so the run goes on the moment the queue is empty.
void Decoder::AwaitPlayed() {
    constexpr std::chrono::milliseconds PollInterval{50};
    while (!stop && player->Running() && !player->AwaitEmpty(PollInterval)) {
    }
}

void Decoder::EndOfFile() {
    AwaitPlayed();
    emit Ended(run);
    if (!stop && player->Running())
        player->Play(false);
    if (!seekRequested && open && available >= 0)
        AskSeek(0, 0);
}
