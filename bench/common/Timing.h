#pragma once

#include <functional>

class QWidget;

namespace bench {

struct Figures {
    double median, low, high; // ms
};

// Runs `before` outside the clock and `work` inside it, `runs` times.
Figures Measure(int runs, const std::function<void()>& before, const std::function<void()>& work);
// With a `key`, the median goes out again as the line "KEY.median_ms=X" that bench/run_all.sh
// reads, so that the table does not depend on the wording or the layout of the line above.
void Print(const char* what, const Figures& f, const char* key = nullptr);
// Lets released widgets go and the layout settle, outside the clock.
void Settle();
// What the user sees: the posted layout requests handled and the window painted once.
void Shown(QWidget& window);
// Installs a message handler that drops the offscreen platform's note, printed for every new
// top-level size hint, that it cannot pass hints on.
void QuietOffscreen();

} // namespace bench
