#pragma once

#include <QLabel>

// The footer's "position/duration" label. A click flips it to the time that remains.
class LTime : public QLabel {
    Q_OBJECT
public:
    explicit LTime(QWidget* parent = nullptr);

    // The time format that suits a medium of `duration` seconds.
    static QString FormatFor(int duration);
    // Takes a new medium's duration and its format; the text follows at the next Playing.
    void SetDuration(int seconds);
    void SetFormat(const QString& format) { this->format = format; }
    void Playing(int position);
    // What the label shows at `position`, in its current mode (elapsed or remaining).
    QString TextAt(int position) const;

    int Duration() const { return duration; }
    int Position() const { return position; }
    bool Remaining() const { return remaining; }
    const QString& Format() const { return format; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int duration = 0;
    int position = 0;
    bool remaining = false;
    QString format;
};
