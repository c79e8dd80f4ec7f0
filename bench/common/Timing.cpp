/*
 * Times work over several runs and reports the median and extremes; Settle and Shown make pending
 * Qt work happen at a chosen moment, outside or inside the clock.
 */
#include "bench/common/Timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

Figures Measure(int runs, const std::function<void()>& before, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer clock;
        clock.start();
        work();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Needs at least one run. An even count takes the upper middle: 4 runs give index 2, the third
    // smallest.
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

void Print(const char* what, const Figures& f, const char* key) {
    std::printf("%-22s median %8.2f ms  min %8.2f  max %8.2f\n", what, f.median, f.low, f.high);
    if (key)
        std::printf("%s.median_ms=%.2f\n", key, f.median);
}

void Settle() {
    // processEvents() does not deliver deferred deletions, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Shown(QWidget& window) {
    QCoreApplication::sendPostedEvents();
    // repaint() paints at once, where update() would only queue the paint.
    window.repaint();
}

namespace {

void Quiet(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    qt_message_output(type, context, text);
}

} // namespace

void QuietOffscreen() {
    qInstallMessageHandler(Quiet);
}

} // namespace bench
