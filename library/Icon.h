#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

// The small pictures of the content tree, rendered once from the bundled SVGs: the content types
// ("vid", "aud", "txt", "dls", "exm") and the fold arrows ("uw"/"dw" light, "ub"/"db" dark; the
// "d" form is the "u" form turned upside down).
class Icon {
public:
    static QHash<QString, QPixmap> Icons;

    // Renders every entry at its size for the primary screen's pixel ratio. Needs the application
    // object; a picture missing from the bundle leaves an empty pixmap under its key.
    static void Fill();
};
