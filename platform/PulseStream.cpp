/*
 * Plays raw samples through a PulseAudio connection whose loop runs on its own thread. The
 * constructor checks the format, connects, then opens the stream, and each step needs the one
 * before. The state callbacks only wake the waits in Connect and Open; after that Room, Write and
 * Error query the stream under the loop's lock. Close takes everything down in reverse order.
 */
#include "platform/PulseStream.h"

#include <QAudio>
#include <QCoreApplication>

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace {

// Wakes whoever waits on the loop for a state change.
void Signal(void* loop) {
    // The 0 means the loop's thread does not wait for the woken thread to acknowledge.
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void ContextState(pa_context*, void* loop) {
    Signal(loop);
}

void StreamState(pa_stream*, void* loop) {
    Signal(loop);
}

pa_sample_format_t SampleFormat(const QAudioFormat& f) {
    const bool little = f.byteOrder() == QAudioFormat::LittleEndian;
    if (f.sampleType() == QAudioFormat::SignedInt && f.sampleSize() == 16)
        return little ? PA_SAMPLE_S16LE : PA_SAMPLE_S16BE;
    if (f.sampleType() == QAudioFormat::SignedInt && f.sampleSize() == 32)
        return little ? PA_SAMPLE_S32LE : PA_SAMPLE_S32BE;
    if (f.sampleType() == QAudioFormat::Float && f.sampleSize() == 32)
        return little ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_FLOAT32BE;
    if (f.sampleType() == QAudioFormat::UnSignedInt && f.sampleSize() == 8)
        return PA_SAMPLE_U8;
    // Other combinations, such as signed 24-bit, end here, and the invalid value makes Supports
    // refuse them.
    return PA_SAMPLE_INVALID;
}

pa_sample_spec SampleOf(const QAudioFormat& f) {
    pa_sample_spec sample;
    sample.format = SampleFormat(f);
    sample.rate = static_cast<uint32_t>(f.sampleRate());
    sample.channels = static_cast<uint8_t>(f.channelCount());
    return sample;
}

// Holds the loop's lock for a scope.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Locked() { pa_threaded_mainloop_unlock(loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop;
};

} // namespace

PulseStream::PulseStream(const QString& device, const QAudioFormat& format, int bufferBytes) {
    // Stops at the first step that fails. Close then frees whatever was already made and leaves
    // `stream` null, which is what Ok() reports.
    if (!Supports(format) || !Connect() || !Open(device, format, bufferBytes))
        Close();
}

PulseStream::~PulseStream() {
    Close();
}

bool PulseStream::Supports(const QAudioFormat& format) {
    const pa_sample_spec sample = SampleOf(format);
    // The count is checked on the QAudioFormat itself because SampleOf narrows it to 8 bits: 257
    // channels would become 1 and look valid.
    return format.channelCount() > 0 && format.channelCount() <= static_cast<int>(PA_CHANNELS_MAX) &&
           pa_sample_spec_valid(&sample);
}

bool PulseStream::Connect() {
    loop = pa_threaded_mainloop_new();
    if (!loop)
        return false;
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    context =
        pa_context_new(pa_threaded_mainloop_get_api(loop), name.isEmpty() ? "player" : name.constData());
    if (!context)
        return false;
    // Set before connecting, so that no state change goes by without waking the wait below.
    pa_context_set_state_callback(context, ContextState, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop) < 0)
        return false;
    // Needed from here on, as the loop's thread is now running. The state is read before each
    // wait, and the wait gives up the lock while it sleeps, so the loop's thread can move the
    // connection on.
    Locked l(loop);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

bool PulseStream::Open(const QString& device, const QAudioFormat& format, int bufferBytes) {
    const pa_sample_spec sample = SampleOf(format);
    Locked l(loop);
    // Kept in a local until the server reports it ready; the failing paths release it here, and
    // `stream` stays null.
    pa_stream* s = pa_stream_new(context, "playback", &sample, nullptr);
    if (!s)
        return false;
    pa_stream_set_state_callback(s, StreamState, loop);
    pa_buffer_attr attr;
    // A value of -1 leaves the choice to the server; so does a `bufferBytes` of zero or less for
    // the queue length.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = bufferBytes > 0 ? static_cast<uint32_t>(bufferBytes) : static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const QByteArray sink = device.toUtf8();
    if (pa_stream_connect_playback(s, sink.isEmpty() ? nullptr : sink.constData(), &attr, PA_STREAM_NOFLAGS,
                                   nullptr, nullptr) < 0) {
        pa_stream_unref(s);
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            pa_stream_set_state_callback(s, nullptr, nullptr);
            pa_stream_unref(s);
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
    // The server may settle on sizes other than those asked for, so the granted ones are kept.
    const pa_buffer_attr* got = pa_stream_get_buffer_attr(s);
    buffer = static_cast<int>(got->tlength);
    period = static_cast<int>(got->minreq);
    stream = s;
    return true;
}

void PulseStream::Close() {
    // Stopping waits for the loop's thread to end, so it must be called without the lock, which
    // that thread needs to finish.
    if (loop)
        pa_threaded_mainloop_stop(loop);
    // The loop's thread has ended: what follows runs alone.
    if (stream) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        // The pointers are cleared as they are freed, so the destructor can call Close again after
        // a failed constructor.
        stream = nullptr;
    }
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    if (loop) {
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
}

int PulseStream::Error() const {
    if (!stream)
        return QAudio::OpenError;
    Locked l(loop);
    // Checked first because losing the server fails its stream too, which would otherwise be
    // reported as a mere input/output error.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        return QAudio::FatalError;
    return pa_stream_get_state(stream) == PA_STREAM_READY ? 0 : QAudio::IOError;
}

int PulseStream::Room() const {
    if (!stream)
        return -1;
    Locked l(loop);
    const size_t n = pa_stream_writable_size(stream);
    // The library signals an error with the largest size_t, which becomes -1; the cap of 1 << 30
    // keeps other values within an int.
    return n == static_cast<size_t>(-1) ? -1 : static_cast<int>(std::min<size_t>(n, 1u << 30));
}

qint64 PulseStream::Write(const char* data, qint64 size) {
    if (!stream)
        return -1;
    Locked l(loop);
    const size_t room = pa_stream_writable_size(stream);
    if (room == static_cast<size_t>(-1))
        return -1;
    // With room for 4096 bytes and 10000 offered, 4096 are taken and the caller keeps the rest.
    const size_t n = std::min<size_t>(room, static_cast<size_t>(size));
    if (n == 0)
        return 0;
    // Without a free callback the library copies the bytes, so the caller may reuse `data` at
    // once.
    return pa_stream_write(stream, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0 ? -1 : static_cast<qint64>(n);
}
