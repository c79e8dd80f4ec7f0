#include "app/Win.h"

#include "app/Hooks.h"
#include "base/Bidi.h"
#include "base/Configs.h"
#include "base/Network.h"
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
#include "playback/Decoder.h"
#include "settings/SSettings.h"
#include "ui/MError.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WHead.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"
#include "widgets/WSlider.h"

#include <cmath>

#include <QApplication>
#include <QComboBox>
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

Win::Win() {
    hide();
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::ClickFocus);
    setLayoutDirection(Qt::LeftToRight);
    setMinimumSize(352, 198);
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
    setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();

    Icon::Fill();
    pictureView = new MImage(main);
    textView = new MText(main);
    examView = new MExam(this, main);
    main->Init(pictureView, textView, examView);
    SideIcons();

    decoder = new Decoder;
    Connect();
    ConnectMediaKeys();
    GiveSize();

    net.setTransferTimeout(60000);
    net.setAutoDeleteReplies(true);
    Network::Configure(&net);
    SendStored();
    UpdateCheck();

    startTimer(1000, Qt::CoarseTimer);
    setCursor(Qt::ArrowCursor);
}

Win::~Win() {
    power.Release();
    delete decoder;
    // Pictures the player handed on before it stopped are still queued for the view; each owns a
    // frame that only its delivery frees.
    QCoreApplication::sendPostedEvents(main, QEvent::MetaCall);
}

void Win::Connect() {
    connect(decoder, &Decoder::Paint, main, &WMain::Paint);
    connect(decoder, &Decoder::Began, this, &Win::Began);
    connect(decoder, &Decoder::Started, this, &Win::Started);
    connect(decoder, &Decoder::Loading, this, &Win::Loading);
    connect(decoder, &Decoder::Downloading, this, &Win::Downloading);
    connect(decoder, &Decoder::Playing, this, &Win::Playing);
    connect(decoder, &Decoder::Ended, this, &Win::Ended);
    connect(decoder, qOverload<int, int, int, const QString&>(&Decoder::Error), this,
            qOverload<int, int, int, const QString&>(&Win::Error));

    main->installEventFilter(this);
    WHead* head = main->Head();
    connect(head->Pin(), &QPushButton::clicked, this, &Win::Pin);
    connect(head->Min(), &QPushButton::clicked, this, &Win::Minimize);
    connect(head->Max(), &QPushButton::clicked, this, &QWidget::showMaximized);
    connect(head->Norm(), &QPushButton::clicked, this, &QWidget::showNormal);
    connect(head->Full(), &QPushButton::clicked, this, &QWidget::showFullScreen);
    connect(head->Close(), &QPushButton::clicked, this, &QWidget::close);

    WFoot* foot = main->Foot();
    connect(foot->Play(), &QPushButton::clicked, this, &Win::PlayToggle);
    connect(foot->Position(), &QSlider::valueChanged, this, &Win::Jump);
    connect(foot->Gain()->Slider(), &QSlider::valueChanged, this, &Win::Gain);
    connect(foot->Rate()->Slider(), &QSlider::valueChanged, this, &Win::Rate);
    connect(foot->Side(), &QPushButton::clicked, this, &Win::SideTog);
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
        if (preq)
            Start(preq);
    });
    connect(error->Support(), &QPushButton::clicked, this, &Win::Support);
    connect(side->course->back, &QPushButton::clicked, this, &Win::CourseClose);

    foot->Gain()->Slider()->setValue(CONFS->pgain);
    foot->Rate()->Slider()->setValue(CONFS->prate);
    // The sliders only signal a change; the decoder must hear the stored values either way.
    decoder->SetGain(CONFS->Gain());
    decoder->SetRate(CONFS->Rate());
}

bool Win::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::Timer:
        setAttribute(Qt::WA_Mapped);
        if (playing)
            main->Controls(false);
        return true;
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::BackButton)
            SeekRequest(position - 10, 1);
        else if (m->button() == Qt::ForwardButton)
            SeekRequest(position + 10, 16);
        else
            return false;
        return true;
    }
    case QEvent::KeyPress:
        return Key(static_cast<QKeyEvent*>(e));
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

bool Win::Key(QKeyEvent* e) {
    main->Controls(true);
    QSlider* gain = main->Foot()->Gain()->Slider();
    QSlider* rate = main->Foot()->Rate()->Slider();
    switch (e->key()) {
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
        SeekRequest(position - 10, 1);
        return true;
    case Qt::Key_Right:
        SeekRequest(position + 10, 16);
        return true;
    case Qt::Key_Up:
        gain->setValue(gain->value() + 1);
        return true;
    case Qt::Key_Down:
        gain->setValue(gain->value() - 1);
        return true;
    case Qt::Key_BracketLeft:
        rate->setValue(rate->value() - 1);
        return true;
    case Qt::Key_BracketRight:
        rate->setValue(rate->value() + 1);
        return true;
    default:
        e->ignore();
        return false;
    }
}

bool Win::eventFilter(QObject* watched, QEvent* e) {
    if (watched != main)
        return QFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        dragging = m->button() == Qt::LeftButton && !isFullScreen();
        if (dragging)
            lastDrag = m->globalPos();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging) {
            const QPoint at = static_cast<QMouseEvent*>(e)->globalPos();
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
    case QEvent::Wheel: {
        QSlider* gain = main->Foot()->Gain()->Slider();
        gain->setValue(gain->value() + (static_cast<QWheelEvent*>(e)->angleDelta().y() > 0 ? 1 : -1));
        return true;
    }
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

void Win::GiveSize() {
    if (!decoder)
        return;
    const qreal ratio =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1;
    decoder->SetSize(qRound(main->width() * ratio), qRound(main->height() * ratio));
}

void Win::ApplyLayout() {
    const int mode = width() < 651 ? 1 : 0;
    if (mode == layoutMode)
        return;
    layoutMode = mode;
    main->SetNarrow(mode == 1);
    grid->removeWidget(side);
    if (mode == 0) {
        side->setFixedWidth(350);
        grid->addWidget(side, 0, 1);
    } else {
        side->setMinimumWidth(0);
        side->setMaximumWidth(QWIDGETSIZE_MAX);
        grid->addWidget(side, 1, 0);
    }
    SideIcons();
}

void Win::SideIcons() {
    if (main->Ready())
        main->SideIcons();
}

void Win::SideTog() {
    const bool show = !side->isVisible();
    side->setVisible(show);
    main->SetSideVisible(show);
    SideIcons();
}

void Win::Pin() {
    pinned = !pinned;
    setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
    show();
    main->Head()->Pinned(pinned);
}

void Win::Minimize() {
    setWindowFlag(Qt::FramelessWindowHint, false);
    show();
    showMinimized();
    setWindowFlag(Qt::FramelessWindowHint, true);
    show();
}

void Win::StateChanged() {
    WHead* head = main->Head();
    const Qt::WindowStates state = windowState();
    head->Norm()->setVisible(state & (Qt::WindowMaximized | Qt::WindowFullScreen));
    head->Max()->setVisible(!(state & Qt::WindowMaximized));
    head->Full()->setVisible(!(state & Qt::WindowFullScreen));
    main->Controls(true);
}

void Win::SeekRequest(int target, int flags) {
    if (!decoder || decoder->SeekPending() || !decoder->IsOpen() || target > decoder->Available())
        return;
    decoder->RequestSeek(target, flags);
}

void Win::PlayToggle() {
    if (!decoder)
        return;
    main->Controls(true);
    if (decoder->StopRequested()) {
        Indicate(false);
        return;
    }
    const bool was = decoder->OutputPlaying();
    decoder->SetPlaying(!was);
    Indicate(!was);
    // A user's pause is where a crash would hurt most to lose the place.
    if (was && reported)
        StorePosition();
}

void Win::Indicate(bool on) {
    playing = on;
    main->Foot()->ShowPlaying(on);
    if (on && media && !media->audio)
        power.Create(QStringLiteral("NoDisplaySleepAssertion"), 255, QStringLiteral("Palying Video"));
    else
        power.Release();
    Publish();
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
        if (media && current == media && playing != on)
            PlayToggle();
    };
    c.toggle = [this] {
        if (media && current == media)
            PlayToggle();
    };
    c.stop = [this] { Stop(false, false); };
    c.seekTo = [this](qint64 seconds) { Jump(static_cast<int>(seconds)); };
    c.rate = [this](double rate) {
        main->Foot()->Rate()->Slider()->setValue(
            static_cast<int>(std::lround((rate - Configs::RateOf(0)) * 10)));
    };
    c.volume = [this](double volume) {
        main->Foot()->Gain()->Slider()->setValue(static_cast<int>(std::lround(volume * 100)));
    };
    mpris = new Mpris(c, QStringLiteral("org.tarnel.TarnelPlayer"), this);
    Publish();
}

void Win::Publish() {
    if (!mpris)
        return;
    MediaState s;
    if (media && current == media) {
        s.status = playing ? MediaState::Playing : MediaState::Paused;
        s.id = QString::fromLatin1(media->id.toHex());
        s.title = media->title;
        s.duration = media->duration;
        s.position = position;
        s.course = courseName;
        const QString picture = courseDir.filePath(QStringLiteral("data/") + main->DefaultPicture());
        if (!main->DefaultPicture().isEmpty() && QFileInfo(picture).isFile())
            s.artUrl = QUrl::fromLocalFile(picture).toString();
    }
    s.rate = CONFS->Rate();
    s.minimumRate = Configs::RateOf(0);
    s.maximumRate = Configs::RateOf(main->Foot()->Rate()->Slider()->maximum());
    s.volume = CONFS->pgain / 100.0;
    mpris->Update(s);
}

void Win::FocusChanged(bool active) {
    if (!CONFS->ppause || !decoder)
        return;
    main->Controls(true);
    if (active && !decoder->StopRequested()) {
        decoder->SetPlaying(true);
        Indicate(true);
        return;
    }
    if (!active && !decoder->StopRequested() && decoder->OutputRunning())
        decoder->SetPlaying(false);
    Indicate(false);
}

void Win::CloseSequence() {
    if (ExamActive())
        return;
    hide();
    QCoreApplication::processEvents();
    Stop(true, true);
    CONFS->Store(Configs::Prate);
    CONFS->Store(Configs::Pgain);
    QCoreApplication::quit();
}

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

bool Win::DbError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError)
        return false;
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Reset APP"), &Configs::Reset);
    dialog->Message(QStringLiteral("<div>") +
                    tr("DB %1 Error.").arg(bidi::Ltr(static_cast<int>(error.type()))) +
                    QStringLiteral("</div><div>") + error.text().toHtmlEscaped() + QStringLiteral("</div>"));
    Hooks::DialogOpened(dialog);
    return true;
}
