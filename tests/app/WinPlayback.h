#pragma once

// Helpers of the window tests that play real media: the decoder's position reports as the window
// got them, finding and opening things in the course of `World`, and partial files.

#include "WinWorld.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

class Engine;
class WMedia;
class Win;

namespace wintest {

extern const char kLong[]; // "Long": forty-five seconds, added by AddLong

// The decoder's position reports in the order the window got them (queued behind the window's own
// slot, so each arrives after the window has taken it).
class Reports : public QObject {
public:
    explicit Reports(Engine* engine);
    // The index of the first position report from `from` on that satisfies `test`; -1 when none.
    int First(int from, const std::function<bool(int, bool)>& test) const;
    // Seconds of the first after-seek report from `from` on; -1 while there is none.
    int AfterSeek(int from) const;
    bool AnyPosition() const {
        return First(0, [](int, bool) { return true; }) >= 0;
    }
    int Starts() const;

    QVector<QPair<int, bool>> seen;
    std::function<void(int, bool)> each; // runs for every position report
};

WMedia* Entry(Win& win, const QString& title);
// Opens the course of `World` and waits until its tree and picture are shown.
bool OpenCourse(Win& win);
// "Title | 1 name | 2 exam+": the course page's title and its contents by number; with `passes`, an
// exam the user document marks passed ends in "+".
QString CoursePage(const Win& win, bool passes);
// Opens the course of `World` and waits until its page is shown and the player's loading overlay
// has gone.
bool OpenAndSettle(Win& win);
// Puts the first `percent` per cent of `source` in place of the medium's file.
bool Place(const WMedia* m, const QString& source, int percent);
// Opens the course unless it is open, puts `percent` of `source` in place of the medium's file and
// clicks the medium; done at the run's first position report. None when that does not happen.
WMedia* PlayEntry(Win& win, Reports& reports, const QString& title, const QString& source, int percent);

// Sets the world up with "Long" added to the course as its second item (its file is made into
// `longFile`); the delivery network sends nothing, so files hold only what the test puts in place.
// Empty on success.
QString SetUpPlayback(World& world, QString* longFile);

} // namespace wintest
