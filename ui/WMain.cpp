#include "ui/WMain.h"
#include "base/HandOver.h"

#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/MVideoC.h"
#include "ui/MVideoG.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WHead.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/LTime.h"
#include "widgets/WLogo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QOpenGLContext>
#include <QWindow>

#include "base/Engine.h"

namespace {

// The side panel's toggle sits this far in from the view's bottom right corner; the band a page
// keeps clear below its content reaches a little above it.
constexpr int CornerInset = 48;
constexpr int CornerGap = 6;

// Whether this process can have an OpenGL context at all: a Wayland compositor without OpenGL, or
// an X server without GLX, gives none, and an OpenGL view there would stay black. Asked once, when
// the setting first wants the OpenGL renderer.
bool OpenGlAvailable() {
    // The probe context is destroyed as soon as it has answered; the answer holds for the rest of
    // the process.
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

} // namespace

WMain::WMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("main"));
    setMinimumSize(250, 197);
    setAttribute(Qt::WA_Hover);
    sideIcon = QIcon(QStringLiteral(":/img/side.svg"));
    sideOnIcon = QIcon(QStringLiteral(":/img/side_on.svg"));
    sideOnVIcon = QIcon(QStringLiteral(":/img/side_on_v.svg"));
    logo = new WLogo(this);
    head = new WHead(this);
}

void WMain::Init(QWidget* pictureViewer, QWidget* textViewer, QWidget* examScreen) {
    // Stacked by their order among the children: raised here, each lands above what came before.
    picture = pictureViewer;
    picture->raise();

    load = new MLoad(this);

    exam = examScreen;
    exam->raise();

    text = textViewer;
    text->raise();

    setAccessibleName(tr("Player"));
    side = new BButton(QStringLiteral("side_on"), tr("Toggle Sidebar"), 22, 34, 34, 0, this);
    side->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.4); border-radius: 3px"));
    side->hide();

    error = new MError(this);
    foot = new WFoot(this);

    // These two were made in the constructor, before all the other layers, and would otherwise lie
    // beneath them.
    logo->raise();
    head->raise();

    connect(foot->Play(), &QPushButton::clicked, this, &WMain::PlayPressed);
    connect(foot->Position(), &QSlider::valueChanged, this, &WMain::PositionChosen);
    connect(foot->Gain()->Slider(), &QSlider::valueChanged, this, &WMain::GainChosen);
    connect(foot->Rate()->Slider(), &QSlider::valueChanged, this, &WMain::RateChosen);
    connect(foot->Side(), &QPushButton::clicked, this, &WMain::SidePressed);

    // Must come after every layer exists and before the three calls below: without it HideAll and
    // SideIcons return early and resizeEvent stops after the logo and the title bar.
    ready = true;
    HideAll();
    SideIcons();
    resizeEvent(nullptr);
}

void WMain::HideAll() {
    // Cleared even before Init, so Controls(true) brings back the title bar but no footer until
    // SetFooterAllowed(true).
    footerAllowed = false;
    if (!ready)
        return;
    load->Stop();
    error->hide();
    exam->hide();
    text->hide();
    picture->hide();
    foot->hide();
    side->hide();
    if (renderer)
        renderer->Show(0, 0);
}

void WMain::Controls(bool show) {
    if (!ready)
        return;
    if (show || FooterHeld()) {
        // A learner pointing at the footer or working its controls with the keyboard is using it.
        hideCount = 0;
        if (!show)
            return;
    } else if (++hideCount != 3) {
        // The timer keeps ticking while playing; only the third idle tick hides the controls.
        return;
    }
    foot->setVisible(show && footerAllowed);
    if (head->isVisibleTo(this) == show)
        return;
    head->setVisible(show);
    setCursor(!show && window()->isFullScreen() ? Qt::BlankCursor : Qt::ArrowCursor);
}

bool WMain::FooterHeld() const {
    if (!foot->isVisible())
        return false;
    // Where the pointer is, not the enter and leave events: it may rest on a control since before
    // the footer last showed.
    const QWidget* pointed = QApplication::widgetAt(QCursor::pos());
    const QWidget* focused = QApplication::focusWidget();
    return pointed == foot || (pointed && foot->isAncestorOf(pointed)) ||
           (focused && foot->isAncestorOf(focused));
}

void WMain::SideIcons() {
    if (!ready)
        return;
    // The narrow layout matters only while the side panel is visible.
    const QIcon& icon = !sideVisible ? sideIcon : narrow ? sideOnVIcon : sideOnIcon;
    side->setIcon(icon);
    foot->Side()->setIcon(icon);
}

void WMain::SetVideoSize(int width, int height) {
    videoWidth = width;
    videoHeight = height;
}

QRect WMain::VideoRect() const {
    const int w = width();
    const int h = height();
    // An audio medium reports no picture size; there is nothing to fit.
    if (videoWidth <= 0 || videoHeight <= 0)
        return QRect(0, 0, w, h);
    // Each is the side that results when the other fills the view. A 1280x720 video in a 1600x720
    // view would need a height of 900, so the height rules: 1280 wide at x 160. In a 1280x800 view
    // the width rules: 720 high at y 40.
    const int fw = qRound(double(h) * videoWidth / videoHeight);
    const int fh = qRound(double(videoHeight) * w / videoWidth);
    if (h < fh)
        return QRect((w - fw) / 2, 0, fw, h);
    return QRect(0, (h - fh) / 2, w, fh);
}

QWidget* WMain::RendererWidget() const {
    // Both renderers are widgets as well as MVideo, and the cast finds that side. It gives null
    // while there is no renderer, which the delete in PrepareRenderer accepts.
    return dynamic_cast<QWidget*>(renderer);
}

MVideo* WMain::PrepareRenderer(bool wantGpu, int quality) {
    // Without OpenGL the painter draws, whatever the setting says.
    const bool gpu = wantGpu && OpenGlAvailable();
    // Compares what was granted, not what was asked for: with no OpenGL, repeated requests for it
    // keep the painter instead of rebuilding it each time.
    if (renderer && gpu == rendererGpu && quality == rendererQuality)
        return renderer;
    // Pointers taken earlier from Renderer() or RendererWidget() are dead from here; callers must
    // go on with the returned one.
    delete RendererWidget();
    QWidget* widget;
    if (gpu) {
        GiveWindowOpenGl();
        auto* g = new MVideoG(this, quality);
        renderer = g;
        widget = g;
    } else {
        auto* c = new MVideoC(this);
        renderer = c;
        widget = c;
    }
    rendererGpu = gpu;
    rendererQuality = quality;
    // A new child starts on top of its siblings and would cover the pages and overlays.
    widget->lower();
    renderer->Show(0, 0);
    // The view's own size has not changed, so no resize event would come to place the new
    // renderer.
    resizeEvent(nullptr);
    return renderer;
}

void WMain::GiveWindowOpenGl() {
    QWindow* handle = window()->windowHandle();
    // Once the window has been converted the attribute is off, so a second call does nothing.
    if (!QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets) || !handle ||
        handle->surfaceType() != QSurface::RasterSurface)
        return;
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    const bool visible = handle->isVisible();
    // The new system window starts out normal; full screen or maximised, it must stay so.
    const Qt::WindowStates states = handle->windowStates();
    // The surface type takes effect when the system window is created, hence destroy, set, create.
    // Visibility and states are read beforehand, while the old window still has them.
    handle->destroy();
    handle->setSurfaceType(QSurface::RasterGLSurface);
    handle->create();
    if (visible) {
        handle->show();
        handle->setWindowStates(states);
    }
}

void WMain::Paint(AVFrame* frame) {
    handover::Acquire(frame);
    if (renderer)
        renderer->Paint(frame);
    else
        Engine::Free(frame);
    if (ready && load->Shown())
        load->Stop();
}

void WMain::Loading(double x, const QString& message) {
    handover::Acquire();
    if (!ready)
        return;
    // The idle picture and any error go at every progress value, even the final one; EndLoading
    // leaves both alone.
    logo->hide();
    error->hide();
    if (x < 1)
        load->Show(x, message);
    else if (load->Shown())
        load->Stop();
}

QMargins WMain::Clearance() const {
    // Below, 48 + 6 keeps 54 pixels clear.
    return QMargins(0, head->height(), 0, CornerInset + CornerGap);
}

void WMain::resizeEvent(QResizeEvent*) {
    const int w = width();
    const int h = height();
    // The idle picture fills the view, its contents below the title bar, which floats above it.
    logo->setContentsMargins(0, head->height(), 0, 0);
    logo->setFixedSize(w, h);
    head->setFixedWidth(w);
    if (!ready)
        return;
    if (renderer) {
        const QRect r = VideoRect();
        renderer->Size(r.topLeft(), r.size());
    }
    for (QWidget* page :
         {static_cast<QWidget*>(load), static_cast<QWidget*>(exam), static_cast<QWidget*>(text),
          static_cast<QWidget*>(picture), static_cast<QWidget*>(error)})
        page->setFixedSize(w, h);
    side->move(w - CornerInset, h - CornerInset);
    foot->move(0, h - foot->height());
    foot->setFixedWidth(w);
}

void WMain::SetGain(int step) {
    foot->Gain()->Slider()->setValue(step);
}

void WMain::StepGain(int by) {
    // The slider clamps to its range: from 95 a step of 10 gives 100, and a further step changes
    // nothing and signals nothing.
    SetGain(foot->Gain()->Slider()->value() + by);
}

void WMain::SetRate(int step) {
    foot->Rate()->Slider()->setValue(step);
}

void WMain::StepRate(int by) {
    SetRate(foot->Rate()->Slider()->value() + by);
}

int WMain::RateSteps() const {
    return foot->Rate()->Slider()->maximum();
}

void WMain::ShowRate(double rate) {
    foot->Rate()->Label()->setText(WRate::Text(rate));
}

void WMain::ShowMedium(int duration, const Chapters* chapters, const QString& title) {
    WSlider* slider = foot->Position();
    {
        // Lowering the maximum or resetting the value would emit valueChanged, which leaves here
        // as PositionChosen, as if the learner had moved the slider.
        const QSignalBlocker block(slider);
        slider->setMaximum(duration);
        slider->setValue(0);
    }
    slider->SetBuffered(0);
    foot->SetChapters(chapters);
    foot->SetTitle(title);
    foot->Time()->SetDuration(duration);
}

void WMain::ShowBuffered(int seconds) {
    WSlider* slider = foot->Position();
    // A share from 0 to 1: 30 of 120 seconds gives 0.25. A medium without a length gives 0 instead
    // of a division by zero.
    slider->SetBuffered(slider->maximum() > 0 ? double(seconds) / slider->maximum() : 0);
}

void WMain::ShowPosition(int seconds) {
    foot->Playing(seconds);
}

void WMain::ShowPlaying(bool on) {
    foot->ShowPlaying(on);
}

void WMain::EndLoading() {
    if (load->Shown())
        load->Stop();
}
