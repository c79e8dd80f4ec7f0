/*
 * Computes a daily window from plain hours and a given moment, keeping no state: Start and End
 * make local times of the hours, and Inside and NextBoundary compare against them.
 */
#include "downloads/DownloadWindow.h"

#include <algorithm>

namespace download_window {

namespace {

constexpr int LastHour = 23;
constexpr int Midnight = 24;

QDateTime Start(const Hours& w, const QDate& day) {
    return QDateTime(day, QTime(w.from, 0));
}

QDateTime End(const Hours& w, const QDate& day) {
    // QTime takes hours 0 to 23 only, so a `till` of 24 becomes 00:00 of the next day.
    return w.till >= Midnight ? QDateTime(day.addDays(1), QTime(0, 0)) : QDateTime(day, QTime(w.till, 0));
}

} // namespace

Hours Normalised(int from, int till) {
    if (from < 0 || from > LastHour)
        from = -1;
    // {9, 5} becomes {9, 10}, and {30, 8} becomes {-1, 8}.
    return {from, std::max(from + 1, std::min(till, Midnight))};
}

bool Inside(const Hours& w, const QDateTime& at) {
    return w.from != -1 && Start(w, at.date()) < at && at < End(w, at.date());
}

QDateTime NextBoundary(const Hours& w, const QDateTime& at) {
    if (Inside(w, at))
        return End(w, at.date());
    const QDateTime start = Start(w, at.date());
    return start < at ? Start(w, at.date().addDays(1)) : start;
}

} // namespace download_window
