#pragma once

#include "widgets/WSlider.h"

#include <QFrame>
#include <QIcon>

#include <optional>

class BButton;
class LTime;
class QLabel;
class WGain;
class WRate;

// The footer of the player view: time, titles, the position slider and the row of controls.
class WFoot : public QFrame {
    Q_OBJECT
public:
    explicit WFoot(QWidget* parent = nullptr);

    // The per-second position report: slider (unless its handle is held), time and chapter title.
    void Playing(int position);
    // The medium's title, elided to fit the footer.
    void SetTitle(const QString& title);
    // The chapters of a new medium (owned by the medium) for the footer and its position slider;
    // forgets the shown chapter title.
    void SetChapters(const Chapters* list);
    // Pause picture while playing, play picture otherwise.
    void ShowPlaying(bool playing);

    bool Dragging() const { return dragging; }
    LTime* Time() const { return time; }
    QLabel* Title() const { return title; }
    QLabel* ChapterLabel() const { return chapter; }
    WSlider* Position() const { return position; }
    BButton* Play() const { return play; }
    WGain* Gain() const { return gain; }
    WRate* Rate() const { return rate; }
    BButton* Side() const { return side; }

private:
    bool dragging = false;
    const Chapters* chapters = nullptr;
    std::optional<QString> current; // the chapter title shown, none when the label is hidden
    QIcon playIcon;
    QIcon pauseIcon;
    LTime* time;
    QLabel* title;
    QLabel* chapter;
    WSlider* position;
    BButton* play;
    WGain* gain;
    WRate* rate;
    BButton* side;
};
