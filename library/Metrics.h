#pragma once

#include <QFontMetrics>
#include <QString>

// The interface font's metrics shared by the pages that elide names (course list, content tree).
class Metrics {
public:
    // Null until Init; Elide initialises on first use when the window has not.
    static QFontMetrics* fmetrics;

    // Sizes "kxfont" so that its average character is about 78 pixels wide, so eliding to 2300
    // pixels keeps roughly thirty characters whatever the font's design. Call after the
    // application fonts are registered.
    static void Init();

    // `text` elided on the right to the tree's width of 2300 pixels.
    static QString Elide(const QString& text);
};
