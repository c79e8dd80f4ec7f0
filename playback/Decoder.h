#pragma once

#include "base/Engine.h"
#include "base/Failure.h"
#include <atomic>
#include <memory>
#include <optional>

#include <QFile>
#include <QString>
#include <QThread>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

#include "playback/Demuxer.h"
#include "playback/Player.h"

class Downloader;

// A failure inside a playback run: thrown where it happens, caught once at the run's top. Code 0
// ends the run quietly (a stop noticed deep inside a read) and is never reported.
struct EX {
    int code = 0;
    int sub = 0;
    QString text;
};

// Plays one medium at a time on its own thread: reads the course's media file through FFmpeg with
// I/O callbacks that wait for data still arriving, decodes, filters (tempo and volume; scaling and
// pixel format for the painter) and queues the frames for the player. The GUI steers a run through
// values and flags that the decode loop polls: each value is stored before its flag.
//
// Every run has a serial number (Start returns it) and every report names the run it belongs to,
// so a receiver can tell a late report of a stopped run from the current one; a stop names the
// runs it ends. Every seek has a serial number too, which the player uses to drop what was decoded
// before it.
class Decoder : public Engine, private PlayerClient {
    Q_OBJECT
public:
    // Codes of our own beyond the documented ones.
    static constexpr int NoAudio = failure::NoAudio;
    static constexpr int BadSize = failure::BadSize;

    Decoder();
    ~Decoder() override;

    // GUI thread: the course folder holding the media files (taken by the next Start).
    void SetFolder(const QString& folder) override;
    // GUI thread: the open course's media path on the delivery network, "." + domain + "/" +
    // entry id + "/" + course id + "/" in lower-case hexadecimal (taken by the next run's fetch).
    void SetBasePath(const QString& path) override;
    // GUI thread: queues a run of `medium` from `start` seconds; returns the run's serial number
    // (greater than 0).
    int Start(const Medium& medium, int start) override;
    // GUI thread: ends the current run and every run still queued, and drops what is queued for
    // the output.
    void Stop() override;
    void RequestStop() { stop = true; }

    // GUI thread controls, value first, flag second. A seek drops what is queued for the output.
    void RequestSeek(int seconds, int flags) override;
    void SetRate(double value) override;
    void SetGain(double value) override;
    void SetSize(int width, int height) override;

    bool IsOpen() const override { return open; }
    bool SeekPending() const override { return seekRequested; }
    bool StopRequested() const override { return stop; }
    int Available() const override { return available; }
    int Duration() const override { return duration; }
    int Pending() const override { return pending; }
    // No run is queued or under way and the output loop has finished.
    bool Settled() const { return pending == 0 && !player->isRunning(); }

    // The output, for the GUI thread: pause (false) or resume (true); whether it plays and whether
    // a run's output loop is running.
    void SetPlaying(bool on) override { player->Play(on); }
    bool OutputPlaying() const override { return player->Playing(); }
    bool OutputRunning() const override { return player->Running(); }
    int QueueLength() const { return player->QueueLength(); }
    // Consume sound as fast as it comes, without a device (measurements); from the next run on.
    void SetNullAudio(bool on) { player->SetNullAudio(on); }
    // Bytes of sound the current run handed to the output.
    qint64 Written() const { return player->Written(); }

    // The parts themselves, for tests and measurements; clients use the calls above.
    Player* GetPlayer() const { return player.get(); }
    Downloader* GetDownloader() const { return downloader.get(); }
    // Video frames of the current run that went to the player, and those dropped before filtering.
    int Kept() const { return kept; }
    int Dropped() const { return dropped; }

    // Recomputes the playable seconds from the bytes present (decoder and downloader threads).
    int DlTimeEmit();

private:
    // Player thread: hands a video frame to whoever paints; frees it when nobody listens.
    void Show(AVFrame* frame) override;
    void OutputFailed(int error) override;

    void START(const Medium& medium, const QString& folder, int start, int serial);
    void Run(const Medium& medium, const QString& folder, int start, int serial);
    void Reset(int serial);
    void AskSeek(int seconds, int flags);
    void OpenFile(const Medium& medium, const QString& folder);
    void PrepareDownload(const Medium& medium, bool low, const QString& path);
    void OpenContainer();
    void SetUpStreams(bool gpu);
    void PreAud(AVStream* stream);
    void PreVid(AVStream* stream, bool gpu);
    void BuildAudioGraph();
    void AudioGraph();
    void StartAt(int start);
    void Step();
    void SeekNow();
    void Commands();
    void AudioPacket();
    void VideoPacket();
    bool KeepFrame();
    void EndOfFile();
    void End();
    void FreeCodecs();
    void Raise();
    int AvailableAt(int written);

    // I/O callbacks: a failure is kept and re-raised after FFmpeg returns, never thrown through it.
    static int Read(void* opaque, uint8_t* buf, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    int ReadNow(uint8_t* buf, int size);
    bool AwaitData();
    void AwaitPlayed();

    std::unique_ptr<Player> player;
    QFile file; // the media file; read here, written by the downloader, under its file lock
    std::unique_ptr<Downloader> downloader;

    // Control fields: written by the GUI thread (stop also by the player on a device failure),
    // polled by the decoder thread. No lock: each value is stored before its flag.
    std::atomic<double> rate{1.0};
    std::atomic<double> gain{1.0};
    std::atomic<int> seekTarget{0};
    std::atomic<int> seekFlags{0};
    std::atomic<int> targetWidth{0};
    std::atomic<int> targetHeight{0};
    std::atomic<bool> stop{true};
    std::atomic<bool> sizeChanged{false};
    std::atomic<bool> rateChanged{false};
    std::atomic<bool> gainChanged{false};
    std::atomic<bool> seekRequested{false}; // also set by the decoder thread (end-of-file rewind)
    // The last seek serial given out, by the GUI thread (RequestSeek) and the decoder thread (the
    // start position and the end-of-file rewind); each is named to the player before its flag.
    std::atomic<int> seeksAsked{0};

    // State read by the GUI thread: written by the decoder thread (available also by the
    // downloader thread, under dlLock).
    std::atomic<bool> open{false};
    std::atomic<int> duration{-1};
    std::atomic<int> available{-1};
    std::atomic<int> pending{0}; // written by the GUI thread (+) and the decoder thread (-)
    // Serial numbers of runs: the last one asked for and the last one a stop reached, so that a
    // stop also ends runs still waiting in the queue. Written by the GUI thread.
    std::atomic<int> runsAsked{0};
    std::atomic<int> stoppedUpTo{0};
    // The serial of the run on the decoder thread (written there; read by the downloader and
    // player threads for their reports).
    std::atomic<int> run{0};
    std::atomic<int> kept{0};
    std::atomic<int> declared{0}; // bytes of the complete media file; also read by DlTimeEmit
    std::atomic<int> dropped{0};
    // Set by the decoder thread as the very last thing it does, read by the destructor after
    // wait(): QThread::wait orders the thread's end under Qt's own lock, which the race detector
    // cannot see; this makes the order plain to it as well.
    std::atomic<bool> ended{false};

    std::mutex dlLock;   // one available-time walk at a time; guards indexCursor
    int indexCursor = 0; // audio index entry reached by the last walk
    QString folder;      // GUI thread only; copied into each queued run

    // Decoder thread only.
    bool afterSeek = false;
    int seekServing = 0;  // serial of the seek the frames being decoded follow
    QString audioOutput;  // the aformat arguments of the chosen device's format
    bool painter = false; // the video graph scales and converts (no OpenGL renderer)
    double frameCounter = 0;
    int position = -1;
    int readPos = 0;
    std::optional<EX> failure; // kept by an I/O callback until FFmpeg returns
    Demuxer demux;
    AVIOContext* io = nullptr;
    AVStream* audioStream = nullptr;
    AVStream* videoStream = nullptr;
    AVRational audioBase{0, 1};
    AVRational videoBase{0, 1};
    AVCodecContext* audioCodec = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVFilterGraph* audioGraph = nullptr;
    AVFilterGraph* videoGraph = nullptr;
    AVFilterContext* ain = nullptr;
    AVFilterContext* aout = nullptr;
    AVFilterContext* vin = nullptr;
    AVFilterContext* vout = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* audioFrame = nullptr;
    AVFrame* videoFrame = nullptr;
};
