// The window's course entry points: opening a course with its refresh, showing it, closing and
// retrying it, and the support page. The course session does the reading and asking; the window
// shows what it reports.
#include "app/CourseSession.h"
#include "app/PlaybackSession.h"
#include "app/Screen.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "base/Edition.h"
#include "base/Failure.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/WSide.h"
#include "ui/WMain.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

void Win::ConnectCourse() {
    connect(course.get(), &CourseSession::Failed, this, [this](int code) { CourseLoad(code, 0, QString()); });
    connect(course.get(), &CourseSession::Offline, this,
            [this](int error) { screen->Failure(failure::Offline, error, QString()); });
    connect(course.get(), &CourseSession::Opened, this, &Win::CourseShow);
}

QByteArray Win::Lid() const {
    return course->Lid();
}

QByteArray Win::Cid() const {
    return course->Cid();
}

bool Win::CourseOpen() const {
    return course->IsOpen();
}

void Win::Support() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + Edition::Current().supportHost +
                                   QLatin1Char('/') + QString::fromLatin1(course->Lid().toHex()) +
                                   QLatin1Char('/') + QString::fromLatin1(course->Cid().toHex())));
}

void Win::Course(const QByteArray& entry, const QByteArray& id) {
    if (course->IsOpen())
        return;
    setCursor(Qt::WaitCursor);
    side->setEnabled(false);
    screen->Opening();
    // Paints the waiting state; the learner's input waits for the step to end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    course->Open(entry, id);
}

void Win::CourseShow(const QJsonObject& info, const QJsonArray& data, const QJsonObject& user) {
    const QDir folder = course->Folder();
    playback->SetBasePath(QStringLiteral(".") + Edition::Current().cdnDomain + QLatin1Char('/') +
                          QString::fromLatin1(course->Lid().toHex()) + QLatin1Char('/') +
                          QString::fromLatin1(course->Cid().toHex()) + QLatin1Char('/'));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    pictureView->SetDir(course->DataFolder());
    textView->SetDir(course->DataFolder());
    // Before the page exists: whatever it starts, however early, has a renderer to show in.
    screen->PrepareRenderer(CONFS->vgpu, CONFS->vquality);
    side->ShowCourse(folder, info, data, user);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    setCursor(Qt::ArrowCursor);
    side->setEnabled(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString img = info.value(QStringLiteral("img")).toString();
    const QByteArray opened = course->Cid();
    course->Images().Image(img, [this, img, opened] {
        // A course closed before its picture came has no say in the area any more.
        if (!course->IsOpen() || course->Cid() != opened)
            return;
        // Offered to the desktop's media controls as a file: never one outside the data folder.
        // What took the area meanwhile (a medium, a text, an error) keeps it.
        screen->CoursePicture(Pictures::Safe(img) ? img : QString());
    });
    course->Images().Images(data);
}

void Win::CourseLoad(int code, int value, const QString& text) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (code != 0) {
        screen->Failure(code, value, text);
        course->Close();
    }
    setCursor(Qt::ArrowCursor);
    side->setEnabled(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Win::CourseClose() {
    if (!course->IsOpen() || ExamActive())
        return;
    Stop(StopMode::KeepView);
    course->Close();
    screen->Logo();
    side->show();
    main->SetSideVisible(true);
    SideIcons();
    side->Home();
}

void Win::RetryCourse() {
    if (ExamActive())
        return;
    if (course->IsOpen()) {
        Stop(StopMode::KeepView);
        course->Close();
    }
    Course(course->Lid(), course->Cid());
}
