// The window's playback entry points: what a click on a content starts, what stops it, and what
// the playback session reports, shown in the player view.
#include "app/CourseSession.h"
#include "app/DesktopControls.h"
#include "app/Hooks.h"
#include "app/PlaybackSession.h"
#include "app/Screen.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "base/Failure.h"
#include "downloads/SDownloads.h"
#include "exams/MExam.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "platform/Mpris.h"
#include "ui/WMain.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"

#include <QFile>

namespace {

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
    // Another start while two runs already wait in the decoder would only pile up.
    if (!content || playback->Queued() > 1)
        return;
    // The running exam's own item brings it back; anything else waits for its end.
    if (WExam* running = screen->RunningExam()) {
        if (content == running)
            screen->Exam(running, QString());
        else
            ExamActive();
        return;
    }
    if (content == current)
        return;
    Stop(StopMode::ClearView);
    // A notice held back during an exam answers this step in its place.
    if (screen->State() == Screen::Shows::Failure)
        return;
    main->Loading(0, QString());
    preq = content->preqExam;
    if (preq && !preq->passed) {
        screen->Failure(failure::ExamLocked, 0, QString());
        return;
    }
    if (content->type == WContent::EXAM && static_cast<WExam*>(content)->damaged) {
        screen->Failure(failure::ExamDamaged, 0, QString());
        return;
    }
    current = content;
    content->Mark(true);
    if (content->type == WContent::TEXT) {
        screen->Text(static_cast<WText*>(content));
        main->Controls(true);
        return;
    }
    if (content->type == WContent::EXAM) {
        screen->Exam(static_cast<WExam*>(content), course->DataFolder());
        main->Controls(true);
        return;
    }
    screen->Medium();
    media = static_cast<WMedia*>(content);
    Medium medium = MediumOf(media);
    // The pictures must suit the renderer the course opened with, whatever the setting says now.
    if (main->Renderer())
        medium.gpu = main->RendererGpu();
    playback->Start(medium, media->dir.path());
}

void Win::Stop(StopMode mode) {
    // Nothing plays while an exam runs, and the exam is left only by its own end.
    if (screen->RunningExam())
        return;
    main->Controls(true);
    playback->Pause();
    if (mode == StopMode::ClearView)
        screen->Picture(main->DefaultPicture());
    if (!current)
        return;
    current->Mark(false);
    if (current->type == WContent::MEDIA) {
        playback->Stop(mode == StopMode::Closing);
        main->ShowPosition(0);
    }
    current = nullptr;
    preq = nullptr;
    Publish();
}

void Win::Remove(WMedia* m) {
    if (!m)
        return;
    // Only a medium that plays now is stopped; the last one played may lie behind a text or exam.
    if (m == media && current == media)
        Stop(StopMode::ClearView);
    QFile::remove(m->File(0));
    QFile::remove(m->File(1));
}

void Win::Started(int width, int height) {
    if (!media)
        return;
    main->SetFooterAllowed(true);
    main->SetVideoSize(width, height);
    main->ShowMedium(media->duration, &media->chapters, media->title);
    main->Loading(1, QString());
    screen->MediumStarted(width, height, media->audio, media->img);
    main->Controls(true);
    main->resizeEvent(nullptr);
}

void Win::Downloading(int seconds) {
    main->ShowBuffered(seconds);
}

void Win::Playing(int seconds, bool afterSeek) {
    main->ShowPosition(seconds);
    Publish();
    if (afterSeek && desktop)
        desktop->Seeked(seconds);
}

void Win::ShowSide() {
    side->show();
    main->SetSideVisible(true);
    SideIcons();
}

void Win::Jump(int seconds) {
    playback->SeekTo(seconds);
}

void Win::Gain(int value) {
    CONFS->pgain = value; // stored by the close sequence
    playback->SetGain(CONFS->Gain());
    Publish();
}

void Win::Rate(int value) {
    CONFS->prate = value; // stored by the close sequence
    const double rate = CONFS->Rate();
    playback->SetRate(rate);
    main->ShowRate(rate);
    Publish();
    if (value <= Configs::NormalRateStep || CONFS->pratea || rateNotice)
        return;
    // Shown aside: the keys that step the rate, pause or seek go on to the window meanwhile.
    rateNotice = new WDialog(this);
    rateNotice->Button(tr("Understand"), [] { CONFS->Set(Configs::Pratea, 1); })
        ->Message(tr("Rate Computation."), false);
    rateNotice->ShowAside();
}

void Win::Error(int code, int sub, const QString& text) {
    if (screen->RunningExam())
        return;
    Stop(StopMode::ClearView);
    ShowSide();
    screen->Failure(code, sub, text);
}

void Win::Idle() {
    screen->Logo();
}

bool Win::ExamActive() {
    if (!screen->RunningExam())
        return false;
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Close"))->Message(tr("Exam Active."));
    Hooks::DialogOpened(dialog);
    return true;
}

void Win::Queued(const QueuedFile& file) {
    downloads->Add(file);
}

QSqlQuery& Win::DownloadQuery() {
    return downloads->Query();
}
