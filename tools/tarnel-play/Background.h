#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class SDownloads;

// The download queue of the window, fetching one file from the delivery network beside the
// playback, as it would if the window let it run while a medium plays: its own library in a
// temporary data folder, the course `cid` of entry `lid` kept in `folder`, and the file `mid` of
// `size` bytes queued on it. Needs a QApplication (the queue is a page of the side panel).
class Background {
public:
    Background(const QString& ids, int size, const QString& folder);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Sets the library up and lets the queue run; false with `error` set when it cannot.
    bool Start(QString* error);
    bool Done() const { return doneMs >= 0; }
    // Milliseconds from the start until the file left the queue complete; -1 before.
    qint64 DoneMs() const { return doneMs; }
    int Size() const { return size; }

private:
    bool Queue(QString* error);

    QString ids;
    int size;
    QString folder;
    QTemporaryDir data;
    std::unique_ptr<SDownloads> queue;
    QElapsedTimer clock;
    qint64 doneMs = -1;
};

// The pulse of the GUI thread: the longest gap between two ticks of a short timer, less its
// period, is the longest time the thread could not answer the user.
class Pulse {
public:
    Pulse();
    double LongestStallMs() const;

private:
    static constexpr int PeriodMs = 5;
    QTimer tick;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};
