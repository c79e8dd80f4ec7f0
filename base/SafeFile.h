#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// Opening a course's own files. Their folder is the user's, and a name in it may have been turned
// into a symbolic link to a file elsewhere; what we write, truncate or read there must be that
// name's own file. So the last component of the path is never followed: a link in its place is
// refused (ELOOP), and the file it points at keeps its bytes. Links in the folders above are
// followed as usual (a course folder may live behind one).
namespace safefile {

// Opens `path` into `file` with `mode`: ReadOnly, WriteOnly or ReadWrite, with Truncate, Append and
// Unbuffered as QFile takes them; a writing mode creates the file when it is missing. Returns 0, or
// the system's error number when the path could not be opened (`file` then stays closed). Once
// open, `file` owns the descriptor and closes it with close() or its destruction. QFile knows no
// name for a descriptor it was handed, so fileName() is empty from then on: keep `path`.
int Open(QFile& file, const QString& path, QIODevice::OpenMode mode);

} // namespace safefile
