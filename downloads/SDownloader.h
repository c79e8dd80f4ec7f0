#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>
#include <QThread>

#include "base/Transfer.h"

struct Edition;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The background downloader: fetches one queued media file at a time for the download queue, on
// a thread of its own with its own event loop. It asks for the part of the file not yet on disk,
// appends what arrives, retries through outages, follows the servers' directions to other hosts,
// and reports every step with Reported. Every pause before a next try is a timer on the thread's
// event loop, never a sleep inside a reply's signal: Qt goes on reading an aborted answer until the
// slot that saw it end returns.
//
// Owned by the queue (no Qt parent: the object lives in its own thread); Start and Stop are
// called on the queue's (GUI) thread, everything else runs on the downloader's thread.
class SDownloader : public QObject {
    Q_OBJECT
public:
    // Codes of the final report besides the HTTP statuses of refused answers.
    static constexpr int Ended = -1;     // the transfer ended (or was stopped) without an error
    static constexpr int NoSpace = 1;    // not enough free space for the rest of the file
    static constexpr int OpenFailed = 2; // with the file error
    static constexpr int WriteFailed = 3;
    static constexpr int Restart = 400; // the server's file changed: fetch it again from 0

    SDownloader();
    ~SDownloader() override;
    SDownloader(const SDownloader&) = delete;
    SDownloader& operator=(const SDownloader&) = delete;

    // Sets busy and running and posts the start of `file` (expected `size` bytes) from the URL
    // template `url` (%1 the scheme's suffix, %2 the host number); reports name `entry`. Queue's
    // thread, only while not busy.
    void Start(const QString& url, const QString& file, int size, int entry);
    // Clears running and posts the abort of the transfer, or the end of the pause before the next
    // one; with `wait`, returns only once the file is let go (busy false), polling every 10 ms.
    // Queue's thread.
    void Stop(bool wait);

    bool Busy() const { return busy; }
    bool Running() const { return running; }

    // Reaches the network through `edition`'s settings instead of the current edition's (tests
    // point it at a simulator); blocks until the downloader's thread has applied them.
    void Configure(const Edition& edition);

    // How long a failed request waits before the next try (15 s), for tests; before any Start.
    void SetRetryPause(int ms) { retryPause = ms; }
    // The window in which a transfer must move transfer::MinimumBytes (30 s), for tests; before
    // any Start.
    void SetRateWindow(int ms) { rateWindow = ms; }

signals:
    // About `entry`: bytes on disk over the expected size; code 0 for progress (one each time the
    // whole percentage changes), else the final report's code; detail the file error that goes
    // with codes 2 and 3. Emitted on the downloader's thread; the final one after busy is cleared.
    void Reported(int entry, double progress, int code, int detail);

private:
    void Create();
    void Open(const QString& url, const QString& path, int size, int entry);
    void Download(int f, int host, int retry);
    void Arrived();
    bool Place();
    void ReportProgress();
    void Finished(int f, int host, int retry);
    void Next(int f, int host, int retry, bool pause);
    void Resume();
    void Abort();
    void Final();
    void End(int code, int detail, double progress = -1);
    double Progress() const;

    QThread thread;
    // Shared: busy is set by the queue's thread in Start and cleared by the downloader's thread
    // just before the final report; running is set in Start and cleared by Stop.
    std::atomic<bool> busy{false};
    std::atomic<bool> running{false};
    std::atomic<int> retryPause{15000};              // written before the first Start
    std::atomic<int> rateWindow{transfer::WindowMs}; // likewise
    // Set by the downloader's thread as the last thing it does for this object, read by the
    // destructor once the thread has ended: Qt's own ordering of that end is invisible to the race
    // detector.
    std::atomic<bool> ended{false};

    // The downloader's thread only (created there, destroyed with the thread's end).
    std::unique_ptr<QNetworkAccessManager> manager;
    QNetworkReply* reply = nullptr; // deleted by the manager once finished
    std::unique_ptr<QTimer> pause;  // runs while a next try waits
    struct Try {
        int f = 0, host = 0, retry = 0; // the query's f, the host number, the query's r
    } next;                             // what the pause ends with
    std::unique_ptr<QFile> file;
    std::vector<char> chunk; // what the reply hands over, on its way to the file
    QString url;
    int expected = 0;
    qint64 from = 0;    // where the current request's bytes go: what it asked for, or 0 for a whole file
    qint64 got = 0;     // bytes the current request has written
    qint64 dropped = 0; // bytes of the current answer read away unwritten (a refusal's text)
    bool sized = false; // the current answer's announced length has been looked at (Place)
    // Failed attempts in a row for this file, redirects too; one that wrote bytes starts the count anew.
    int failures = 0;
    int result = Ended;
    int entry = 0;
    int shown = -1; // the whole percentage of the last progress report
};
