/*
 * Finds a widget's library host by casting its top-level window, or null.
 */
#include "library/LibraryHost.h"

#include <QWidget>

LibraryHost* LibraryHost::Of(const QWidget* widget) {
    return widget ? dynamic_cast<LibraryHost*>(widget->window()) : nullptr;
}
