#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>

#include "Background.h"
#include "Options.h"
#include "playback/Decoder.h"

class Configs;

// One playback of one file, reported line by line on standard output.
class Session {
public:
    explicit Session(const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs the event loop until the medium ended, failed or was stopped; the process exit code.
    int Run();

private:
    bool Prepare();
    bool PrepareRemote();
    void Connect();
    void Schedule();
    void OnBegan();
    void OnPlaying(int seconds, bool afterSeek);
    void OnPaint(AVFrame* frame);
    void OnError(int code, int sub, const QString& text);
    void Finish();
    void Summary();
    void Line(const QString& text);
    qint64 Ms() const { return clock.elapsed(); }

    const Options options;
    std::unique_ptr<Configs> configs;
    std::unique_ptr<Decoder> decoder;
    QObject context; // receives the engine's queued signals on this thread
    QTemporaryDir folder;
    Medium medium;
    QString mediaPath; // the fetched file, when playing from the delivery network
    QElapsedTimer clock;
    int painted = 0;
    qint64 firstPaint = -1;
    qint64 seekRequested = -1;
    qint64 seekPaint = -1;
    int exitCode = 0;
    bool finishing = false;
    bool waiting = false; // a read waits for data
    std::unique_ptr<Background> background;
    std::unique_ptr<Pulse> pulse;
};
