// bench-engine: what the first playback of the program waits for of its engine, in a fresh process
// that finds the engine's library as the program does. Prints "load MS make MS":
//   load  the library loaded, from the start of the load until it can make an engine: the program
//         does this on a thread of its own once its window has been painted, so a first start
//         waits only for what is left of it;
//   make  one engine made from it on the GUI thread, as the first start does.
// It fails (status 2) when the library cannot be loaded.
#include "base/Engine.h"
#include "base/EngineLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    EngineLibrary::Preload();
    while (!EngineLibrary::Ready())
        QThread::usleep(100);
    const double load = clock.nsecsElapsed() / 1e6;
    clock.restart();
    QString error;
    std::unique_ptr<Engine> engine(EngineLibrary::Create(&error));
    const double make = clock.nsecsElapsed() / 1e6;
    if (!engine) {
        std::fprintf(stderr, "bench-engine: %s\n", qPrintable(error));
        return 2;
    }
    std::printf("load %.1f make %.1f\n", load, make);
    return 0;
}
