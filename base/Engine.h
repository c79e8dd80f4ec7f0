#pragma once

#include "base/Medium.h"

#include <QString>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
}

// What the window asks of the playback engine. The engine and the libraries it decodes with are
// most of what the program maps at start, so the installed program does not link them: it loads
// them once its window has been painted (`EngineLibrary`) and reaches the engine only through this
// interface. The tools and the tests link the engine in.
//
// Every run has a serial number (Start returns it) and every report names the run it belongs to,
// so a receiver can tell a late report of a stopped run from the current one.
class Engine : public QThread {
    Q_OBJECT
public:
    ~Engine() override = default;

    // GUI thread: the course folder holding the media files (taken by the next Start).
    virtual void SetFolder(const QString& folder) = 0;
    // GUI thread: the open course's media path on the delivery network (taken by the next run).
    virtual void SetBasePath(const QString& path) = 0;
    // GUI thread: queues a run of `medium` from `start` seconds; returns its serial (> 0).
    virtual int Start(const Medium& medium, int start) = 0;
    // GUI thread: ends the current run and every run still queued.
    virtual void Stop() = 0;

    // GUI thread controls. A seek drops what is queued for the output.
    virtual void RequestSeek(int seconds, int flags) = 0;
    virtual void SetRate(double value) = 0;
    virtual void SetGain(double value) = 0;
    virtual void SetSize(int width, int height) = 0;

    virtual bool IsOpen() const = 0;
    virtual bool SeekPending() const = 0;
    virtual bool StopRequested() const = 0;
    virtual int Available() const = 0;
    virtual int Duration() const = 0;
    virtual int Pending() const = 0;

    // The output: pause (false) or resume (true); whether it plays and whether a run's output loop
    // is running.
    virtual void SetPlaying(bool on) = 0;
    virtual bool OutputPlaying() const = 0;
    virtual bool OutputRunning() const = 0;

    // Gives back a frame that came with Paint (any thread).
    static void Free(AVFrame* frame);

signals:
    // Each names its run's serial. Began: the run was taken from the queue. Ended: the medium
    // played to its end (the output is paused and the run rewinds to the start).
    void Began(int run);
    void Started(int run, int width, int height);
    void Downloading(int run, int seconds);
    void Loading(int run, double fraction, const QString& text);
    void Playing(int run, int seconds, bool afterSeek);
    void Ended(int run);
    void Error(int run, int code, int sub, const QString& text);
    // Emitted by the output's thread for each picture in turn; the receiver frees it (Free).
    void Paint(AVFrame* frame);
};

Q_DECLARE_METATYPE(AVFrame*)

// What the engine's library gives the program: how to make an engine and how to free its frames.
struct EngineEntry {
    Engine* (*create)();
    void (*freeFrame)(AVFrame** frame);
};
