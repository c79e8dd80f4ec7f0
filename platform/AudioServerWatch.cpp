#include "platform/AudioServerWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <cstring>

namespace {

// Users of outputs and their actions; any thread, guarded by usersLock. The lock is held while the
// actions run, so an owner that removes itself waits until its action has finished.
std::mutex usersLock;
std::map<const void*, std::function<void()>> users;

AudioServerWatch* installed = nullptr; // GUI thread only

// The PulseAudio plugin's shared connection; it announces a failed connection with this signal
// just before releasing it.
constexpr const char* kEngineClass = "QPulseAudioEngine";
constexpr const char* kFailedSignal = "contextFailed()";

} // namespace

void AudioServerWatch::Install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app || QThread::currentThread() != app->thread())
        return;
    installed = new AudioServerWatch(app);
    app->installEventFilter(installed);
    connect(installed, &QObject::destroyed, [] { installed = nullptr; });
}

void AudioServerWatch::Add(const void* owner, std::function<void()> letGo) {
    std::lock_guard<std::mutex> l(usersLock);
    users[owner] = std::move(letGo);
}

void AudioServerWatch::Remove(const void* owner) {
    std::lock_guard<std::mutex> l(usersLock);
    users.erase(owner);
}

bool AudioServerWatch::eventFilter(QObject* watched, QEvent* event) {
    // The library's handler arrives as a queued call; the signal it emits before releasing the
    // connection is followed directly, so the actions run before the release.
    if (event->type() == QEvent::MetaCall && !followed.contains(watched) &&
        std::strcmp(watched->metaObject()->className(), kEngineClass) == 0) {
        followed.insert(watched);
        if (watched->metaObject()->indexOfSignal(kFailedSignal) >= 0)
            connect(watched, SIGNAL(contextFailed()), this, SLOT(ServerLost()), Qt::DirectConnection);
        connect(watched, &QObject::destroyed, this, [this, watched] { followed.remove(watched); });
    }
    return QObject::eventFilter(watched, event);
}

void AudioServerWatch::ServerLost() {
    std::lock_guard<std::mutex> l(usersLock);
    for (auto& user : users)
        user.second();
}
