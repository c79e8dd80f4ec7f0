/*
 * Fetches the sinks and the default sink's name from the PulseAudio server in one short-lived
 * connection. ListPulseSinks connects, sends both questions and turns the loop itself, so the
 * callbacks run inside RunUntil on the calling thread and fill the shared Asking without a lock.
 * The answers are complete once the pending count is back to zero.
 */
#include "platform/PulseSinks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace {

// The sink's own format in this machine's byte order, as the decoder writes it; formats Qt has no
// name for come out as 16-bit integers at the sink's rate. The server converts either way.
QAudioFormat FormatOf(const pa_sample_spec& spec) {
    QAudioFormat f;
    f.setCodec(QStringLiteral("audio/pcm"));
    f.setSampleRate(static_cast<int>(spec.rate));
    f.setChannelCount(spec.channels);
    switch (spec.format) {
    case PA_SAMPLE_U8:
        f.setSampleType(QAudioFormat::UnSignedInt);
        f.setSampleSize(8);
        break;
    // Both byte orders share a case because the byte order is never set here: a new QAudioFormat
    // already has the machine's own.
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
        f.setSampleType(QAudioFormat::SignedInt);
        f.setSampleSize(32);
        break;
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
        f.setSampleType(QAudioFormat::Float);
        f.setSampleSize(32);
        break;
    // A 24-bit sink at 96000 Hz, for example, comes out as 16-bit at 96000 Hz.
    default:
        f.setSampleType(QAudioFormat::SignedInt);
        f.setSampleSize(16);
        break;
    }
    return f;
}

// One question to the server, answered on the same thread by running the loop until done.
struct Asking {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    PulseSinks found;
    int pending = 0; // answers not yet in
    bool failed = false;

    ~Asking() {
        // The context goes before the loop, since it works through that loop's API.
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_mainloop_free(loop);
    }

    // Runs the loop until `done` holds; false when the deadline passed or the connection failed.
    template <typename Done> bool RunUntil(const QDeadlineTimer& deadline, Done done) {
        while (!done()) {
            if (failed || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || deadline.hasExpired())
                return false;
            // Each wait lasts at most 100 ms, after which state and deadline are checked again:
            // 1500 ms left gives a wait of 100000 microseconds, 40 ms left gives 40000. The lower
            // bound of 1 covers a deadline that runs out just after the check above.
            const qint64 left = std::max<qint64>(1, deadline.remainingTime());
            if (pa_mainloop_prepare(loop, static_cast<int>(std::min<qint64>(left, 100) * 1000)) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                return false;
        }
        return true;
    }
};

void ServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* a = static_cast<Asking*>(data);
    if (info && info->default_sink_name)
        a->found.defaultName = QString::fromUtf8(info->default_sink_name);
    --a->pending;
}

void SinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* a = static_cast<Asking*>(data);
    // Called with eol 0 for each sink, then once more with a positive eol at the end or a negative
    // one on error. Either ending counts as the one answer Ask was promised.
    if (eol < 0)
        a->failed = true;
    if (eol != 0) {
        --a->pending;
        return;
    }
    if (info && info->name)
        a->found.sinks.append({QString::fromUtf8(info->name),
                               QString::fromUtf8(info->description ? info->description : info->name),
                               FormatOf(info->sample_spec)});
}

bool Ask(Asking& a, pa_operation* op) {
    if (!op)
        return false;
    // Dropping the reference does not cancel the request. Counting after sending is fine, as
    // callbacks run only when RunUntil dispatches.
    pa_operation_unref(op);
    ++a.pending;
    return true;
}

} // namespace

// With sinks A and B and default B, asking for C gives B; were the default an unlisted D, it would
// give A. The pointer leads into `sinks` and holds only while that list is unchanged.
const PulseSink* PulseSinks::Find(const QString& name) const {
    const PulseSink* fallback = nullptr;
    for (const PulseSink& s : sinks) {
        if (s.name == name)
            return &s;
        if (s.name == defaultName)
            fallback = &s;
    }
    return fallback ? fallback : sinks.isEmpty() ? nullptr : &sinks.front();
}

std::optional<PulseSinks> ListPulseSinks(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    Asking a;
    a.loop = pa_mainloop_new();
    if (!a.loop)
        return std::nullopt;
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    a.context = pa_context_new(pa_mainloop_get_api(a.loop), name.isEmpty() ? "player" : name.constData());
    if (!a.context || pa_context_connect(a.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return std::nullopt;
    // The same deadline covers both waits: if connecting takes 1500 of 2000 ms, 500 are left for
    // the answers.
    if (!a.RunUntil(deadline, [&] { return pa_context_get_state(a.context) == PA_CONTEXT_READY; }))
        return std::nullopt;
    if (!Ask(a, pa_context_get_server_info(a.context, ServerInfo, &a)) ||
        !Ask(a, pa_context_get_sink_info_list(a.context, SinkInfo, &a)))
        return std::nullopt;
    // An error in the sink list also brings the count to zero, so the wait can succeed and
    // `failed` must be checked separately.
    if (!a.RunUntil(deadline, [&] { return a.pending == 0; }) || a.failed)
        return std::nullopt;
    return std::move(a.found);
}
