#pragma once

#include <QFrame>

class QLabel;
class WLoad;

// A button that can show that its action is under way: a caption with a spinner before it, and a
// busy flag that makes clicks do nothing meanwhile. Tab reaches it and Space or Enter presses it;
// it reads as a push button named by its caption (AccessibleBLoad).
class BLoad : public QFrame {
    Q_OBJECT
public:
    explicit BLoad(const QString& caption, QWidget* parent = nullptr);

    // Busy shows the spinner turning and ignores clicks; not busy hides it.
    void SetBusy(bool on);
    bool Busy() const { return busy; }
    WLoad* Spinner() const { return spinner; }
    QLabel* Caption() const { return caption; }
    // What a click does: Clicked, unless busy.
    void Press();

Q_SIGNALS:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    WLoad* spinner;
    QLabel* caption;
    bool busy = false;
};
