#pragma once

#include <QString>

// The local SQLite file "kx5.db" on the default connection, its schema and the one-time copy of
// the previous generation's "kx.db".
class Database {
public:
    // The per-user data folder: TARNEL_DATA_DIR when set, else the application data location.
    static QString DataDir();
    static QString FilePath();
    // Creates `dir` with its missing parents and makes `dir` itself owner-only (the library and the
    // instance socket's lock live there); the parents keep what they were given. True when it is
    // there.
    static bool MakeDataDir(const QString& dir);

    // Registers the default SQLite connection and opens the file, creating the folder first; a new
    // file is readable by its owner only. The file keeps a write-ahead log: a commit appends to it
    // without waiting for the disk, so the GUI thread's commits (resume positions, the queue's
    // rows) never wait behind the writeback of a download's hundreds of megabytes, and a killed
    // process loses nothing committed; only a power cut may lose the last commits.
    static bool Open();
    // Creates the tables on a new file and runs the migration check; results are not checked.
    static void Schema();
    // Copies the old file's entries and courses once, then renames it to its dated backup.
    static void Migrate();
    // Closes and removes the default connection (reset and tests).
    static void Close();
    // Deletes the file with its log and shared-memory index, whose pages would otherwise be read
    // into the next file of that name. Close first.
    static void Remove();
};
