/*
 * An event filter on the whole application waits for the first paint of a main window, prints the
 * time from the event loop's next turn, then deletes itself.
 */
#include "hooks/FirstPaint.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace FirstPaint {

namespace {

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!done && e->type() == QEvent::Paint && IsMainWindow(watched)) {
            // Set before the timer fires, since another paint may come first and would print a
            // second line.
            done = true;
            // After the paint has been handled and the picture handed to the window system.
            QTimer::singleShot(0, this, [this] {
                Print();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, e);
    }

private:
    static bool IsMainWindow(QObject* watched) {
        // The filter sees events of non-widgets too, for which the cast gives null.
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->isWindow() && widget->isVisible() && !qobject_cast<QDialog*>(widget);
    }

    static void Print() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // 5 s and 20 ns print as 5000000020.
        std::printf("shown-at %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
    }

    bool done = false;
};

} // namespace

void Watch() {
    if (!qEnvironmentVariableIsSet("TARNEL_TEST_SHOWN_AT") || !QCoreApplication::instance())
        return;
    // The application owns the watcher, which frees it if no window is ever painted.
    QCoreApplication::instance()->installEventFilter(new Watcher(QCoreApplication::instance()));
}

} // namespace FirstPaint
