#pragma once

#include "library/ContentHost.h"
#include "library/LibraryHost.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QPointer>

#include <memory>

class CourseSession;
class Engine;
class DesktopControls;
class MExam;
class MImage;
class MText;
class Mpris;
class PlaybackSession;
class PowerAssertion;
class QGridLayout;
class QKeyEvent;
class QNetworkAccessManager;
class QSizeGrip;
class QSqlError;
class SDownloads;
class SSettings;
class Screen;
class ServiceClient;
class WDialog;
class WExam;
class WMain;
class WMedia;
class WSide;

// The one top-level window: a frameless frame with its own title bar, the player view and the side
// panel. It turns input into commands for the sessions it owns and what they report into what the
// views show: the playback session (the medium that plays), the course session (the open course,
// the exam screen's host), the service client, the desktop's controls, and the screen state that
// decides what the player area shows. GUI thread only.
class Win : public QFrame, public ContentHost, public LibraryHost {
    Q_OBJECT
public:
    // How a stop leaves the window: the player area cleared, kept as it is, or the program closing
    // (kept, the watch report only queued, the decoder's thread ended).
    enum class StopMode { ClearView, KeepView, Closing };

    Win();
    ~Win() override;

    // Shows the database error dialog (whose only remedy is the reset) unless `error` is none.
    bool DbError(const QSqlError& error) override;

    // Playback control.
    void Start(WContent* content) override;
    void Stop(StopMode mode);
    void Remove(WMedia* media) override;
    void Jump(int seconds);
    void Gain(int value);
    void Rate(int value);
    // A failure to show now, whatever plays (never over a running exam).
    void Error(int code, int sub, const QString& text);

    void Support();

    // Course opening.
    void Course(const QByteArray& lid, const QByteArray& cid) override;
    void CourseLoad(int code, int value, const QString& text);
    void CourseClose();
    // The error view's course retry: a course already open from its stored description closes and
    // opens again, so the refresh is really tried once more.
    void RetryCourse();

    // True, after telling the user so, when the exam on screen runs: nothing may leave it then.
    bool ExamActive();

    QByteArray Lid() const override;
    QByteArray Cid() const override;
    QSqlQuery& DownloadQuery() override;
    void Queued(const QueuedFile& file) override;
    // The side panel turned to a page of its own: the player area goes idle, unless an exam runs.
    void Idle() override;

    void SideTog();
    void PlayToggle();

    // What tests and the view look at.
    WMain* Main() const { return main; }
    Screen* Area() const { return screen; }
    MImage* Picture() const { return pictureView; }
    MText* Text() const { return textView; }
    MExam* Exam() const { return examView; }
    WSide* Side() const { return side; }
    SDownloads* Downloads() const { return downloads; }
    SSettings* Settings() const { return settings; }
    PlaybackSession* Playback() const { return playback.get(); }
    CourseSession* Session() const { return course.get(); }
    Engine* GetEngine() const;
    QNetworkAccessManager& Net();
    bool IsPlaying() const;
    bool Pinned() const { return pinned; }
    int LayoutMode() const { return layoutMode; }
    // The desktop's controls, made now if the window has not been painted yet.
    const PowerAssertion& Power();
    Mpris* MediaKeys();
    WContent* Current() const { return current; }
    WMedia* CurrentMedia() const { return media; }
    bool CourseOpen() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void BuildHead();
    void Connect();
    void ConnectPlayback();
    void ConnectCourse();
    void ApplyLayout();
    void SideIcons();
    void ShowSide();
    void Pin();
    void Minimize();
    void StateChanged();
    bool Key(QKeyEvent* e);
    void Step(int seconds);
    void FocusChanged(bool active);
    // Ends the run as a close or a restart does: the medium stopped and its place and watch report
    // kept, the rate and volume stored, the event loop ended. False, after telling the person,
    // while an exam runs.
    bool CloseSequence();
    void GiveSize();
    void Started(int width, int height);
    void Downloading(int seconds);
    void Playing(int seconds, bool afterSeek);
    void Indicate(bool on);
    void CourseShow(const QJsonObject& info, const QJsonArray& data, const QJsonObject& user);
    // Tells the desktop's media controls what plays now.
    void Publish();
    void Painted();
    DesktopControls& Desktop();
    void ConnectMediaKeys();

    bool pinned = false;
    bool painted = false; // the window has been painted once: playback may load
    bool dragging = false;
    int layoutMode = -1;
    QPoint lastDrag;
    // Declared in the order they are made; they go in reverse, the service client last, so that
    // nothing is left waiting on its network manager.
    std::unique_ptr<ServiceClient> service;
    std::unique_ptr<CourseSession> course;
    std::unique_ptr<PlaybackSession> playback;
    std::unique_ptr<DesktopControls> desktop;
    WContent* current = nullptr;  // the content on the player area, marked in the tree
    WMedia* media = nullptr;      // the medium started last
    WExam* preq = nullptr;        // the exam that locked the content asked for, for the error view
    QPointer<WDialog> rateNotice; // the notice about faster playback while it shows
    QSizeGrip* grip = nullptr;
    QGridLayout* grid = nullptr;
    WMain* main = nullptr;
    MImage* pictureView = nullptr; // the player view's picture viewer (a child of main)
    MText* textView = nullptr;     // the player view's text viewer (a child of main)
    MExam* examView = nullptr;     // the player view's exam screen (a child of main)
    Screen* screen = nullptr;      // decides what the player area shows (a child)
    WSide* side = nullptr;
    SDownloads* downloads = nullptr; // the side panel's download page (a child of side)
    SSettings* settings = nullptr;   // the side panel's settings page (a child of side)
};
