/*
 * Switches the player area between its views and keeps `state` as the record of whose turn it is.
 * Most requests go through Leave, which refuses while an exam runs, hides the views and sets the
 * new state; the caller then shows its own view. Late arrivals, such as the course picture or a
 * started medium, check `state` first and give way if the area has moved on. A notice that comes
 * during an exam waits in `heldNotice` until the logo or picture is next asked for.
 */
#include "app/Screen.h"

#include "base/Failure.h"
#include "exams/MExam.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/WContent.h"
#include "ui/MError.h"
#include "ui/MVideo.h"
#include "ui/WMain.h"
#include "widgets/BButton.h"
#include "widgets/WLogo.h"

Screen::Screen(WMain* main, MImage* picture, MText* text, MExam* exam, std::function<void()> hideSide,
               QObject* parent)
    : QObject(parent), main(main), picture(picture), text(text), exam(exam), hideSide(std::move(hideSide)) {}

WExam* Screen::RunningExam() const {
    return exam->Running() ? exam->Current() : nullptr;
}

bool Screen::Leave(Shows next) {
    if (exam->Running())
        return false;
    // A start check still on its way must find the exam gone once the learner turned elsewhere.
    if (state == Shows::Exam && next != Shows::Exam)
        exam->Leave();
    main->HideAll();
    state = next;
    stillIsCoursePicture = false;
    return true;
}

bool Screen::Logo() {
    if (!Leave(Shows::Logo))
        return false;
    // The area has been left by now, so false here means that the notice took it and the logo must
    // not be drawn over it.
    if (ShowHeldNotice())
        return false;
    main->Logo()->show();
    return true;
}

bool Screen::Picture(const QString& name) {
    if (!Leave(Shows::Picture))
        return false;
    if (ShowHeldNotice())
        return false;
    picture->Show(name);
    return true;
}

bool Screen::Opening() {
    main->SetDefaultPicture(QString());
    if (!Picture(QString()))
        return false;
    main->Loading(0, QString());
    return true;
}

void Screen::PrepareRenderer(bool gpu, int quality) {
    main->PrepareRenderer(gpu, quality);
}

void Screen::CoursePicture(const QString& name) {
    // Kept before the state is looked at, so a picture that arrives while something else is shown
    // is there for a later medium of sound alone.
    main->SetDefaultPicture(name);
    if (state == Shows::Medium && stillIsCoursePicture) {
        picture->Show(name);
        return;
    }
    if (state != Shows::Picture)
        return;
    picture->Show(name);
    main->EndLoading();
}

bool Screen::Medium() {
    if (exam->Running())
        return false;
    state = Shows::Medium;
    stillIsCoursePicture = false;
    return true;
}

bool Screen::MediumStarted(int width, int height, bool audio, const QString& still) {
    if (state != Shows::Medium)
        return false;
    picture->hide();
    // True only for sound without a still of its own. A medium with its own still leaves this
    // false, so a course picture arriving later does not replace it.
    stillIsCoursePicture = audio && still.isEmpty();
    if (audio)
        picture->Show(still.isEmpty() ? main->DefaultPicture() : still);
    else if (main->Renderer())
        main->Renderer()->Show(width, height);
    return true;
}

bool Screen::Text(const WText* shown) {
    if (!Leave(Shows::Text))
        return false;
    main->Side()->show();
    text->Show(shown);
    return true;
}

bool Screen::Exam(WExam* shown, const QString& folder) {
    // Asked before Leave, which would refuse the running exam itself as well as a different one.
    if (WExam* running = RunningExam()) {
        if (running != shown)
            return false;
        // Brought back as it stands: the answers chosen so far stay.
        exam->show();
        return true;
    }
    Leave(Shows::Exam);
    main->Side()->show();
    exam->SetFolder(folder);
    exam->Show(shown);
    return true;
}

bool Screen::Failure(int code, int value, const QString& message) {
    if (!Leave(Shows::Failure))
        return false;
    main->Error()->Show(code, value, message);
    return true;
}

void Screen::Notice(int code) {
    if (exam->Running()) {
        // The stronger notice wins: a required update outranks an available one.
        if (heldNotice != failure::UpdateRequired)
            heldNotice = code;
        return;
    }
    // Cannot be refused: the test above has ruled out a running exam.
    Leave(Shows::Failure);
    ShowNotice(code);
}

bool Screen::ShowHeldNotice() {
    if (heldNotice == 0)
        return false;
    const int code = heldNotice;
    // Cleared before showing, so a held notice appears once.
    heldNotice = 0;
    main->HideAll();
    // The caller's Leave had set Logo or Picture. Without this correction a course picture
    // arriving late would still match Picture and cover the notice.
    state = Shows::Failure;
    ShowNotice(code);
    return true;
}

void Screen::ShowNotice(int code) {
    main->Error()->Show(code, 0, QString());
    // An empty `hideSide` is skipped, since calling an empty std::function throws.
    if (code == failure::UpdateRequired && hideSide)
        hideSide();
}
