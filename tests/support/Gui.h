#pragma once

// The start-up the window's pages expect before the first of them is made: a settings record
// (when there is none yet) and the look, then the parts a test asks for. Call it once, with the
// application object made.
namespace gui {

enum Part {
    LookOnly = 0,
    English = 1, // the English catalogue
    Pages = 2,   // the metrics and the icons the pages are drawn with
};

void Start(int parts);

} // namespace gui

class QWidget;

namespace gui {

// Whether `widget` shows somewhere in `page`, an ancestor of it: it is visible and no widget
// between them cuts all of it off. What lies outside the page's own rectangle counts as cut off.
bool OnPage(const QWidget* widget, const QWidget* page);

} // namespace gui
