#pragma once

#include <atomic>

#include <QFile>
#include <QMutex>
#include <QString>

// The side of the progressive fetcher that the decoder's reads depend on: the shared media file
// with its lock, how much of the file is present, and the failure a waiting reader must report.
// Every positioning of the shared file and the transfer after it happen as one step under
// `fileLock`, because the reader and the writer move the same file position.
class Downloader {
  public:
    explicit Downloader(QFile* file) : file(file) {}
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Makes the downloader ready for a run whose file holds `length` bytes (decoder thread).
    void Reset(int length);

    // Reads up to `size` bytes at `pos` from the shared file. Returns the count (0 at the end) or
    // -1, with the file's error number in `fileError`.
    qint64 ReadAt(qint64 pos, char* buf, qint64 size, int* fileError);

    // Ends the run's fetching: no request starts after this returns (decoder thread).
    void End();

    int Written() const { return written; }
    int Error() const { return error; }
    int FileError() const;
    QString Status() const;

  private:
    bool Busy() const { return running || retrying; }

    QFile* const file;                 // the decoder's media file object
    QMutex fileLock;                   // one positioning + transfer on `file` at a time
    QMutex controlLock;                // a request's start against the run's end
    mutable QMutex statusLock;         // guards `status`
    std::atomic<bool> stop{false};     // written by the decoder thread under controlLock
    std::atomic<bool> running{false};  // written by the downloader thread: a request in flight
    std::atomic<bool> retrying{false}; // written by the downloader thread: a retry pause runs
    std::atomic<int> written{0};       // written by the downloader thread (decoder thread in Reset)
    std::atomic<int> error{0};         // written by the downloader thread (decoder thread in Reset)
    QString status;                    // written by the downloader thread under statusLock
};
