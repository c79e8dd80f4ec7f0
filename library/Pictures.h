#pragma once

#include "base/ReplyCap.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QJsonArray;
class QNetworkAccessManager;
class QNetworkReply;

// Keeps the pictures a course names in the course's data folder, where texts, the picture viewer
// and the exam screen find them. Each one is fetched from the service once; a file already there
// is taken as complete. GUI thread only.
//
// Names come from the course description, that is from the network, and become file names, so a
// name that could leave the folder (see Safe) is refused: nothing is fetched, read or written.
//
// Every Image call runs its `done` exactly once while this object lives: at once for an empty,
// refused or already present name, otherwise when the request ends, whether it succeeded, failed
// or its manager went away first. Destroying this object aborts the requests still running and
// drops their `done`s without calling them: the owner they belong to is going away, and a call
// into it half destroyed would be worse than none.
//
// A picture is held in memory whole before it is written, so its answer has a ceiling (AnswerCeiling):
// one that is longer, or still coming at its deadline, fails like any other. A symbolic link in a
// picture's place is not the picture: nothing is fetched for it and nothing written through it.
class Pictures : public QObject {
    Q_OBJECT
public:
    // Course pictures are covers and illustrations of a few hundred KiB; the viewers refuse to
    // decode more than 8192 x 8192 pixels anyway. Many are fetched side by side, so the deadline
    // leaves a slow line minutes rather than seconds.
    static constexpr replycap::Ceiling AnswerCeiling{16 * 1024 * 1024, 120000};
    // `api` is the service base address with its query ("https://host/?p=.."); `folder` the
    // course's data folder.
    Pictures(QNetworkAccessManager* net, const QString& api, const QString& folder,
             QObject* parent = nullptr);
    ~Pictures() override;

    // The folder of the course being opened; requests already running keep the folder they
    // started with.
    void SetFolder(const QString& folder) { this->folder = folder; }
    const QString& Folder() const { return folder; }

    // Whether `name` may name a file directly inside a course's data folder: not empty after
    // trimming, not ".", not absolute, without '/', '\\' or "..".
    static bool Safe(const QString& name);

    // Makes sure the picture `name` is in the folder, then calls `done`. A name whose place holds a
    // symbolic link is left as it is.
    void Image(const QString& name, const std::function<void()>& done);
    // Starts fetching every picture `items` name ("img", "imgs", and those of nested "items",
    // depth first); returns at once.
    void Images(const QJsonArray& items);

    // Requests still running.
    int Pending() const { return pending.size(); }

private:
    void Finished(QNetworkReply* reply, const QString& file);
    void Gone(QNetworkReply* reply);

    QNetworkAccessManager* net;
    QString api;
    QString folder;
    QHash<QNetworkReply*, std::function<void()>> pending;
};
