/*
 * Polls a condition while keeping Qt events flowing, with limits stretched by one factor: at scale
 * 4, 10000 ms become 40000.
 */
#include "support/Timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace timing {

int Scaled(int ms) {
    static const int scale = std::max(1, qEnvironmentVariableIntValue("TARNEL_TIME_SCALE"));
    return ms * scale;
}

bool Until(const std::function<bool()>& done, int ms) {
    const int limit = Scaled(ms);
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so it runs at least once.
    while (!done()) {
        if (t.elapsed() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace timing
