#include "widgets/AfterPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// How long a window on the screen may take to paint before the work goes on without it.
constexpr int PaintWaitMs = 100;

} // namespace

void AfterPaint::Then(QWidget* window, std::function<void()> then) {
    auto* waiter = new AfterPaint(window, std::move(then));
    if (window->testAttribute(Qt::WA_Mapped))
        QTimer::singleShot(PaintWaitMs, waiter, [waiter] { waiter->Run(); });
}

AfterPaint::AfterPaint(QWidget* window, std::function<void()> then) : QObject(window), then(std::move(then)) {
    window->installEventFilter(this);
}

bool AfterPaint::eventFilter(QObject* watched, QEvent* e) {
    // After the paint has been handled, from the event loop.
    if (e->type() == QEvent::Paint && then)
        QTimer::singleShot(0, this, [this] { Run(); });
    return QObject::eventFilter(watched, e);
}

void AfterPaint::Run() {
    if (!then)
        return;
    const std::function<void()> work = std::move(then);
    then = nullptr;
    deleteLater();
    work();
}
