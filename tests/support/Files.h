#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace files {

// The whole file, or nothing when it cannot be read.
QByteArray ReadAll(const QString& path);
// Replaces the file with `bytes`; false when any of it could not be written.
bool WriteAll(const QString& path, const QByteArray& bytes);

// A tmpfs of `kib` KiB mounted on a temporary folder for as long as the object lives (root only);
// Error() says why when there is none.
class SmallDisk {
public:
    explicit SmallDisk(int kib);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ok() const { return mounted; }
    QString Error() const { return error; }
    QString Path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    bool mounted = false;
    QString error;
};

} // namespace files
