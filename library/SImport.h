#pragma once

#include "widgets/WPane.h"

#include <functional>

class QLabel;
class QPushButton;

// The page through which courses enter the library: the publisher hands out a license file, the
// user opens it here (or drops it on the window). It is what the panel shows while the library
// is empty.
class SImport : public WPane {
    Q_OBJECT
public:
    explicit SImport(QWidget* parent = nullptr);

    // `empty`: the library has no course, so the page greets the user and has nothing to go back
    // to; otherwise it was reached from the course list and leads back to it.
    void Prepare(bool empty);
    // Asks for a license file; a choice is announced through Chosen, a cancelled one is not.
    void Open();

    BButton* download; // the panel's other pages stay reachable with an empty library
    BButton* setting;
    QLabel* picture;
    QLabel* greeting; // only while the library is empty
    QLabel* intro;
    QPushButton* open;
    QLabel* hint;

    // The file chooser; tests put their own in. Answers the chosen path, empty when cancelled.
    std::function<QString(QWidget*)> chooseFile;

Q_SIGNALS:
    void Chosen(const QString& path);
};
