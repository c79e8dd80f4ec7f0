#pragma once

#include <QPushButton>

// The flat icon button of the player view, the title bar and the side panel headers. Icons come
// from ":/img/<name>.svg".
class BButton : public QPushButton {
    Q_OBJECT
public:
    // A height of 0 makes the button square; a bottom padding of 0 adds no style sheet.
    // The tip is also the button's accessible name: the icon is all a sighted user gets to read.
    BButton(const QString& name, const QString& tip, int iconSize, int width, int height = 0, int padding = 0,
            QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
