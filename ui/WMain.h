#pragma once

#include "base/Chapter.h"

#include <QIcon>
#include <QSize>
#include <QWidget>

struct AVFrame;
class BButton;
class MError;
class MLoad;
class MVideo;
class QLabel;
class WFoot;
class WHead;
class WLogo;

// The player view: the left (or upper) area of the main window. It stacks the video renderer, the
// picture and text viewers, the exam screen, the loading and error overlays, the footer with the
// controls, the idle picture and the title bar in one rectangle and decides which of them show.
class WMain : public QWidget {
    Q_OBJECT
public:
    explicit WMain(QWidget* parent = nullptr);

    // Builds the overlays and controls around the content pages, which the layers above make as
    // children of this view (the picture viewer, the text viewer and the exam screen); until then
    // the controls and the overlays' geometry wait.
    void Init(QWidget* picture, QWidget* text, QWidget* exam);
    // Hides every page and overlay (the idle picture and title bar stay as they are).
    void HideAll();
    // true shows the title bar and, when allowed, the footer; false counts one idle tick and hides
    // them at the third, unless the pointer is over the footer or one of its controls has the
    // keyboard focus: the count starts again then.
    void Controls(bool show);
    // Gives both side buttons the picture for the side panel's state and the layout mode.
    void SideIcons();
    // Makes sure the renderer matches the renderer settings, replacing it when they changed;
    // returns it. Where the platform gives no OpenGL, the painter's renderer stands in for the
    // OpenGL one.
    MVideo* PrepareRenderer(bool wantGpu, int quality);
    // Gives the window an OpenGL surface when it was made without one (see Main: windows are made
    // so while the painter draws the video), by making its system window again: it blinks once.
    void GiveWindowOpenGl();

    // The footer's controls, as the learner's intents. Moving a slider from here signals its choice
    // like a drag does.
    void SetGain(int step);
    void StepGain(int by);
    void SetRate(int step);
    void StepRate(int by);
    // The rate slider's highest step.
    int RateSteps() const;
    // The rate as its label writes it ("1.5x").
    void ShowRate(double rate);
    // A new medium in the footer: its length, chapters (owned by the medium) and title, the
    // position slider at its start with nothing buffered yet.
    void ShowMedium(int duration, const Chapters* chapters, const QString& title);
    // The seconds of the medium that have arrived, shown on the position slider.
    void ShowBuffered(int seconds);
    // The per-second position, and whether it plays (the play button's picture).
    void ShowPosition(int seconds);
    void ShowPlaying(bool on);

    bool Ready() const { return ready; }
    bool Narrow() const { return narrow; }
    void SetNarrow(bool value) { narrow = value; }
    bool SideVisible() const { return sideVisible; }
    void SetSideVisible(bool value) { sideVisible = value; }
    bool FooterAllowed() const { return footerAllowed; }
    void SetFooterAllowed(bool value) { footerAllowed = value; }
    QSize VideoSize() const { return QSize(videoWidth, videoHeight); }
    void SetVideoSize(int width, int height);
    // The course's picture, named in its data folder; shown when nothing plays.
    const QString& DefaultPicture() const { return defaultPicture; }
    void SetDefaultPicture(const QString& name) { defaultPicture = name; }
    int HideCount() const { return hideCount; }
    // The geometry pass; it reads the size from the widget, so callers may pass no event.
    void resizeEvent(QResizeEvent* e) override;

    // The video rectangle for the view's size: the largest of the video's aspect ratio, centred.
    QRect VideoRect() const;

    MVideo* Renderer() const { return renderer; }
    QWidget* RendererWidget() const;
    bool RendererGpu() const { return rendererGpu; }
    int RendererQuality() const { return rendererQuality; }

    WLogo* Logo() const { return logo; }
    WHead* Head() const { return head; }
    MLoad* Load() const { return load; }
    MError* Error() const { return error; }
    WFoot* Foot() const { return foot; }
    BButton* Side() const { return side; }
    // The bands along the view's top and bottom that its own buttons (the title bar's, the side
    // panel's toggle) float in: a page that scrolls under them keeps its content out of them.
    QMargins Clearance() const;
    QWidget* Picture() const { return picture; }
    QWidget* Text() const { return text; }
    QWidget* Exam() const { return exam; }

Q_SIGNALS:
    // What the learner chose with the footer's controls.
    void PlayPressed();
    void PositionChosen(int seconds);
    void GainChosen(int step);
    void RateChosen(int step);
    void SidePressed();

public Q_SLOTS:
    // A decoded video frame; the renderer owns it from here on.
    void Paint(AVFrame* frame);
    // Loading progress below 1 shows the loading overlay with `text`; 1 or more ends it.
    void Loading(double x, const QString& text);
    // Ends the loading display if it shows; an error shown meanwhile stays.
    void EndLoading();

private:
    // Whether the shown footer is in use: the pointer over it, or the focus on one of its controls.
    bool FooterHeld() const;

    bool ready = false;
    bool narrow = false;
    bool sideVisible = true;
    bool footerAllowed = false;
    int videoWidth = 1280;
    int videoHeight = 720;
    int hideCount = 0;
    QString defaultPicture;
    MVideo* renderer = nullptr;
    bool rendererGpu = false;
    int rendererQuality = 0;

    QIcon sideIcon;
    QIcon sideOnIcon;
    QIcon sideOnVIcon;
    WLogo* logo;
    WHead* head;
    MLoad* load = nullptr;
    MError* error = nullptr;
    WFoot* foot = nullptr;
    BButton* side = nullptr;
    QWidget* picture = nullptr; // the picture viewer, owned as a child
    QWidget* text = nullptr;    // the text viewer, owned as a child
    QWidget* exam = nullptr;
};
