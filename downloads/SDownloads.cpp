/*
 * Runs the download queue one file at a time. Set stores the window, Schedule works out `active`
 * and rearms the timer, and Pause turns `active` and `paused` into either Next or a stop of the
 * downloader. Next starts the first eligible row; the downloader's reports come back through
 * Update, which marks or deletes the row and calls Next again, so the queue drives itself until
 * nothing is eligible. Next does nothing while the downloader is busy, and then relies on the
 * final report to call it again.
 */
#include "downloads/SDownloads.h"
#include "downloads/DownloadWindow.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFileDevice>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

#include "base/Edition.h"
#include "downloads/SDownloader.h"
#include "downloads/WDownload.h"
#include "library/ContentHost.h"
#include "widgets/BButton.h"

namespace {

constexpr int Margin = 1000; // the timer fires this long after a boundary

QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

SDownloads::SDownloads(QWidget* parent)
    : WPane(parent), timer(new QTimer(this)),
      reset(new BButton(QStringLiteral("refresh"), tr("Reset Errors"), 18, 30, 0, 0, row)),
      pause(new BButton(QStringLiteral("pause"), tr("Pause/Download"), 18, 30, 0, 0, row)),
      help(new BButton(QStringLiteral("help"), tr("Downloads Help"), 18, 30, 0, 0, row)),
      offNote(Note(tr("Downloads Off."))), emptyNote(Note(tr("Downloads Empty."))), list(new QVBoxLayout),
      play(QStringLiteral(":/img/play.svg")), pauseIcon(QStringLiteral(":/img/pause.svg")),
      playOn(QStringLiteral(":/img/play_on.svg")), pauseOn(QStringLiteral(":/img/pause_on.svg")) {
    timer->setSingleShot(true);
    // Whole-second accuracy is enough for boundaries that lie on full hours.
    timer->setTimerType(Qt::VeryCoarseTimer);
    SetTitle(tr("Download List"));
    reset->hide();
    for (BButton* b : {reset, pause, help})
        rowBox->addWidget(b);
    connect(reset, &QPushButton::clicked, this, &SDownloads::Reset);
    connect(pause, &QPushButton::clicked, this, [this] { Pause(!paused, QByteArray()); });
    connect(help, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + Edition::Current().webHost +
                                       QStringLiteral("/player/help/downloads")));
    });
    // Right under the head, above the scrolling list.
    layout->insertWidget(1, offNote);
    layout->insertWidget(2, emptyNote);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(0);
    auto* rows = new QWidget(content);
    rows->setLayout(list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(15);
    column->addWidget(rows);
    column->addStretch();

    QSqlQuery stored(QStringLiteral("SELECT * FROM downloads"));
    // Append, not Add: the rows are only restored here, and nothing is to be started before Set
    // has given a window.
    while (stored.next())
        Append(new WDownload(
            this, stored.value(QStringLiteral("id")).toInt(),
            stored.value(QStringLiteral("lid")).toByteArray(),
            stored.value(QStringLiteral("cid")).toByteArray(),
            stored.value(QStringLiteral("mid")).toByteArray(), stored.value(QStringLiteral("low")).toInt(),
            stored.value(QStringLiteral("size")).toInt(), stored.value(QStringLiteral("name")).toString()));
    // Before the first window is set scheduling counts as off.
    offNote->show();
    pause->hide();
    emptyNote->setVisible(list->count() == 0);

    downloader = std::make_unique<SDownloader>();
    // Reported is emitted on the downloader's thread; queued, Update runs later on this one, so a
    // report can name a row deleted in the meantime.
    connect(downloader.get(), &SDownloader::Reported, this, &SDownloads::Update, Qt::QueuedConnection);
    connect(timer, &QTimer::timeout, this, &SDownloads::Schedule);
}

SDownloads::~SDownloads() {
    // No wait is needed: the downloader's destructor, run when the members go, joins its thread.
    downloader->Stop(false);
}

QLabel* SDownloads::Note(const QString& text) {
    auto* note = new QLabel(text, this);
    note->setTextFormat(Qt::RichText);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    // The margins of 15 as the style sheet's padding: a label drawn by a style sheet lays its text
    // out without its contents margins but draws it inside them, and a right-to-left line would
    // lose its start past the panel's edge.
    note->setStyleSheet(QStringLiteral("background: #402; border-top: 1px solid #102; padding: 15px;"));
    return note;
}

// Returns a list of its own, so a loop over it keeps its place when a row leaves the layout.
QList<WDownload*> SDownloads::Entries() const {
    QList<WDownload*> entries;
    for (int i = 0; i < list->count(); ++i)
        if (auto* e = qobject_cast<WDownload*>(list->itemAt(i)->widget()))
            entries.append(e);
    return entries;
}

WDownload* SDownloads::Find(int id) const {
    for (WDownload* e : Entries())
        if (e->id == id)
            return e;
    return nullptr;
}

void SDownloads::Append(WDownload* entry) {
    entry->setParent(list->parentWidget());
    list->addWidget(entry);
}

void SDownloads::Add(const QueuedFile& f) {
    Append(new WDownload(this, static_cast<int>(f.id), f.lid, f.cid, f.mid, f.low, f.size, f.name));
    emptyNote->hide();
    Next();
}

// Empty both when the query fails and when the course has no row; Next treats the two alike.
QString SDownloads::CourseFolder(const WDownload& entry) const {
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT path FROM courses WHERE lid=? AND cid=?"));
    q.addBindValue(entry.lid);
    q.addBindValue(entry.cid);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

void SDownloads::Next() {
    if (paused || !active || downloader->Busy())
        return;
    for (WDownload* e : Entries()) {
        // Skipped rows pass through `current` too. Delete reads it only together with Busy(), and
        // while that is true Next returns early, so it then names the started row.
        current = e->id;
        // Only positive codes bar a row. A stopped transfer leaves Ended (-1), so it is picked
        // again once the queue runs.
        if (e->error > 0 || (!playing.isEmpty() && e->mid == playing))
            continue;
        const QString folder = CourseFolder(*e);
        if (folder.isEmpty()) {
            // The course left the library: nothing to write into, so the row fails.
            Update(e->id, 0, SDownloader::OpenFailed, QFileDevice::OpenError);
            return;
        }
        const QString name =
            Hex(e->mid) + (e->low ? QStringLiteral("L") : QString()) + QStringLiteral(".vesk");
        const QString url = QStringLiteral("http%1://dl%2.") + Edition::Current().cdnDomain +
                            QLatin1Char('/') + Hex(e->lid) + QLatin1Char('/') + Hex(e->cid) +
                            QLatin1Char('/') + name;
        currentMid = e->mid;
        downloader->Start(url, QDir(folder).absoluteFilePath(name), e->size, e->id);
        e->Pause(false);
        return;
    }
}

// Code 0 below full progress only moves the bar, -1 also marks the row paused, and a positive code
// shows its message and keeps the row out of Next until Reset.
void SDownloads::Update(int id, double progress, int code, int detail) {
    WDownload* e = Find(id);
    if (!e) {
        // The final report of a deleted row still means the downloader is free, so the queue moves
        // on; its progress reports are dropped.
        if (code != 0)
            Next();
        return;
    }
    if (progress < 1) {
        e->SetProgress(progress);
        if (code != 0) {
            e->Pause(true);
            e->error = code;
            if (code > 0)
                e->ShowError(WDownload::Message(code, detail));
        }
    }
    // The 100% progress report usually gets here before the final one. Delete then removes the
    // row, and the final report, finding no row, calls Next above.
    if (progress >= 1)
        Delete(e);
    else if (code != 0)
        Next();
    if (code > 0)
        reset->show();
}

void SDownloads::Delete(WDownload* e) {
    QSqlQuery q;
    q.prepare(QStringLiteral("DELETE FROM downloads WHERE id=?"));
    q.addBindValue(e->id);
    q.exec();
    e->hide();
    list->removeWidget(e);
    // Reports name entries by id, so the row can go as soon as its own handlers have returned.
    e->deleteLater();
    if (list->count() == 0)
        emptyNote->show();
    // The deleted file is still being fetched: Next would return at once, so the transfer is
    // stopped and its final report starts the next file.
    if (e->id == current && downloader->Busy()) {
        downloader->Stop(false);
        return;
    }
    Next();
}

void SDownloads::Reset() {
    for (WDownload* e : Entries()) {
        e->error = 0;
        e->HideError();
    }
    reset->hide();
    Next();
}

void SDownloads::Set(int hourFrom, int hourTill) {
    const download_window::Hours hours = download_window::Normalised(hourFrom, hourTill);
    hourFrom = hours.from;
    hourTill = hours.till;
    offNote->setVisible(hourFrom == -1);
    pause->setVisible(hourFrom != -1);
    from = hourFrom;
    till = hourTill;
    // With `active` false and the timer stopped, an off window leaves Next idle until Set is
    // called again.
    active = false;
    timer->stop();
    if (from != -1)
        Schedule();
    else
        downloader->Stop(false);
}

void SDownloads::Schedule() {
    const QDateTime at = now();
    const download_window::Hours hours{from, till};
    active = download_window::Inside(hours, at);
    // With a window from 8, a check at exactly 08:00:00 is not yet inside and gets 08:00 back as
    // the boundary. The wait is 0 + 1000 ms, and the check at 08:00:01 opens the window. Without
    // Margin the timer could fire again and again on the same instant.
    timer->start(static_cast<int>(at.msecsTo(download_window::NextBoundary(hours, at))) + Margin);
    // Passes the user's own choice back in, so that only the new `active` takes effect: Next when
    // the window opens, a stop when it closes.
    Pause(paused, QByteArray());
}

void SDownloads::Pause(bool on, const QByteArray& mid) {
    paused = on;
    if (paused || !active) {
        // The downloader may still hold the file of an entry removed meanwhile: the file, not
        // the entry, decides whether to wait.
        const bool holding = !mid.isEmpty() && mid == currentMid && downloader->Busy();
        // Waiting blocks this thread until busy is cleared, which the downloader does only after
        // closing the file.
        downloader->Stop(holding);
    } else {
        // If an earlier stop is still winding down, this does nothing, and that transfer's final
        // report calls Next again.
        Next();
    }
    SetPauseIcon();
}

void SDownloads::Playing(const QByteArray& mid) {
    // Set before Pause, whose Next must already see the new value. When playback ends, the empty
    // `mid` also lifts a pause made with the button.
    playing = mid;
    Pause(!mid.isEmpty(), mid);
}

void SDownloads::SetPauseIcon() {
    // The icon shows what a click would do, play while paused and pause otherwise; the "on" pair
    // marks an open window.
    pause->setIcon(active ? (paused ? playOn : pauseOn) : (paused ? play : pauseIcon));
}
