#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class WLoad;

// The loading overlay of the player view: a spinner with the download progress and, while the
// network keeps the medium from arriving, a message with a link to the network help page.
class MLoad : public QFrame {
    Q_OBJECT
public:
    explicit MLoad(QWidget* parent = nullptr);

    // Shows the overlay for progress `x` (below 1) with `text`, which may be empty.
    void Show(double x, const QString& text);
    // Marks the overlay hidden, stops the spinner and hides both.
    void Stop();
    // Whether the overlay counts as showing (independent of the parent's visibility).
    bool Shown() const { return !hidden; }

    WLoad* Spinner() const { return spinner; }
    QLabel* Message() const { return message; }
    QPushButton* HelpButton() const { return help; }

public Q_SLOTS:
    void Help();

private:
    bool hidden = true;
    WLoad* spinner;
    QLabel* message;
    QPushButton* help;
};
