/*
 * Reads and operates dialogs and popup menus from test code. Dialog helpers search the dialog's
 * child buttons directly, while menus go through `WithPopup`, which acts from a timer because
 * `open` may block in the menu's own event loop. `Choose` is `WithPopup` with an action that
 * triggers one entry.
 */
#include "Dialogs.h"

#include "widgets/WDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

QString DialogText(const WDialog* dialog) {
    const auto* label = qobject_cast<const QLabel*>(dialog->Body());
    return label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
}

QStringList DialogButtons(const WDialog* dialog) {
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        texts.append(button->text());
    return texts;
}

void Press(WDialog* dialog, const QString& button) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == button) {
            b->click();
            return;
        }
    // Records the failure and leaves only this function; the caller carries on.
    QFAIL(qPrintable("no button " + button));
}

QStringList WithPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& act) {
    QStringList texts{"<no menu>"};
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before `act`, which may run an event loop of its own and would let the timer
        // fire again.
        poll.stop();
        texts.clear();
        for (QAction* action : menu->actions())
            texts.append(action->text());
        if (act)
            act(menu);
        menu->close();
    });
    poll.start();
    open();
    return texts;
}

QStringList Choose(const std::function<void()>& open, const QString& text) {
    return WithPopup(open, [&](QMenu* menu) {
        // Only the first entry with this text is triggered; with no match the menu just closes.
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
    });
}
