#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QThread>

extern "C" {
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
}

class Decoder;
class QAudioOutput;
class QIODevice;

// The consumer end of playback: takes the decoder's filtered frames in order, writes the audio to
// the output device and hands each video frame on when its turn comes. The device accepts sound
// only as fast as it plays it, so it paces everything behind it in the queue: there is no other
// clock.
class Player : public QThread {
    Q_OBJECT
public:
    // A producer waits while the queue holds more than this many frames.
    static constexpr int Capacity = 30;

    explicit Player(Decoder* decoder);
    ~Player() override;

    // Queues a frame (decoder thread); waits while the queue is full. The queue owns the frame.
    void Push(AVFrame* frame);
    // Frees every queued frame (any thread).
    void Flush();

    // Starts the output loop for one run once the previous run's loop has finished (decoder
    // thread).
    void Begin(const QAudioDeviceInfo& device, const QAudioFormat& format);
    // Waits until the current run's loop has finished (any thread but the player's).
    void Join();
    // Ends the loop and drops what is queued (any thread); the loop wakes from every wait.
    void Halt();
    // Pause (false) or resume (true) (any thread).
    void Play(bool on);
    // After a seek: show the next picture even while paused and skip the sound before it.
    void ShowNext();

    bool Running() const { return running; }
    bool Playing() const { return playing; }
    bool ShowingNext() const { return showNext; }
    int QueueLength() const;

    // Consume audio as fast as it arrives, without a device (throughput measurements). Takes
    // effect at the next Begin.
    void SetNullAudio(bool on) { nullAudio = on; }
    // Without a device nothing paces the output, so it never starves.
    bool Unpaced() const { return nullAudio; }
    // Bytes of sound handed to the device (or the null output) in the current run.
    qint64 Written() const { return written; }

protected:
    void run() override;

private:
    class Output;

    bool Pop(AVFrame** frame);
    void Loop(Output& out);
    bool Feed(Output& out, AVFifo* fifo, std::vector<char>& chunk, AVFrame* frame);
    bool Write(Output& out, const char* data, int size);
    bool Wait(Output& out);
    void Fail(int error);

    Decoder* const decoder;
    // Standard primitives rather than Qt's: the race detector sees these, and Qt's mutex hands
    // over inside a library it cannot see into.
    mutable std::mutex lock; // guards queue and the three conditions' predicates
    std::condition_variable notEmpty, notFull, resume;
    std::deque<AVFrame*> queue; // guarded by lock; owns its frames

    // Written under lock by the GUI, decoder and player threads; read without it where only the
    // latest value matters.
    std::atomic<bool> running{false};
    std::atomic<bool> playing{true};
    std::atomic<bool> showNext{false};
    std::atomic<bool> nullAudio{false}; // written by the controlling thread between runs
    std::atomic<qint64> written{0};     // written by the player thread

    // Written by the decoder thread in Begin before the loop starts (the thread's start orders
    // them); read by the loop.
    QAudioDeviceInfo device;
    QAudioFormat format;
};
