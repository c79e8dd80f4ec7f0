#pragma once

#include "app/Main.h"
#include "exams/ExamHost.h"
#include "library/ContentHost.h"
#include "library/LibraryHost.h"
#include "library/Pictures.h"
#include "platform/PowerAssertion.h"
#include "playback/Medium.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFrame>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSqlQuery>
#include <QVector>

#include <functional>

class Decoder;
class QGridLayout;
class QNetworkReply;
class QSizeGrip;
class QJsonArray;
class QKeyEvent;
class QSqlError;
class QSqlRecord;
class WContent;
class WExam;
class MExam;
class Mpris;
class MImage;
class MText;
class SDownloads;
class SSettings;
class WMain;
class WMedia;
class WSide;

// The one top-level window and the program's hub: a frameless frame with its own title bar, the
// player view and the side panel, the playback objects and the one network access manager for the
// service calls. It turns input into playback commands and decoder signals into what the view
// shows. GUI thread only.
class Win : public QFrame, public ContentHost, public LibraryHost, public ExamHost {
    Q_OBJECT
public:
    Win();
    ~Win() override;

    // Shows the database error dialog (whose only remedy is the reset) unless `error` is none.
    bool DbError(const QSqlError& error) override;

    // Playback control.
    void Start(WContent* content) override;
    void Stop(bool keepView, bool closing);
    void Remove(WMedia* media) override;
    void Jump(int seconds);
    void Gain(int value);
    void Rate(int value);
    // The engine's reports; each names its run, and only the current run's are taken.
    void Began(int run);
    void Started(int run, int width, int height);
    void Downloading(int run, int seconds);
    void Loading(int run, double fraction, const QString& text);
    void Playing(int run, int seconds, bool afterSeek);
    void Ended(int run);
    void Error(int run, int code, int sub, const QString& text);
    // A failure to show now, whatever plays.
    void Error(int code, int sub, const QString& text);

    // Service calls.
    void Upload(int id, const QByteArray& body, bool queueOnly);
    // The queued form of report `id` (negative, as Upload takes it) for the open course.
    QByteArray Enveloped(int id, const QByteArray& body) const;
    void Support();
    template <typename T> static QByteArray Num2Buf(T value);

    // Course opening.
    void Course(const QByteArray& lid, const QByteArray& cid) override;
    void CourseLoad(int code, int value, const QString& text);
    void CourseClose();
    // The error view's course retry: a course already open from its stored description closes and
    // opens again, so the refresh is really tried once more.
    void RetryCourse();

    // Course pictures, kept in the course's data folder and fetched from the service once.
    void Image(const QString& name, const std::function<void()>& done) { pictures.Image(name, done); }
    void Images(const QJsonArray& items) { pictures.Images(items); }

    // True, after telling the user so, when the exam on screen runs: nothing may leave it then.
    bool ExamActive();
    // The exam screen's calls.
    void ExamCheck(const QByteArray& id, const std::function<void(int error, qint64 wait)>& done) override;
    void ExamResult(const QByteArray& data) override;
    void ExamPassed(const QString& id) override;
    void ExamImage(const QString& name, const std::function<void()>& done) override;

    QByteArray Lid() const override { return lid; }
    QByteArray Cid() const override { return cid; }
    QSqlQuery& DownloadQuery() override;
    void Queued(const QueuedFile& file) override;

    void SideTog();
    void PlayToggle();

    // What tests and the view look at.
    WMain* Main() const override { return main; }
    MImage* Picture() const { return pictureView; }
    MText* Text() const { return textView; }
    MExam* Exam() const { return examView; }
    WSide* Side() const { return side; }
    SDownloads* Downloads() const { return downloads; }
    SSettings* Settings() const { return settings; }
    Decoder* GetDecoder() const { return decoder; }
    QNetworkAccessManager& Net() { return net; }
    bool IsPlaying() const { return playing; }
    bool Pinned() const { return pinned; }
    int LayoutMode() const { return layoutMode; }
    const PowerAssertion& Power() const { return power; }
    Mpris* MediaKeys() const { return mpris; }
    const QVector<QPair<qint16, qint16>>& Spans() const { return spans; }
    WContent* Current() const { return current; }
    WMedia* CurrentMedia() const { return media; }
    bool CourseOpen() const { return courseOpen; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void BuildHead();
    void Connect();
    void ApplyLayout();
    void SideIcons();
    void ShowSide();
    void RunPlays(bool on);
    void Pin();
    void Minimize();
    void StateChanged();
    bool Key(QKeyEvent* e);
    void SeekRequest(int target, int flags);
    void Indicate(bool on);
    void FocusChanged(bool active);
    void CloseSequence();
    void GiveSize();
    void CloseSpan();
    void StorePosition();
    void ReportWatched(bool queueOnly);
    // Queues the watch reports a kill left behind.
    void RecoverWatched();
    int Queue(const QByteArray& message);
    void Send(int id, const QByteArray& message);
    void UpdateCheck();
    void SendStored();
    void CourseAnswer(QNetworkReply* reply, const QSqlRecord& row);
    void CourseShow(const QJsonObject& info, const QJsonArray& data, const QJsonObject& user, qint64 now);
    QByteArray WatchReport(const QVector<QPair<qint16, qint16>>& list) const;
    void ShowText(WContent* text);
    void ShowExam(WContent* exam);
    // Tells the desktop's media controls what plays now.
    void Publish();
    void ConnectMediaKeys();
    void PauseDownload(bool pause, const QByteArray& mid);

    bool pinned = false;
    bool dragging = false;
    bool playing = false;
    int position = 0;
    int spanStart = 0;
    int storedPosition = 0; // what the database holds as the current medium's resume position
    int run = 0;            // serial of the decoder run playing the current medium; 0 while none
    bool reported = false;  // the current run has reported a position
    int layoutMode = -1;
    QPoint lastDrag;
    QNetworkAccessManager net;
    Pictures pictures{&net, API, QString()}; // after `net`: goes first, dropping its callbacks
    QByteArray lid;
    QByteArray cid;
    QJsonObject user;
    QDir courseDir;
    bool courseOpen = false;
    Decoder* decoder = nullptr; // owned; its own thread
    WContent* current = nullptr;
    WMedia* media = nullptr;
    WExam* preq = nullptr;
    QSizeGrip* grip = nullptr;
    QGridLayout* grid = nullptr;
    WMain* main = nullptr;
    MImage* pictureView = nullptr; // the player view's picture viewer (a child of main)
    MText* textView = nullptr;     // the player view's text viewer (a child of main)
    MExam* examView = nullptr;     // the player view's exam screen (a child of main)
    WSide* side = nullptr;
    SDownloads* downloads = nullptr; // the side panel's download page (a child of side)
    SSettings* settings = nullptr;   // the side panel's settings page (a child of side)
    QVector<QPair<qint16, qint16>> spans;
    PowerAssertion power;
    Mpris* mpris = nullptr; // the desktop's media controls (a child); GUI thread
    QString courseName;     // of the open course, for the desktop's media controls
};

template <typename T> QByteArray Win::Num2Buf(T value) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << value;
    return bytes;
}
