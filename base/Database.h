#pragma once

#include <QDateTime>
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
    // A library that can be read but not written (the file or its folder read-only, another user's
    // file, a read-only disk) is opened read-only on purpose, so that every write fails at once
    // instead of seeming to work; ReadOnly() then says so. False when it cannot be read either.
    static bool Open();
    // Whether the open library refuses writes (see Open); false once closed. GUI thread only.
    static bool ReadOnly();
    // Creates the tables on a new file and runs the migration check; results are not checked.
    // Nothing at all on a read-only library.
    static void Schema();
    // Copies the old file's entries and courses once, then renames it to its dated backup.
    static void Migrate();
    // Closes and removes the default connection (reset and tests).
    static void Close();
    // Deletes the file with its log and shared-memory index, whose pages would otherwise be read
    // into the next file of that name. Close first.
    static void Remove();

    // How many libraries set aside by a reset are kept; older ones are deleted, so that repeated
    // resets cannot fill the disk.
    static constexpr int KeptAside = 3;
    // The prefix of a set-aside library's name in the data folder; the time (UTC) follows.
    static QString AsidePrefix();
    // Renames the file, with its log, shared-memory index and journal, to AsidePrefix() +
    // "yyyyMMdd-hhmmss" of `at` (its sidecars keep their suffixes, so SQLite opens the kept file
    // whole), then deletes all but the KeptAside newest kept libraries. The next Open starts a fresh
    // file. Close first. Returns the kept file's path; empty when the file could not be moved, and
    // then nothing was touched.
    static QString SetAside(const QDateTime& at = QDateTime::currentDateTimeUtc());
    // The kept libraries' paths, newest first.
    static QStringList KeptLibraries();
};
