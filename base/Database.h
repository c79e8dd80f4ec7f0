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
    // file is readable by its owner only.
    static bool Open();
    // Creates the tables on a new file and runs the migration check; results are not checked.
    static void Schema();
    // Copies the old file's entries and courses once, then renames it to its dated backup.
    static void Migrate();
    // Closes and removes the default connection (reset and tests).
    static void Close();
};
