/*
 * A clock label that keeps duration, position and mode and rebuilds its text from them in Playing.
 * Both times share the format chosen by SetDuration, which must therefore come before Playing.
 */
#include "widgets/LTime.h"

#include <QTime>

LTime::LTime(QWidget* parent) : QLabel(parent) {
    setFixedSize(110, 18);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("font-size: 14px"));
    setText(QStringLiteral("00:00:00"));
}

QString LTime::FormatFor(int duration) {
    // The limits are the last second of each form: 59 gives "ss", 60 "m:ss", 600 "mm:ss", 3600
    // "h:mm:ss".
    if (duration <= 59)
        return QStringLiteral("ss");
    if (duration <= 599)
        return QStringLiteral("m:ss");
    if (duration <= 3599)
        return QStringLiteral("mm:ss");
    return QStringLiteral("h:mm:ss");
}

void LTime::SetDuration(int seconds) {
    duration = seconds;
    format = FormatFor(seconds);
}

void LTime::Playing(int position) {
    this->position = position;
    setText(TextAt(position));
}

QString LTime::TextAt(int at) const {
    // At 5 of 125 seconds the text is "0:05/2:05", or "-2:00/2:05" in remaining mode.
    const int shown = remaining ? duration - at : at;
    // Times of day only: a day or more (or a negative value) formats as nothing.
    auto clock = [this](int seconds) {
        if (seconds < 0 || seconds >= 24 * 3600)
            return QString();
        return QTime::fromMSecsSinceStartOfDay(seconds * 1000).toString(format);
    };
    return (remaining ? QStringLiteral("-") : QString()) + clock(shown) + QStringLiteral("/") +
           clock(duration);
}

void LTime::mouseReleaseEvent(QMouseEvent*) {
    remaining = !remaining;
    // Replays the stored position, so the text flips even while paused.
    Playing(position);
}
