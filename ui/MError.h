#pragma once

#include <QFrame>
#include <QPixmap>

class QLabel;
class QPushButton;

// The error overlay of the player view: turns an error report (code, value, text) into a message,
// an icon, a link to the publisher's help pages and the buttons that can remedy it. The main
// window connects the action buttons.
class MError : public QFrame {
    Q_OBJECT
public:
    // Bits of the `buttons` argument of the general form.
    enum Button { SUPPORT = 2, RETRY = 4, REDOWNLOAD = 8, EXAM = 16, RETRY_COURSE = 32 };

    explicit MError(QWidget* parent = nullptr);

    // Shows the overlay for an error report; code 0 hides it.
    void Show(int code, int value, const QString& text);
    // The general form: message, help anchor (empty for none), the buttons to show and the help
    // link's text.
    void Show(const QString& message, const QString& anchor, int buttons, const QString& linkText);
    // For messages that ask the user to install a newer version.
    void ShowUp(const QString& message);

    // The help page address for the message shown.
    QUrl HelpUrl() const;
    const QString& Anchor() const { return anchor; }

    QFrame* Foot() const { return foot; }
    QLabel* Message() const { return message; }
    QLabel* Icon() const { return icon; }
    QPushButton* Redownload() const { return redownload; }
    QPushButton* Retry() const { return retry; }
    // The second "Retry": opens the course again.
    QPushButton* RetryCourse() const { return retryCourse; }
    QPushButton* Exam() const { return exam; }
    QPushButton* Support() const { return support; }
    QPushButton* LinkButton() const { return link; }

public Q_SLOTS:
    void Link();

private:
    // A message alone: no foot, no buttons, no link.
    void Plain(const QString& message);

    QFrame* foot;
    QFrame* btns;
    QLabel* message;
    QLabel* icon;
    QPushButton* redownload;
    QPushButton* retry;
    QPushButton* retryCourse;
    QPushButton* exam;
    QPushButton* support;
    QPushButton* link;
    QString anchor;
    QPixmap error;
    QPixmap warning;
};
