#pragma once

#include <QWidget>

class QLabel;
class WSlider;

// The footer's rate control: a label with the rate and a slider that slides out while the pointer
// is over the control. Slider value r stands for the rate r x 0.1 + 0.5.
class WRate : public QWidget {
    Q_OBJECT
public:
    explicit WRate(QWidget* parent = nullptr);

    WSlider* Slider() const { return slider; }
    QLabel* Label() const { return label; }
    // A rate as the label shows it, "1.5x".
    static QString Text(double rate);

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    WSlider* slider;
    QLabel* label;
};
