#pragma once

#include "base/Build.h"
#include <atomic>
#include <functional>

#include <QFile>
#include <QList>
#include <QString>
#include <QThread>
#include <mutex>

#include "base/Edition.h"
#include "base/Transfer.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Brings the playing medium's file up to date from the delivery network while the decoder reads
// it: one HTTP GET at a time that continues from the file's end, on its own thread with its own
// network access manager. The decoder prepares each run (Reset, SetServers, Start) and ends it
// (End); its reads wait on `Written()` and give up on `Error()`.
//
// Every positioning of the shared file and the transfer after it happen as one step under
// `fileLock`, because the reader and the writer move the same file position. The pause before a
// retry is a timer on the downloader thread, never a sleep inside a reply's signal: Qt goes on
// reading an aborted answer until the slot that saw it end returns.
class Downloader : public QThread {
    Q_OBJECT
public:
    static constexpr int BuildNumber = build::Number; // the query key v
    static constexpr int MaxSize = 2147483647;

    // Created on the GUI thread; its thread inherits that thread's priority. `grown` runs on the
    // downloader thread after every write (the reader recomputes its playable time).
    Downloader(QFile* file, std::function<void()> grown);
    ~Downloader() override;
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Applies `edition`'s network settings (proxy, extra CA) to the downloader's manager; later
    // requests use them. Blocks until done; never call it from the downloader thread.
    void Configure(const Edition& edition);
    // The window in which a transfer must move transfer::MinimumBytes (30 s), for tests; the next
    // requests use it.
    void SetRateWindow(int ms) { rateWindow = ms; }

    // GUI thread: the open course's media path on the delivery network, "." + domain + "/" + entry
    // id + "/" + course id + "/" (lower-case hexadecimal); the next run's requests use it.
    void SetBase(const QString& path);
    QString Base() const;

    // Decoder thread, between runs: forgets the last run and takes a file holding `length` bytes
    // of the `size` its medium declares.
    void Reset(int length, int size);
    // Decoder thread, between runs: the usable servers are the set bits 0 to 9 of `mask` (a mask
    // below 1 counts as 1), in shuffled order.
    void SetServers(int mask);
    // Decoder thread: fetches `path` (base path + file name) from byte `length` on.
    void Start(const QString& path, int length, int version);
    // Decoder thread: ends the run's fetching and returns once no request is in flight and no
    // retry is pending, so nothing of this run can start after the next run's Reset.
    void End();

    // Reads up to `size` bytes at `pos` from the shared file. Returns the count (0 at the end) or
    // -1, with the file's error number in `fileError`.
    qint64 ReadAt(qint64 pos, char* buf, qint64 size, int* fileError);

    int Written() const { return written; }
    int Error() const { return error; }
    int FileError() const;
    QString Status() const;

    // The pieces of the request rules, kept apart so that they can be checked on their own.
    static QList<int> Servers(int mask); // ascending
    static int HostNumber(const QList<int>& servers, int attempt);
    static int TimeoutMs(int attempt, int servers);
    static int PauseMs(int rounds);
    // Free bytes that remain once the missing part of the file is written; negative: too little.
    static qint64 SpaceLeft(qint64 freeBytes, int size, int length);

protected:
    void run() override;

private:
    bool Busy() const { return running || retrying || queued > 0; }
    void Download();
    void Abort();
    void Arrived();
    void Finished();
    void Retry(int networkError);
    void Again(bool wait);
    void Resume();
    int Rounds() const;
    bool Overlong(QNetworkReply* reply, qint64 more) const;
    void SetStatus(const QString& text);

    QFile* const file;                 // the decoder's media file object
    const std::function<void()> grown; // told after every write, for the playable time
    mutable std::mutex fileLock;       // one positioning + transfer on `file` at a time
    std::mutex controlLock;            // a request's start against the run's end
    mutable std::mutex textLock;       // guards `status` and `base`

    // Written by the decoder thread under controlLock (End, Reset); also by the downloader thread
    // when a write fails.
    std::atomic<bool> stop{false};
    // Written by the downloader thread: a request is in flight or its answer is being handled.
    std::atomic<bool> running{false};
    // Written by the downloader thread: a pause before a retry runs (its timer is pending).
    std::atomic<bool> retrying{false};
    // Download calls queued by Start and not run yet: + on the decoder thread, - on the downloader.
    std::atomic<int> queued{0};
    // Written by the downloader thread (the decoder thread in Reset, while nothing runs); read by
    // the decoder thread without a lock: single values whose last state is what counts.
    std::atomic<int> written{0};
    std::atomic<int> error{0};
    // Written by the decoder thread in Reset, while nothing runs; read by the downloader thread.
    std::atomic<int> expected{0};
    std::atomic<int> rateWindow{transfer::WindowMs}; // any thread; read as each request starts

    QString status; // downloader thread (decoder thread in Reset), under textLock
    QString base;   // GUI thread, under textLock

    // The run's request state: set by the decoder thread between runs (Reset, SetServers, Start,
    // while the downloader is idle and before Start queues the first request), then used by the
    // downloader thread until End. Both sides hold controlLock while they touch it.
    QString path;
    int version = 3;
    int from = 0; // where the request in flight continues the file; downloader thread only
    int attempt = 0;
    int failures = 0; // failed requests in a row; one that wrote bytes starts the count anew
    QList<int> servers;

    // Written by the downloader thread as run() returns; read by the owner after wait().
    std::atomic<bool> ended{false};

    // Downloader thread only.
    QNetworkAccessManager* manager = nullptr; // lives in run()
    QTimer* pause = nullptr;                  // likewise: runs while `retrying`
    QNetworkReply* reply = nullptr;           // the request in flight
    QString url;                              // of that request
    qint64 dropped = 0;                       // bytes of its answer read away (a refusal's text)
    QByteArray chunk;                         // arriving bytes on their way to the file
    int server = -1;                          // the server that request went to
};
