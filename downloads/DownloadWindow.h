#pragma once

#include <QDateTime>

// The daily hours the background downloader may work in, apart from the page that keeps them.
namespace download_window {

// Hours `from` to `till` of each day; `from` -1 means scheduled downloading is off.
struct Hours {
    int from;
    int till;
};

// A window that is no window (a damaged setting: `from` outside 0..23) is off; `till` lies after
// `from` and at most at 24 (midnight of the next day).
Hours Normalised(int from, int till);

// Whether `at` lies strictly inside today's window: at its very start the next check decides.
bool Inside(const Hours& window, const QDateTime& at);

// The next moment the window opens or closes after `at`: its end while inside, today's start
// before it, tomorrow's start after it.
QDateTime NextBoundary(const Hours& window, const QDateTime& at);

} // namespace download_window
