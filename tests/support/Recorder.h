#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>

class Decoder;

// What the playback engine reports, recorded on the test's thread in the order it arrives: position
// reports, pictures, loading reports, failures, the start and the end. A run that begins is set
// playing, as the window does.
class Recorder {
public:
    enum Kind { Began, Position, Ended };
    struct Report {
        Kind kind;
        int seconds; // of a position report; -1 for the others
        bool afterSeek;
        qint64 ms;
        int run;
    };
    struct Picture {
        int width;
        int height;
        int format;
        double pts;
        QByteArray hash; // of the visible picture; empty unless hashing was asked for
        qint64 ms;
    };
    struct Load {
        double fraction;
        QString text;
        int written;  // the downloader's bytes when the report arrived
        int requests; // what `countRequests` said then; -1 without it
    };
    struct Failure {
        int code;
        int sub;
        QString text;
    };

    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts recording what `decoder` reports; `hashPictures` keeps a hash of every picture.
    void Record(Decoder* decoder, bool hashPictures);
    void Clear();

    static bool Until(const std::function<bool()>& done, int ms);
    bool UntilEnd(int ms) {
        return Until([this] { return ended || !failures.empty(); }, ms);
    }
    // Stops the run and waits until it and the output loop have finished.
    bool Settle(int ms);

    qint64 Ms() const { return clock.elapsed(); }
    int FirstReportMs(int seconds) const;

    std::function<int()> countRequests;

    std::vector<Report> reports;
    std::vector<Picture> pictures;
    std::vector<Load> loads;
    std::vector<Failure> failures;
    QSize started{-1, -1};
    bool ended = false;
    // Written on the decoder thread at the moment the end is reported.
    std::atomic<int> keptAtEnd{-1};  // frames kept by then
    std::atomic<int> queueAtEnd{-1}; // queue length then
    int picturesAtEnd = -1;
    int writtenAtFirstPicture = -1; // the downloader's bytes when the first picture arrived
    int loadsAtFirstPicture = -1;

private:
    void Add(Kind kind, int run, int seconds, bool afterSeek);

    Decoder* decoder = nullptr;
    bool hash = false;
    QObject context;
    QElapsedTimer clock;
};
