/*
 * Uses one-shot timers of 200 ms to print what a dialog or window shows and then close the dialog
 * or quit the application, provided one environment variable is set.
 */
#include "app/TestSwitch.h"

#include "app/WDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace TestSwitch {

bool On() {
    return qEnvironmentVariableIsSet("TARNEL_TEST_DISMISS");
}

void DismissModal(QDialog* dialog) {
    if (!On())
        return;
    // The dialog is the timer's context object, so the callback is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(200, dialog, [dialog] {
        QString text;
        if (auto* w = qobject_cast<WDialog*>(dialog)) {
            if (auto* label = qobject_cast<QLabel*>(w->Body()))
                text = label->text();
        }
        std::printf("dialog: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        dialog->close();
    });
}

void QuitWhenShown(QWidget* window) {
    if (!On())
        return;
    QTimer::singleShot(200, window, [window] {
        std::printf("window: %s\n", window->isVisible() ? "shown" : "hidden");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

} // namespace TestSwitch
