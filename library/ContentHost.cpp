/*
 * Finds a widget's content host by casting its top-level window, or null.
 */
#include "library/ContentHost.h"

#include <QWidget>

ContentHost* ContentHost::Of(const QWidget* widget) {
    return widget ? dynamic_cast<ContentHost*>(widget->window()) : nullptr;
}
