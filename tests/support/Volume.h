#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs of a test's own, to run out of space or turn read-only on purpose. Needs the right
// to mount (root); Ok() is false, with Problem() saying why, where that is missing. Unmounted when
// it goes.
class Volume {
public:
    explicit Volume(int kib);
    ~Volume();
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    bool Ok() const { return problem.isEmpty(); }
    QString Problem() const { return problem; }
    QString Path() const { return dir.path(); }

    // Remounts with other options ("ro", "rw", "size=2m"); false on failure.
    bool Remount(const QString& options);
    // Fills the volume up to `leftKib` free KiB with a file of its own; Free() removes it.
    bool Fill(int leftKib);
    void Free();

private:
    QTemporaryDir dir;
    QString problem;
    bool mounted = false;
};
