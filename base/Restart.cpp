/*
 * Ends the run through a replaceable closer and keeps, in a flag never cleared, whether a restart
 * was asked for.
 */
#include "base/Restart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <utility>

namespace restart {

namespace {

// GUI thread only, as every caller.
bool asked = false;
Closer closer;

bool Quit() {
    QCoreApplication::quit();
    return true;
}

} // namespace

void SetCloser(Closer close) {
    closer = std::move(close);
}

bool Now(const std::function<void()>& then) {
    if (!(closer ? closer() : Quit()))
        return false;
    // Calling an empty std::function, the default here, would throw std::bad_function_call.
    if (then)
        then();
    asked = true;
    return true;
}

bool Asked() {
    return asked;
}

// The detached process lives on after this one exits.
bool Start() {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

} // namespace restart
