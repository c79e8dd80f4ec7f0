#pragma once

#include <QAudioFormat>
#include <QString>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// A playback stream of our own on the PulseAudio server, for the player thread. Qt's PulseAudio
// output leaves the server's main-loop lock held when a write fails (a sink or server that went
// away), which later aborts or hangs the whole process; here every call takes and gives back the
// lock itself, and a failed stream only reports its failure.
//
// One connection per stream: nothing is shared with other outputs or with the device list, so a
// lost server is one failure per stream and nothing else. Created, used and destroyed on one
// thread.
class PulseStream {
public:
    // Connects and opens a stream on the sink named `device` (empty: the server's default sink)
    // that keeps about `bufferBytes` queued. Ok() tells whether it worked.
    PulseStream(const QString& device, const QAudioFormat& format, int bufferBytes);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Whether the format is one the server takes as it is.
    static bool Supports(const QAudioFormat& format);

    bool Ok() const { return stream != nullptr; }
    // 0 while the stream plays on, else the failure in QAudio::Error numbers: 2 (input/output)
    // for a stream the server dropped, 4 (fatal) for a lost server, 1 when it never opened.
    int Error() const;
    int Buffer() const { return buffer; }
    int Period() const { return period; }
    // Bytes the server takes now; negative once the stream has failed.
    int Room() const;
    // Hands over at most Room() bytes; returns how many were taken, or -1 on failure.
    qint64 Write(const char* data, qint64 size);

private:
    bool Connect();
    bool Open(const QString& device, const QAudioFormat& format, int bufferBytes);
    void Close();

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    int buffer = 0;
    int period = 0;
};
