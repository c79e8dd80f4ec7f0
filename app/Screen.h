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
// an exam or a failure. Every change of the area goes through here. A running exam owns the area
// until it ends: a request for anything else is refused and changes nothing, whoever asks (a stop,
// a deleted file, a failure, the side panel, the desktop's controls). GUI thread only; the window
// owns it, the views it switches are the player view's children.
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
    // The area cleared for a medium, which then shows itself through the player view.
    bool Medium();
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
    int heldNotice = 0; // the failure code of a notice that arrived while an exam ran; 0 for none
};
