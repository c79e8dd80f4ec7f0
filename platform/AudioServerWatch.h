#pragma once

#include <QObject>
#include <QSet>

#include <functional>
#include <map>
#include <mutex>

class QEvent;

// The sound library keeps one connection to the sound server for the whole process. When the
// server goes away, its handler for that news tears the connection down on the thread the library
// was started on; an output still in use on another thread (the player's) then touches freed
// memory and the process aborts. The watch runs the registered "let go" actions first, on that
// same thread, so that every output is stopped and destroyed before the connection goes.
//
// It sees the library's handler pass through the GUI thread's event queue, so it protects a library
// started on the GUI thread. Started on the decoder thread instead (its first device lookup), the
// library hears the news only between runs, when the decoder's loop runs and no output is open.
class AudioServerWatch : public QObject {
    Q_OBJECT
public:
    // Installs the watch on the application once; does nothing off the GUI thread or without an
    // application. Owned by the application.
    static void Install();
    // `letGo` must leave the owner's output unused, and destroyed, when it returns. Any thread.
    static void Add(const void* owner, std::function<void()> letGo);
    static void Remove(const void* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ServerLost();

private:
    explicit AudioServerWatch(QObject* parent) : QObject(parent) {}

    QSet<QObject*> followed; // GUI thread only: the library objects already connected to
};
