#include "base/Restart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace restart {

namespace {

// GUI thread only, as every caller.
bool asked = false;

} // namespace

void Now() {
    asked = true;
    QCoreApplication::quit();
}

bool Asked() {
    return asked;
}

bool Start() {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

} // namespace restart
