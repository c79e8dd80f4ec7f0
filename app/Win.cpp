#include "app/Win.h"

#include "app/CourseSession.h"
#include "app/DesktopControls.h"
#include "app/Hooks.h"
#include "app/PlaybackSession.h"
#include "app/Screen.h"
#include "app/ServiceClient.h"
#include "app/WatchHistory.h"
#include "base/Bidi.h"
#include "base/Configs.h"
#include "base/Engine.h"
#include "base/Restart.h"
#include "downloads/SDownloads.h"
#include "exams/MExam.h"
#include "library/Icon.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "platform/Mpris.h"
#include "settings/SSettings.h"
#include "ui/MError.h"
#include "ui/WHead.h"
#include "ui/WMain.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeData>
#include <QScreen>
#include <QSizeGrip>
#include <QSqlError>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Narrower than this, the side panel goes below the player view.
constexpr int NarrowBelow = 651;
constexpr int SideWidth = 350;
// The least window: narrower than NarrowBelow it is always in the narrow layout, where the player
// view and the side panel share its height evenly and each gets at least the view's least height.
constexpr int LeastWidth = 352;
constexpr int LeastHeight = 400;
// How far the arrow keys and the mouse's back and forward buttons move, in seconds.
constexpr int StepSeconds = 10;

} // namespace

Win::Win() {
    hide();
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::ClickFocus);
    setLayoutDirection(Qt::LeftToRight);
    setMinimumSize(LeastWidth, LeastHeight);
    resize(900, 600);
    setAcceptDrops(true);
    Metrics::Init();

    grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    main = new WMain(this);
    grid->addWidget(main, 0, 0);

    side = new WSide(this);
    downloads = new SDownloads(side);
    side->SetDownloads(downloads);
    // After the download page, which it is given: building it applies the stored download window.
    settings = new SSettings([this](int from, int till) { downloads->Set(from, till); }, side);
    connect(settings, &SSettings::Asking, this, &Hooks::DialogOpened);
    side->SetSettings(settings);
    Hooks::LanguageBox(settings->language);
    side->Home();
    ApplyLayout();

    grip = new QSizeGrip(this);
    grip->setFixedSize(16, 16);
    show();
    // The window holds the focus, not its first control: Space and the arrows are playback keys
    // until Tab moves into the controls.
    setFocus(Qt::OtherFocusReason);
    setCursor(Qt::WaitCursor);
    // The window paints before the slower half of its building; nothing can be clicked yet anyway.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    Icon::Fill();
    service = std::make_unique<ServiceClient>();
    course =
        std::make_unique<CourseSession>(service.get(), [this](const QSqlError& e) { return DbError(e); });
    playback = std::make_unique<PlaybackSession>(service.get(), [this](bool pause, const QByteArray& mid) {
        downloads->Playing(pause ? mid : QByteArray());
    });
    pictureView = new MImage(main);
    textView = new MText(main);
    examView = new MExam(course.get(), main);
    main->Init(pictureView, textView, examView);
    examView->KeepClear(main->Clearance());
    screen = new Screen(
        main, pictureView, textView, examView,
        [this] {
            side->hide();
            main->SetSideVisible(false);
        },
        this);
    SideIcons();

    Connect();
    ConnectPlayback();
    // Tab moves the focus without the window seeing the key: the controls it lands on show, as
    // they do for every other key.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            main->Controls(true);
    });
    ConnectCourse();
    GiveSize();

    WatchHistory::Recover();
    service->SendStored();
    connect(service.get(), &ServiceClient::Notice, screen, &Screen::Notice);
    service->UpdateCheck();

    startTimer(1000, Qt::CoarseTimer);
    setCursor(Qt::ArrowCursor);
    // A language change or a reset ends the run as a close does.
    restart::SetCloser([this] { return CloseSequence(); });
}

Win::~Win() {
    restart::SetCloser(nullptr);
    if (desktop)
        desktop->KeepAwake(false);
    playback.reset();
    // Pictures the player handed on before it stopped are still queued for the view; each owns a
    // frame that only its delivery frees.
    QCoreApplication::sendPostedEvents(main, QEvent::MetaCall);
}

void Win::Connect() {
    main->installEventFilter(this);
    WHead* head = main->Head();
    connect(head->Pin(), &QPushButton::clicked, this, &Win::Pin);
    connect(head->Min(), &QPushButton::clicked, this, &Win::Minimize);
    connect(head->Max(), &QPushButton::clicked, this, &QWidget::showMaximized);
    connect(head->Norm(), &QPushButton::clicked, this, &QWidget::showNormal);
    connect(head->Full(), &QPushButton::clicked, this, &QWidget::showFullScreen);
    connect(head->Close(), &QPushButton::clicked, this, &QWidget::close);

    connect(main, &WMain::PlayPressed, this, &Win::PlayToggle);
    connect(main, &WMain::PositionChosen, this, &Win::Jump);
    connect(main, &WMain::GainChosen, this, &Win::Gain);
    connect(main, &WMain::RateChosen, this, &Win::Rate);
    connect(main, &WMain::SidePressed, this, &Win::SideTog);
    connect(main->Side(), &QPushButton::clicked, this, &Win::SideTog);

    MError* error = main->Error();
    connect(error->Retry(), &QPushButton::clicked, this,
            [this] { Start(current ? current : static_cast<WContent*>(media)); });
    connect(error->Redownload(), &QPushButton::clicked, this, [this] {
        WMedia* again = media;
        if (!again)
            return;
        Remove(again);
        Start(again);
    });
    connect(error->RetryCourse(), &QPushButton::clicked, this, &Win::RetryCourse);
    connect(error->Exam(), &QPushButton::clicked, this, [this] {
        WExam* exam = preq;
        if (!exam)
            return;
        Start(exam);
        // The button leaves with the error view; the keyboard goes on at the exam's own row, not
        // wherever the focus chain or the exam screen would put it.
        if (current == exam && exam->isVisible())
            exam->setFocus(Qt::OtherFocusReason);
    });
    connect(error->Support(), &QPushButton::clicked, this, &Win::Support);
    connect(side->course->back, &QPushButton::clicked, this, &Win::CourseClose);

    main->SetGain(CONFS->pgain);
    main->SetRate(CONFS->prate);
    // The sliders only signal a change; the decoder must hear the stored values either way.
    playback->SetGain(CONFS->Gain());
    playback->SetRate(CONFS->Rate());
}

void Win::ConnectPlayback() {
    connect(playback.get(), &PlaybackSession::EngineMade, main,
            [this](Engine* engine) { connect(engine, &Engine::Paint, main, &WMain::Paint); });
    connect(playback.get(), &PlaybackSession::Started, this, &Win::Started);
    connect(playback.get(), &PlaybackSession::Loading, main, &WMain::Loading);
    connect(playback.get(), &PlaybackSession::Downloading, this, &Win::Downloading);
    connect(playback.get(), &PlaybackSession::Playing, this, &Win::Playing);
    connect(playback.get(), &PlaybackSession::Failed, this, &Win::Error);
    connect(playback.get(), &PlaybackSession::PlayingChanged, this, &Win::Indicate);
    connect(playback.get(), &PlaybackSession::Edge, this, [this] {
        main->Controls(true);
        ShowSide();
    });
}

bool Win::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::Timer:
        setAttribute(Qt::WA_Mapped);
        if (playback && playback->IsPlaying())
            main->Controls(false);
        return true;
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::BackButton)
            Step(-StepSeconds);
        else if (m->button() == Qt::ForwardButton)
            Step(StepSeconds);
        else
            return false;
        return true;
    }
    case QEvent::KeyPress:
        // What the window does not map (Tab, Shift+Tab) moves the focus as usual.
        return Key(static_cast<QKeyEvent*>(e)) || QFrame::event(e);
    case QEvent::Paint:
        if (!painted) {
            painted = true;
            QTimer::singleShot(0, this, &Win::Painted);
        }
        return QFrame::event(e);
    case QEvent::Resize:
        grip->move(width() - grip->width(), height() - grip->height());
        ApplyLayout();
        return true;
    case QEvent::Close:
        e->ignore();
        CloseSequence();
        return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        FocusChanged(e->type() == QEvent::WindowActivate);
        return QFrame::event(e);
    case QEvent::WindowStateChange:
        StateChanged();
        return QFrame::event(e);
    default:
        return QFrame::event(e);
    }
}

// The result tells event() whether the key was used; on false the event goes on to QFrame. Every
// key shows the controls first, even one that has no command here.
bool Win::Key(QKeyEvent* e) {
    main->Controls(true);
    // A focused button that leaves Enter to its parents (outside a dialog, Qt's buttons do) is
    // still the one Enter is meant for, not the full-screen key.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (button && button->window() == this && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        button->click();
        return true;
    }
    switch (e->key()) {
    // Counts as used outside full screen as well, where it does nothing.
    case Qt::Key_Escape:
        if (isFullScreen())
            showNormal();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        isFullScreen() ? showNormal() : showFullScreen();
        return true;
    case Qt::Key_Space:
    case Qt::Key_MediaPlay:
        PlayToggle();
        return true;
    case Qt::Key_Left:
        Step(-StepSeconds);
        return true;
    case Qt::Key_Right:
        Step(StepSeconds);
        return true;
    case Qt::Key_Up:
        main->StepGain(1);
        return true;
    case Qt::Key_Down:
        main->StepGain(-1);
        return true;
    case Qt::Key_BracketLeft:
        main->StepRate(-1);
        return true;
    case Qt::Key_BracketRight:
        main->StepRate(1);
        return true;
    default:
        e->ignore();
        return false;
    }
}

// Watches the player view. Returning true keeps an event from the view, while false lets the view
// handle it after the window has taken its part.
bool Win::eventFilter(QObject* watched, QEvent* e) {
    if (watched != main)
        return QFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // A full-screen window is not dragged, so a press there only clears the flag.
        dragging = m->button() == Qt::LeftButton && !isFullScreen();
        if (dragging)
            lastDrag = m->globalPos();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging) {
            // Where the desktop moves windows itself it is asked to: a Wayland client cannot place
            // its window, and an X11 window manager that offers it snaps and tiles as it likes.
            QWindow* handle = windowHandle();
            if (handle && handle->startSystemMove()) {
                // The system has taken over the move; with the flag still set, later mouse moves
                // would shift the window a second time.
                dragging = false;
                return false;
            }
            const QPoint at = static_cast<QMouseEvent*>(e)->globalPos();
            // Adds the pointer's way since the last event: with the window at x = 100, a pointer
            // going from 300 to 310 moves it to 110. `lastDrag` must then follow, or the same 10
            // pixels would be added again with the next event.
            move(pos() + at - lastDrag);
            lastDrag = at;
        }
        return false;
    case QEvent::MouseButtonRelease:
        dragging = false;
        if (static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton)
            isFullScreen() ? showNormal() : showFullScreen();
        return false;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
            return false;
        main->Controls(true);
        PlayToggle();
        return true;
    case QEvent::Wheel:
        main->StepGain(static_cast<QWheelEvent*>(e)->angleDelta().y() > 0 ? 1 : -1);
        return true;
    case QEvent::HoverMove:
        main->Controls(true);
        return false;
    case QEvent::Resize:
        GiveSize();
        return false;
    default:
        return false;
    }
}

// Hands the view's size to the player in device pixels rather than Qt's logical ones. At a ratio
// of 1.5, a width of 549 gives 823.5, which rounds to 824.
void Win::GiveSize() {
    if (!playback)
        return;
    const qreal ratio = main->devicePixelRatioF();
    playback->SetSize(qRound(main->width() * ratio), qRound(main->height() * ratio));
}

void Win::ApplyLayout() {
    const int mode = width() < NarrowBelow ? 1 : 0;
    if (mode == layoutMode)
        return;
    layoutMode = mode;
    main->SetNarrow(mode == 1);
    grid->removeWidget(side);
    if (mode == 0) {
        side->setFixedWidth(SideWidth);
        grid->addWidget(side, 0, 1);
        grid->setRowStretch(0, 0);
        grid->setRowStretch(1, 0);
    } else {
        side->setMinimumWidth(0);
        side->setMaximumWidth(QWIDGETSIZE_MAX);
        grid->addWidget(side, 1, 0);
        // Evenly: the panel's pages would otherwise take all but the view's least height.
        grid->setRowStretch(0, 1);
        grid->setRowStretch(1, 1);
    }
    SideIcons();
}

void Win::SideIcons() {
    if (main->Ready())
        main->SideIcons();
}

void Win::SideTog() {
    // Read from the widget instead of a flag of the window's own, because the callback given to
    // Screen and CourseClose() also hide or show the panel.
    const bool show = !side->isVisible();
    side->setVisible(show);
    main->SetSideVisible(show);
    SideIcons();
}

void Win::Pin() {
    pinned = !pinned;
    setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
    // Changing a window flag hides the window in Qt, so it has to be shown again.
    show();
    main->Head()->Pinned(pinned);
}

// Takes the frameless hint off just for the minimizing and then puts it back. Both flag changes
// hide the window, hence a show() after each.
void Win::Minimize() {
    setWindowFlag(Qt::FramelessWindowHint, false);
    show();
    showMinimized();
    setWindowFlag(Qt::FramelessWindowHint, true);
    show();
}

// Offers the title bar buttons that lead to another state. In plain full screen, for example, the
// normal and maximize buttons show and the full-screen one is hidden.
void Win::StateChanged() {
    WHead* head = main->Head();
    const Qt::WindowStates state = windowState();
    head->Norm()->setVisible(state & (Qt::WindowMaximized | Qt::WindowFullScreen));
    head->Max()->setVisible(!(state & Qt::WindowMaximized));
    head->Full()->setVisible(!(state & Qt::WindowFullScreen));
    main->Controls(true);
}

// Back and forth by the arrow keys and the mouse's side buttons: to the keyframe before a step back
// and after a step forward, so that each step really moves.
void Win::Step(int seconds) {
    playback->SeekTo(playback->Position() + seconds,
                     seconds < 0 ? PlaybackSession::Backward : PlaybackSession::Forward);
}

void Win::PlayToggle() {
    main->Controls(true);
    playback->Toggle();
}

void Win::Indicate(bool on) {
    main->ShowPlaying(on);
    // Null until ConnectMediaKeys() has run, which is after the playback signals are connected.
    if (desktop)
        desktop->KeepAwake(on && media && !media->audio);
    Publish();
}

// What the window needs only once it is seen waits for its first paint: playback's libraries start
// loading in the background, and the desktop's controls join the session bus.
void Win::Painted() {
    playback->Preload();
    Desktop();
}

DesktopControls& Win::Desktop() {
    if (!desktop)
        ConnectMediaKeys();
    return *desktop;
}

// The desktop's commands take the window's own paths: the play button, the slider, the rate and
// volume sliders, the close button.
void Win::ConnectMediaKeys() {
    MediaControls c;
    c.raise = [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    };
    c.quit = [this] { close(); };
    c.play = [this](bool on) {
        if (media && current == media && playback->IsPlaying() != on)
            PlayToggle();
    };
    c.toggle = [this] {
        if (media && current == media)
            PlayToggle();
    };
    // Stops a medium; a running exam is not the desktop's to end.
    c.stop = [this] {
        if (media && current == media)
            Stop(StopMode::ClearView);
    };
    c.seekTo = [this](qint64 seconds) { Jump(static_cast<int>(seconds)); };
    c.rate = [this](double rate) { main->SetRate(Configs::StepOf(rate)); };
    c.volume = [this](double volume) { main->SetGain(static_cast<int>(std::lround(volume * 100))); };
    desktop = std::make_unique<DesktopControls>(c);
    desktop->KeepAwake(playback->IsPlaying() && media && current == media && !media->audio);
    Publish();
}

// Builds the whole state afresh each time. With no medium on show, the medium's fields keep their
// defaults, while the rate, its limits and the volume are filled in regardless.
void Win::Publish() {
    if (!desktop)
        return;
    MediaState s;
    if (media && current == media) {
        s.status = playback->IsPlaying() ? MediaState::Playing : MediaState::Paused;
        s.id = QString::fromLatin1(media->id.toHex());
        s.title = media->title;
        s.duration = media->duration;
        s.position = playback->Position();
        s.course = course->Name();
        const QString picture = QDir(course->DataFolder()).filePath(main->DefaultPicture());
        // The picture's name can be known before its file is on disk, so the file itself is
        // checked before its address is passed on.
        if (!main->DefaultPicture().isEmpty() && QFileInfo(picture).isFile())
            s.artUrl = QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);
    }
    s.rate = CONFS->Rate();
    s.minimumRate = Configs::RateOf(0);
    s.maximumRate = Configs::RateOf(main->RateSteps());
    s.volume = CONFS->pgain / 100.0;
    desktop->Publish(s);
}

void Win::FocusChanged(bool active) {
    // The window can become active during the constructor's first show(), before there is a
    // playback session.
    if (!CONFS->ppause || !playback)
        return;
    main->Controls(true);
    playback->Focus(active);
}

bool Win::CloseSequence() {
    if (ExamActive())
        return false;
    hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Stop(StopMode::Closing);
    CONFS->Store(Configs::Prate);
    CONFS->Store(Configs::Pgain);
    QCoreApplication::quit();
    return true;
}

// Accepts exactly one local file; several files, or a link to a web page, are turned down.
// dropEvent() makes the same test again before it imports.
void Win::dragEnterEvent(QDragEnterEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile())
        e->acceptProposedAction();
}

void Win::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    e->acceptProposedAction();
    side->Import(urls.first().toLocalFile());
}

// Returns true when there was an error, so that the caller can give up its work. An error of type
// NoError shows nothing and returns false, so a query's last error can be passed in unchecked.
bool Win::DbError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError)
        return false;
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Reset APP"), &Configs::Reset);
    // Escape closes the dialog without the reset, which would empty the library on a key that
    // means "not now": the opening that led here ends, and the window is usable again.
    connect(dialog, &QDialog::rejected, this, [this] {
        if (course->IsOpen()) {
            course->Close();
            main->EndLoading();
            screen->Logo();
        }
        // Code 0 reports no failure: the call just restores the cursor and enables the side panel
        // that Course() had disabled.
        CourseLoad(0, 0, QString());
    });
    // The message is built as markup, so the driver's text is escaped; a "<" in it would otherwise
    // be read as the start of a tag.
    dialog->Message(QStringLiteral("<div>") +
                    tr("DB %1 Error.").arg(bidi::Ltr(static_cast<int>(error.type()))) +
                    QStringLiteral("</div><div>") + error.text().toHtmlEscaped() + QStringLiteral("</div>"));
    Hooks::DialogOpened(dialog);
    return true;
}

Engine* Win::GetEngine() const {
    return playback->GetEngine();
}

QNetworkAccessManager& Win::Net() {
    return service->Net();
}

bool Win::IsPlaying() const {
    return playback->IsPlaying();
}

const PowerAssertion& Win::Power() {
    return Desktop().Power();
}

Mpris* Win::MediaKeys() {
    return Desktop().MediaKeys();
}
