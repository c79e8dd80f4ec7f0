#include "base/EngineLibrary.h"

#include "base/Engine.h"

#include <QCoreApplication>
#include <QLibrary>

#include <atomic>
#include <future>

namespace {

// Written once: before main by the linked-in engine, or by the loading thread as the library's
// initialisers run (the GUI thread reads it after that thread's end, through its future).
std::atomic<const EngineEntry*> registered{nullptr};
// GUI thread only: whether a load has begun, and that load, which yields its error text (empty
// when it loaded) once, to the first Create after it.
bool begun = false;
std::future<QString> loading;
// GUI thread only: why the load failed. It is kept, so that a broken installation is reported at
// every attempt and not loaded again.
QString failure;

QString Load(const QString& path) {
    QLibrary library(path);
    if (!library.load())
        return library.errorString();
    // The library stays loaded for the life of the process: its frames and threads may outlive
    // any one engine.
    if (!registered.load())
        return QStringLiteral("%1 holds no playback engine").arg(path);
    return QString();
}

} // namespace

QString EngineLibrary::Path() {
    // Kept as plain text in the program, where the installation check reads it.
    return QCoreApplication::applicationDirPath() +
           QLatin1String("/" TARNEL_ENGINE_DIR "/" TARNEL_ENGINE_FILE);
}

void EngineLibrary::Register(const EngineEntry* entry) {
    registered.store(entry);
}

void EngineLibrary::Preload() {
    if (registered.load() || begun)
        return;
    begun = true;
    loading = std::async(std::launch::async, Load, Path());
}

bool EngineLibrary::Ready() {
    if (registered.load() || (begun && !loading.valid()))
        return true;
    return loading.valid() && loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Engine* EngineLibrary::Create(QString* error) {
    Preload();
    if (loading.valid())
        failure = loading.get();
    if (const EngineEntry* entry = registered.load())
        return entry->create();
    if (error)
        *error = failure;
    return nullptr;
}

const EngineEntry* EngineLibrary::Entry() {
    return registered.load();
}
