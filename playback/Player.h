#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <QThread>

#include "playback/AudioChoice.h"

extern "C" {
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
}

class QAudioOutput;
class QIODevice;

// What the player tells the engine that feeds it, on the player thread. Calls go down to the
// player; this is its only way back up.
class PlayerClient {
public:
    // A picture whose turn has come; the client owns it from here.
    virtual void Show(AVFrame* frame) = 0;
    // The output device failed with `error` (QAudio::Error); the player has halted already.
    virtual void OutputFailed(int error) = 0;

protected:
    ~PlayerClient() = default;
};

// The consumer end of playback: takes the decoder's filtered frames in order, writes the audio to
// the output device and hands each video frame on when its turn comes. The device accepts sound
// only as fast as it plays it, so it paces everything behind it in the queue: there is no other
// clock.
//
// Every frame carries the serial number of the seek it was decoded after. A seek names its serial
// first (Seek), so the player itself drops what was decoded before it, wherever it still is: queued,
// on its way in, or waiting in the sound buffer.
class Player : public QThread {
    Q_OBJECT
public:
    // A producer waits while the queue holds more than this many frames.
    static constexpr int Capacity = 30;

    explicit Player(PlayerClient& client);
    ~Player() override;

    // Queues a frame decoded after seek `serial` (decoder thread); waits while the queue is full.
    // The queue owns the frame; a frame of a seek older than the last one named is freed at once.
    void Push(AVFrame* frame, int serial);
    // Frees every queued frame (any thread).
    void Flush();
    // From now on only frames of seek `serial` or later are played (any thread); serials only grow.
    void Seek(int serial);

    // Starts the output loop for one run once the previous run's loop has finished (decoder
    // thread).
    void Begin(const AudioChoice& chosen);
    // Waits until the current run's loop has finished (any thread but the player's).
    void Join();
    // Ends the loop and drops what is queued (any thread); the loop wakes from every wait.
    void Halt();
    // Pause (false) or resume (true) (any thread).
    void Play(bool on);
    // After seek `serial`: show its first picture even while paused and skip the sound before it.
    void ShowNext(int serial);

    bool Running() const { return running; }
    bool Playing() const { return playing; }
    bool ShowingNext() const { return showNext != 0; }
    int QueueLength() const;
    // Waits until the queue is empty, the loop has ended or `most` has passed (any thread but the
    // player's); true when the queue is empty.
    bool AwaitEmpty(std::chrono::milliseconds most);

    // Consume audio as fast as it arrives, without a device (throughput measurements). Takes
    // effect at the next Begin.
    void SetNullAudio(bool on) { nullAudio = on; }
    // Without a device nothing paces the output, so it never starves.
    bool Unpaced() const { return nullAudio; }
    // Bytes of sound handed to the device (or the null output) in the current run.
    qint64 Written() const { return written; }
    // Stream time in milliseconds of the last sound handed to the device; -1 before any.
    qint64 Heard() const { return heard; }

protected:
    void run() override;

private:
    class Output;

    struct Entry {
        AVFrame* frame;
        int serial; // of the seek it was decoded after
    };

    bool Pop(Entry* entry);
    void Loop(Output& out);
    void Picture(const Entry& entry);
    bool Feed(Output& out, AVFifo* fifo, std::vector<char>& chunk, const Entry& sound);
    bool Write(Output& out, const char* data, int size, int serial);
    bool Outdated(int serial) const;
    bool Wait(Output& out);
    void Fail(int error);

    PlayerClient& client;
    // Standard primitives rather than Qt's: the race detector sees these, and Qt's mutex hands
    // over inside a library it cannot see into.
    mutable std::mutex lock; // guards queue and the three conditions' predicates
    std::condition_variable notEmpty, notFull, resume;
    std::deque<Entry> queue; // guarded by lock; owns its frames
    int accepted = 0;        // guarded by lock: the oldest seek serial still played

    // Written under lock by the GUI, decoder and player threads; read without it where only the
    // latest value matters.
    std::atomic<bool> running{false};
    std::atomic<bool> playing{true};
    std::atomic<int> showNext{0};       // the seek serial whose picture must show; 0 for none
    std::atomic<bool> nullAudio{false}; // written by the controlling thread between runs
    std::atomic<qint64> written{0};     // written by the player thread
    std::atomic<qint64> heard{-1};      // written by the player thread

    // Written by the decoder thread in Begin before the loop starts (the thread's start orders
    // them); read by the loop.
    AudioChoice choice;
};
