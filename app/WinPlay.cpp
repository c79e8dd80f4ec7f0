// Playback control of the main window: starting and stopping contents, the decoder's reports, the
// user's seek, volume and rate, and the watched spans.
#include "app/Hooks.h"
#include "app/Win.h"
#include "base/Build.h"
#include "base/Configs.h"
#include "base/Failure.h"
#include "base/HandOver.h"
#include "downloads/SDownloads.h"
#include "exams/MExam.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "platform/Mpris.h"
#include "playback/Decoder.h"
#include "playback/MVideo.h"
#include "ui/MError.h"
#include "ui/WFoot.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/LTime.h"
#include "widgets/WDialog.h"
#include "widgets/WSlider.h"

#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <cstdlib>

namespace {

int ResumePosition(const QByteArray& id) {
    if (!CONFS->pcont)
        return 0;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// The resume position is also kept while playing, so that a crash or a kill loses at most this much.
constexpr int StoreEvery = 15;
// The `metas` key under which the medium's watch report so far waits, whole and enveloped, until
// the stop queues it; a kill leaves it for the next start to queue. (0 is the resume position.)
constexpr int OpenReportKey = 2;

// Runs `work` in one transaction when none is open, so that a kill keeps all of it or none.
template <typename F> void Atomically(F work) {
    QSqlDatabase db = QSqlDatabase::database();
    const bool own = db.transaction();
    work();
    if (own && !db.commit())
        db.rollback();
}

qint16 Units(int seconds) {
    return static_cast<qint16>(std::lround(seconds * 0.2));
}

Medium MediumOf(const WMedia* m) {
    Medium medium;
    medium.id = m->id;
    medium.size[0] = m->size[0];
    medium.size[1] = m->size[1];
    medium.cdn[0] = m->cdn[0];
    medium.cdn[1] = m->cdn[1];
    medium.duration = m->duration;
    medium.audio = m->audio;
    return medium;
}

} // namespace

void Win::Start(WContent* content) {
    if (!content || content == current || decoder->Pending() > 1 || ExamActive())
        return;
    Stop(false, false);
    main->Loading(0, QString());
    preq = content->preqExam;
    if (preq && !preq->passed) {
        main->HideAll();
        main->Error()->Show(failure::ExamLocked, 0, QString());
        return;
    }
    current = content;
    content->Mark(true);
    if (content->type != WContent::MEDIA) {
        content->type == WContent::TEXT ? ShowText(content) : ShowExam(content);
        main->Controls(true);
        return;
    }
    media = static_cast<WMedia*>(content);
    PauseDownload(true, media->id);
    Medium medium = MediumOf(media);
    // The pictures must suit the renderer the course opened with, whatever the setting says now.
    if (main->Renderer())
        medium.gpu = main->RendererGpu();
    decoder->SetFolder(media->dir.path());
    storedPosition = -StoreEvery; // the run's first report is stored
    reported = false;
    run = decoder->Start(medium, ResumePosition(media->id));
}

void Win::Stop(bool keepView, bool closing) {
    if (decoder) {
        main->Controls(true);
        if (decoder->OutputRunning())
            decoder->SetPlaying(false);
        Indicate(false);
    }
    if (!keepView) {
        main->HideAll();
        pictureView->Show(main->DefaultPicture());
    }
    if (!current)
        return;
    current->Mark(false);
    if (current->type == WContent::MEDIA) {
        // Leaving before the run said where it is keeps the place stored before.
        if (reported) {
            StorePosition();
            CloseSpan();
        }
        reported = false;
        position = 0;
        spanStart = 0;
        main->Foot()->Playing(0);
        ReportWatched(closing);
        decoder->Stop();
        run = 0;
        if (closing) {
            decoder->quit();
            decoder->wait();
        }
        PauseDownload(false, QByteArray());
    }
    current = nullptr;
    preq = nullptr;
    Publish();
}

void Win::StorePosition() {
    QVector<QPair<qint16, qint16>> sofar = spans;
    if (position - spanStart > 5)
        sofar.append(qMakePair(Units(spanStart), Units(position)));
    Atomically([&] {
        QSqlQuery q;
        q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
        q.addBindValue(current->id);
        q.addBindValue(position);
        q.exec();
        if (sofar.isEmpty())
            return;
        QSqlQuery open;
        open.prepare(QStringLiteral("REPLACE INTO metas (id, key, buf) VALUES (?, ?, ?)"));
        open.addBindValue(current->id);
        open.addBindValue(OpenReportKey);
        open.addBindValue(Enveloped(build::kind::ReportBase - build::kind::WatchedSpans, WatchReport(sofar)));
        open.exec();
    });
    storedPosition = position;
}

void Win::CloseSpan() {
    if (position - spanStart > 5)
        spans.append(qMakePair(Units(spanStart), Units(position)));
}

// The report kept while playing gives way to the final one in the same transaction, so the spans
// are queued exactly once whether the stop or a kill comes first.
void Win::ReportWatched(bool queueOnly) {
    QByteArray message;
    int id = 0;
    Atomically([&] {
        if (!spans.isEmpty()) {
            message = Enveloped(build::kind::ReportBase - build::kind::WatchedSpans, WatchReport(spans));
            id = Queue(message);
        }
        QSqlQuery drop;
        drop.prepare(QStringLiteral("DELETE FROM metas WHERE key=?"));
        drop.addBindValue(OpenReportKey);
        drop.exec();
    });
    spans.clear();
    if (!message.isEmpty() && !queueOnly)
        Send(id, message);
}

void Win::RecoverWatched() {
    Atomically([] {
        QSqlQuery move;
        move.prepare(QStringLiteral("INSERT INTO uploads (body) SELECT buf FROM metas WHERE key=? AND "
                                    "buf IS NOT NULL ORDER BY rowid"));
        move.addBindValue(OpenReportKey);
        move.exec();
        QSqlQuery drop;
        drop.prepare(QStringLiteral("DELETE FROM metas WHERE key=?"));
        drop.addBindValue(OpenReportKey);
        drop.exec();
    });
}

QByteArray Win::WatchReport(const QVector<QPair<qint16, qint16>>& list) const {
    const WContent* played = current ? current : media;
    QByteArray report = played->id.left(12);
    for (const auto& span : list)
        report += Num2Buf<qint16>(span.first) + Num2Buf<qint16>(span.second);
    return report;
}

void Win::Remove(WMedia* m) {
    if (!m)
        return;
    if (m == media)
        Stop(false, false);
    QFile::remove(m->File(0));
    QFile::remove(m->File(1));
}

void Win::Started(int r, int width, int height) {
    if (r != run || !media)
        return;
    WFoot* foot = main->Foot();
    main->SetFooterAllowed(true);
    main->SetVideoSize(width, height);
    WSlider* slider = foot->Position();
    {
        const QSignalBlocker block(slider);
        slider->setMaximum(media->duration);
        slider->setValue(0);
    }
    slider->SetBuffered(0);
    foot->SetChapters(&media->chapters);
    foot->SetTitle(media->title);
    foot->Time()->SetDuration(media->duration);
    main->Loading(1, QString());
    pictureView->hide();
    if (media->audio) {
        pictureView->Show(media->img.isEmpty() ? main->DefaultPicture() : media->img);
    } else if (main->Renderer()) {
        main->Renderer()->Show(width, height);
    }
    main->Controls(true);
    main->resizeEvent(nullptr);
}

void Win::Downloading(int r, int seconds) {
    if (r != run)
        return;
    WSlider* slider = main->Foot()->Position();
    slider->SetBuffered(slider->maximum() > 0 ? double(seconds) / slider->maximum() : 0);
}

void Win::Loading(int r, double fraction, const QString& text) {
    handover::Acquire();
    if (r == run)
        main->Loading(fraction, text);
}

void Win::Playing(int r, int seconds, bool afterSeek) {
    if (r != run)
        return;
    if (afterSeek) {
        CloseSpan();
        spanStart = seconds;
    }
    position = seconds;
    reported = true;
    main->Foot()->Playing(seconds);
    Publish();
    if (afterSeek && mpris)
        mpris->Seeked(seconds);
    if (std::abs(position - storedPosition) >= StoreEvery)
        StorePosition();
}

void Win::Began(int r) {
    if (r == run)
        RunPlays(true);
}

void Win::Ended(int r) {
    if (r == run)
        RunPlays(false);
}

// A run plays from its beginning and pauses at its end, unless a stop is already on its way.
void Win::RunPlays(bool on) {
    main->Controls(true);
    if (!decoder->StopRequested()) {
        if (on || decoder->OutputRunning())
            decoder->SetPlaying(on);
        Indicate(on);
    }
    ShowSide();
}

void Win::ShowSide() {
    side->show();
    main->SetSideVisible(true);
    SideIcons();
}

void Win::Jump(int seconds) {
    if (decoder->SeekPending() || !decoder->IsOpen())
        return;
    if (seconds > decoder->Available())
        return;
    decoder->RequestSeek(seconds, 0);
}

void Win::Gain(int value) {
    CONFS->pgain = value; // stored by the close sequence
    decoder->SetGain(CONFS->Gain());
    Publish();
}

void Win::Rate(int value) {
    CONFS->prate = value; // stored by the close sequence
    const double rate = CONFS->Rate();
    decoder->SetRate(rate);
    main->Foot()->Rate()->Label()->setText(QString::asprintf("%01.1fx", rate));
    Publish();
    if (value < 6 || CONFS->pratea)
        return;
    (new WDialog(this))
        ->Button(tr("Understand"), [] { CONFS->Set(Configs::Pratea, 1); })
        ->Message(tr("Rate Computation."));
}

void Win::Error(int r, int code, int sub, const QString& text) {
    handover::Acquire();
    if (r == run)
        Error(code, sub, text);
}

void Win::Error(int code, int sub, const QString& text) {
    Stop(false, false);
    ShowSide();
    main->HideAll();
    main->Error()->Show(code, sub, text);
}

void Win::ShowText(WContent* text) {
    main->HideAll();
    main->Side()->show();
    textView->Show(static_cast<WText*>(text));
}

void Win::ShowExam(WContent* exam) {
    main->HideAll();
    main->Side()->show();
    examView->SetFolder(courseDir.filePath(QStringLiteral("data")));
    examView->Show(static_cast<WExam*>(exam));
}

bool Win::ExamActive() {
    if (!examView || !examView->Running())
        return false;
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Close"))->Message(tr("Exam Active."));
    Hooks::DialogOpened(dialog);
    return true;
}

void Win::PauseDownload(bool pause, const QByteArray& mid) {
    downloads->Pause(pause, mid);
}

void Win::Queued(const QueuedFile& file) {
    downloads->Add(file);
}

QSqlQuery& Win::DownloadQuery() {
    return downloads->Query();
}
