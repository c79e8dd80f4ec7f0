#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frameless modal dialog every question and warning uses: a head line, a body and a row of
// buttons. A button click deletes the dialog later, closes it and then runs its action.
class WDialog : public QDialog {
    Q_OBJECT
public:
    explicit WDialog(QWidget* parent = nullptr);

    WDialog* Button(const QString& text, const std::function<void()>& action = {});
    // Appends a button that does nothing yet (for dialogs that live on the caller's stack).
    QPushButton* AddButton(const QString& text);
    WDialog* Message(const QString& text, bool open = true);
    // Shows the dialog as a notice beside the window's work: not modal, and without taking the
    // keyboard, so the keys go on to what had them in the window it was asked over (also where the
    // window system makes it active all the same); only a click presses its buttons.
    void ShowAside();

    QLabel* Head() const { return head; }
    QWidget* Body() const { return body; }
    // Puts `widget` where the body was; the dialog owns it.
    void SetBody(QWidget* widget);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Centre();

    QVBoxLayout* layout;
    QLabel* head;
    QWidget* body;
    QFrame* btns;
    bool centred = false;
    bool aside = false;
    bool dragging = false;
    int lastX = 0;
    int lastY = 0;
};
