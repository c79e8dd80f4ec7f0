#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QSlider>
#include <QString>
#include <QVector>

#include <functional>

#include "base/Chapter.h"

// Lets a left click put the slider's handle straight under the cursor instead of paging.
class SClickable : public QProxyStyle {
    Q_OBJECT
public:
    explicit SClickable(QObject* parent = nullptr);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// The slider of the footer and of the volume and rate controls. It paints its own 2-pixel bar:
// the track, the part that is already downloaded and the part that was played, with a gap at every
// chapter start; only the handle comes from the style. The position slider cannot be clicked or
// dragged past the downloaded part. The window's keys move it; what it reads out as its value is the owner's
// text for the value (a time, a volume, a rate), not the bare number.
class WSlider : public QSlider {
    Q_OBJECT
public:
    using ValueText = std::function<QString(int)>;

    explicit WSlider(QWidget* parent = nullptr);

    // The value as the user reads it; the number itself when no text was given.
    QString Text(int value) const { return valueText ? valueText(value) : QString::number(value); }
    void SetValueText(ValueText text) { valueText = std::move(text); }

    double Buffered() const { return buffered; }
    void SetBuffered(double fraction) {
        buffered = fraction;
        update();
    }
    // The list stays owned by the caller (the medium) and must outlive its use here.
    const Chapters* ChapterList() const { return chapters; }
    void SetChapters(const Chapters* list) {
        chapters = list;
        update();
    }

    static const QColor track;
    static const QColor loaded;
    static const QColor played;

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    double buffered = 1.0;
    const Chapters* chapters = nullptr;
    ValueText valueText;
};
