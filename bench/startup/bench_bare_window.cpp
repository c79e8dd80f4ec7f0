// bench-bare-window: the least a program of this toolkit does to show a window: an application
// object and one empty top-level widget of the main window's first size. It reports its first
// paint as the program with the test hooks does (TARNEL_TEST_SHOWN_AT) and quits 200 ms after
// showing, as that program does when told to quit once shown, so the two starts are measured alike.
#include "hooks/FirstPaint.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint::Watch();
    QWidget window;
    window.resize(900, 600);
    window.show();
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
    return app.exec();
}
