#pragma once

#include "ui/MVideo.h"

#include <QRect>
#include <QWidget>

// The painter renderer: draws 32-bit RGB frames that the decoder has already scaled to about the
// widget's size.
class MVideoC : public MVideo, public QWidget {
public:
    explicit MVideoC(QWidget* parent = nullptr);

    void Size(const QPoint& position, const QSize& size) override;
    void Show(int width, int height) override;
    void Paint(AVFrame* frame) override;

    QRect Target() const { return target; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect target;
};
