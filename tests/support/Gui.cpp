/*
 * Sets up the process-wide state that pages draw with, and tests visibility by clipping a widget's
 * rectangle through its ancestors.
 */
#include "Gui.h"

#include "app/Main.h"
#include "base/Configs.h"
#include "library/Icon.h"
#include "library/Metrics.h"

#include <QApplication>
#include <QWidget>

namespace gui {

void Start(int parts) {
    if (!CONFS)
        CONFS = new Configs;
    Main::Look(*qApp);
    if (parts & English)
        Main::Translate("English");
    if (parts & Pages) {
        Metrics::Init();
        Icon::Fill();
    }
}

} // namespace gui

namespace gui {

bool OnPage(const QWidget* widget, const QWidget* page) {
    if (!widget->isVisible())
        return false;
    QRect shown = widget->rect();
    for (const QWidget* w = widget; w != page; w = w->parentWidget()) {
        if (!w->parentWidget())
            return false;
        // pos() is relative to the parent, so the rectangle moves into the parent's coordinates
        // before clipping: x 90..109 in a 100-wide parent leaves 90..99.
        shown = shown.translated(w->pos()) & w->parentWidget()->rect();
        if (shown.isEmpty())
            return false;
    }
    return true;
}

} // namespace gui
