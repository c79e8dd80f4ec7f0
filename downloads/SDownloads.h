#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QSqlQuery>

#include "widgets/WPane.h"

class BButton;
class QLabel;
class QTimer;
class QVBoxLayout;
class SDownloader;
class WDownload;
struct QueuedFile;

// The download queue: the side-panel page that lists the queued files, the scheduler that opens
// and closes the daily window, and the client of the background downloader. The queue is the
// `downloads` table in table order; its entries are the rows of the list. GUI thread only.
class SDownloads : public WPane {
    Q_OBJECT
public:
    explicit SDownloads(QWidget* parent = nullptr);
    ~SDownloads() override;

    // Starts the next eligible file if the queue may run now.
    void Next();
    // Removes the entry from the table and the list; the file on disk stays.
    void Delete(WDownload* entry);
    // Clears every entry's failure.
    void Reset();
    // Works out whether now is inside the window, arms the timer for the next boundary and applies
    // the result through Pause.
    void Schedule();
    // Pauses or resumes the queue; when it stops and `mid` names the file being fetched, returns
    // only once the downloader has let go of it.
    void Pause(bool pause, const QByteArray& mid);
    // Playback begins with the medium `mid` (empty: it ended): the queue pauses (resumes) as the
    // player asks, and until playback ends the downloader leaves that medium's files alone, also
    // when the pause button lets the rest of the queue run. The player fetches them itself, and
    // two writers on one file would spoil it under the decoder.
    void Playing(const QByteArray& mid);
    // The daily window, hours `from` (-1: scheduled downloading off) to `till` (up to 24).
    void Set(int from, int till);
    // A file the content tree has just inserted into the table.
    void Add(const QueuedFile& file);
    // The downloader's report about the entry `id` (Reported); a report about an entry that has
    // been removed meanwhile only lets the queue go on.
    void Update(int id, double progress, int code, int detail);

    // The statement object the content tree inserts with.
    QSqlQuery& Query() { return query; }

    // What "now" is for the window; tests set a clock of their own.
    void SetClock(std::function<QDateTime()> clock) { now = std::move(clock); }

    bool Active() const { return active; }
    int From() const { return from; }
    int Till() const { return till; }
    bool Paused() const { return paused; }
    SDownloader* Downloader() const { return downloader.get(); }
    QTimer* Timer() const { return timer; }
    QList<WDownload*> Entries() const;
    WDownload* Find(int id) const;
    int Current() const { return current; }
    BButton* ResetButton() const { return reset; }
    BButton* PauseButton() const { return pause; }
    BButton* HelpButton() const { return help; }
    QLabel* OffNote() const { return offNote; }
    QLabel* EmptyNote() const { return emptyNote; }

private:
    void Append(WDownload* entry);
    QLabel* Note(const QString& text);
    QString CourseFolder(const WDownload& entry) const;
    void SetPauseIcon();

    int from = 0;
    int till = 0;
    bool active = false;
    bool paused = false;
    int current = 0;       // row id of the entry Next chose last; stays after it is gone
    QByteArray currentMid; // the file the downloader was last started on
    QByteArray playing;    // the medium playback uses, whose files Next passes over; empty: none
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QSqlQuery query;
    QTimer* timer;
    BButton* reset;
    BButton* pause;
    BButton* help;
    QLabel* offNote;
    QLabel* emptyNote;
    QVBoxLayout* list;
    QIcon play, pauseIcon, playOn, pauseOn;
    std::unique_ptr<SDownloader> downloader; // its own thread; reports come back queued
};
