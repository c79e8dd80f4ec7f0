#pragma once

#include <QFrame>

class QLabel;
class WLoad;

// A button that can show that its action is under way: a caption with a spinner before it, and a
// busy flag that makes clicks do nothing meanwhile.
class BLoad : public QFrame {
    Q_OBJECT
public:
    explicit BLoad(const QString& caption, QWidget* parent = nullptr);

    // Busy shows the spinner turning and ignores clicks; not busy hides it.
    void SetBusy(bool on);
    bool Busy() const { return busy; }
    WLoad* Spinner() const { return spinner; }
    QLabel* Caption() const { return caption; }

Q_SIGNALS:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    WLoad* spinner;
    QLabel* caption;
    bool busy = false;
};
