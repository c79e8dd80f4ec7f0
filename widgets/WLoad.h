#pragma once

#include <QColor>
#include <QRect>
#include <QVariant>
#include <QWidget>

class QVariantAnimation;

// The spinner: an arc that grows, shrinks and turns, with the progress in percent inside once it
// is above 0.
class WLoad : public QWidget {
    Q_OBJECT
public:
    // `d` is the arc's diameter, `p` its pen width.
    WLoad(QWidget* parent, int d, int p, int fontSize, const QColor& colour);

    // Progress 1 or more stops and hides the spinner.
    void Show(double progress);
    // Stops turning and hides.
    void Stop();

    double Progress() const { return progress; }
    double Phase() const { return phase; }
    QVariantAnimation* Animation() const { return animation; }
    QRect UpdateRect() const { return area; }

public Q_SLOTS:
    void Animate(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Centre();

    int d;
    int p;
    int fontSize;
    QColor colour;
    double progress = 0;
    double phase = 0;
    QVariantAnimation* animation;
    QRect area;
};
