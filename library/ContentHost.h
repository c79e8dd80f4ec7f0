#pragma once

#include <QByteArray>
#include <QString>

class QSqlQuery;
class QWidget;
class WContent;
class WMedia;

// A file that has just entered the download queue: the values of its new `downloads` row.
struct QueuedFile {
    qint64 id = 0;
    QByteArray lid;
    QByteArray cid;
    QByteArray mid;
    int low = 0;
    int size = 0;
    QString name;
};

// What the content tree asks of the window that shows it. The main window implements it; the
// tree finds it as its own top-level window, so a tree shown anywhere else ignores clicks.
class ContentHost {
public:
    // Show or play a content the user picked (the host refuses what cannot start now).
    virtual void Start(WContent* content) = 0;
    // Delete both files of a medium, stopping it first when it plays.
    virtual void Remove(WMedia* media) = 0;

    // The library entry and course of the open course.
    virtual QByteArray Lid() const = 0;
    virtual QByteArray Cid() const = 0;

    // The download queue's statement object. The tree prepares and runs its insert on it so that
    // the queue's own object answers for the new row's id.
    virtual QSqlQuery& DownloadQuery() = 0;
    // A row was inserted: the download queue adds its list row, hides its "empty" note and picks
    // the next file to fetch.
    virtual void Queued(const QueuedFile& file) = 0;

    // The host of `widget`'s window, or none.
    static ContentHost* Of(const QWidget* widget);

protected:
    ContentHost() = default;
    ContentHost(const ContentHost&) = default;
    ContentHost& operator=(const ContentHost&) = default;
    virtual ~ContentHost() = default;
};
