#include "base/Restart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace restart {

namespace {

std::function<void()>& Release() {
    static std::function<void()> release;
    return release;
}

} // namespace

void BeforeRestart(std::function<void()> release) {
    Release() = std::move(release);
}

void Now() {
    if (Release())
        Release()();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    QCoreApplication::quit();
}

} // namespace restart
