#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs a piece of work once from the event loop after the next paint of a window, so that what
// the window is about to show reaches the screen before the work holds the thread again. A window
// that is not on the screen yet is painted when it is; one on the screen that paints nothing
// within a moment (covered, say) has the work run all the same.
class AfterPaint : public QObject {
public:
    static void Then(QWidget* window, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    AfterPaint(QWidget* window, std::function<void()> then);
    void Run();

    std::function<void()> then;
};
