#pragma once

#include <QByteArray>
#include <QWidget>

class BButton;
class WSlider;

// The footer's volume control: a mute button whose icon shows the level, and a slider that slides
// out while the pointer is over the control.
class WGain : public QWidget {
    Q_OBJECT
public:
    explicit WGain(QWidget* parent = nullptr);

    BButton* Button() const { return mute; }
    WSlider* Slider() const { return slider; }
    // The icon markup for volume `value`, from the markup read at construction.
    QByteArray Icon(int value) const;

public Q_SLOTS:
    void Toggle();
    void Change(int value);

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QByteArray svg;
    BButton* mute;
    WSlider* slider;
};
