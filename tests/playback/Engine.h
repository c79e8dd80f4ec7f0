#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/frame.h>
}

#include "playback/Decoder.h"

class Configs;

// The real decoder and player with a recorder of everything they report, for tests that play
// media through them.
class Engine {
public:
    struct Report {
        int seconds;
        bool afterSeek;
        qint64 ms;
    };
    struct Picture {
        int width;
        int height;
        int format;
        double pts;
        QByteArray hash; // of the visible picture
        qint64 ms;
    };
    struct Failure {
        int code;
        int sub;
        QString text;
    };

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Decoder& D() { return *decoder; }
    Configs& Settings() { return *configs; }

    // Plays `file` (linked under a medium's name into a course folder) from `start` seconds.
    void Play(const QString& file, int start = 0);
    // Plays from a course folder that may not exist, under the given medium.
    void PlayIn(const QString& dir, const Medium& m, int start = 0);

    // A time limit stretched by TARNEL_TIME_SCALE (set by the sanitizer runs, where everything is
    // several times slower).
    static int Scaled(int ms);
    // Runs events until `done` holds or `ms` (scaled) have passed; whether it holds.
    static bool Until(const std::function<bool()>& done, int ms);
    bool UntilEnd(int ms) {
        return Until([this] { return ended || !failures.empty(); }, ms);
    }
    // Stops the run and waits until it and the output loop have finished.
    bool StopAndSettle(int ms = 5000);
    void Clear();

    qint64 Ms() const { return clock.elapsed(); }
    int FirstReportMs(int seconds) const;

    std::vector<Report> reports;
    std::vector<Picture> pictures;
    std::vector<Failure> failures;
    QSize started{-1, -1};
    bool ended = false;
    // Written on the decoder thread at the moment the end is reported.
    std::atomic<int> keptAtEnd{-1};  // frames kept by then
    std::atomic<int> queueAtEnd{-1}; // queue length then
    int picturesAtEnd = -1;

private:
    std::unique_ptr<Configs> configs;
    std::unique_ptr<Decoder> decoder;
    QObject context;
    QTemporaryDir folder;
    Medium medium;
    QElapsedTimer clock;
    int linked = 0;
};
