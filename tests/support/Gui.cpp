/*
 * Creates the settings only if there are none, applies the look, then tests `parts` as bits:
 * `English | Pages` (3) runs both optional steps.
 */
#include "Gui.h"

#include "app/Main.h"
#include "base/Configs.h"
#include "library/Icon.h"
#include "library/Metrics.h"

#include <QApplication>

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
