#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class MExam;
class MImage;
class MText;
class WExam;
class WMain;
class WText;

// What the player area shows, decided in one place: the logo, the course picture, a medium, a text,
// an exam or a failure. Every change of the area goes through here, the course picture's arrival
// and the renderer's showing included: a picture that comes late never covers what took the area
// meanwhile. A running exam owns the area until it ends: a request for anything else is refused
// and changes nothing, whoever asks (a stop, a deleted file, a failure, the side panel, the
// desktop's controls). GUI thread only; the window owns it, the views it switches are the player
// view's children.
class Screen : public QObject {
    Q_OBJECT
public:
    enum class Shows { Logo, Picture, Medium, Text, Exam, Failure };

    // `hideSide` hides the side panel, as a notice that requires an update does.
    Screen(WMain* main, MImage* picture, MText* text, MExam* exam, std::function<void()> hideSide,
           QObject* parent);

    Shows State() const { return state; }
    // The exam on the area while it runs, else none.
    WExam* RunningExam() const;

    // Each returns false, having changed nothing, while an exam runs; the picture and logo also
    // when a notice held back during an exam takes the area in their place (see Notice).
    bool Logo();
    bool Picture(const QString& name);
    // The area given to a course being opened: the loading display alone until the course's picture
    // has come (CoursePicture). The picture of the course opened before is not this one's.
    bool Opening();
    // The renderer the course's media play in, made for the video settings it opens with (they
    // change at the next opening, not while it is open). Asked for before the course's page can
    // start a medium.
    void PrepareRenderer(bool gpu, int quality);
    // The course's picture is on disk, or failed to come: it becomes the picture the area shows when
    // nothing plays, and shows now only while the area shows the picture, as it does from the
    // course's opening on (ending the opening's loading display), or a medium of sound alone that
    // shows the course's picture in want of its own. The logo the side panel asked for, a medium
    // that plays or loads, a text, an exam or a failure keep the area.
    void CoursePicture(const QString& name);
    // The area cleared for a medium, which then shows itself through the player view.
    bool Medium();
    // The medium's pictures are about to come, `width` x `height`: its renderer shows, or for a
    // medium of sound alone (`audio`) its still, `still` or the course's picture when empty. False,
    // showing nothing, unless the area is the medium's.
    bool MediumStarted(int width, int height, bool audio, const QString& still);
    bool Text(const WText* text);
    // Shows `exam` with its pictures from `folder`. The running exam itself is always shown again.
    bool Exam(WExam* exam, const QString& folder);
    bool Failure(int code, int value, const QString& text);

    // An update notice (failure::UpdateAvailable or failure::UpdateRequired): shown at once, or,
    // while an exam runs, held until the learner next leaves the exam's screen.
    void Notice(int code);
    bool NoticeHeld() const { return heldNotice != 0; }

private:
    // Hides every view for the next state; false while an exam runs.
    bool Leave(Shows next);
    // Shows a held notice in place of an idle area; true when it did.
    bool ShowHeldNotice();
    void ShowNotice(int code);

    WMain* main;
    MImage* picture;
    MText* text;
    MExam* exam;
    std::function<void()> hideSide;
    Shows state = Shows::Logo;
    bool stillIsCoursePicture = false; // a medium of sound alone shows the course's picture
    int heldNotice = 0; // the failure code of a notice that arrived while an exam ran; 0 for none
};
