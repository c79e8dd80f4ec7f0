#pragma once

// A library of a test's own: a fresh temporary folder whose data folder the program takes for its
// own (TARNEL_DATA_DIR), and the database file there, open with the current schema. Nothing of the
// user's own library is touched.

#include <QString>
#include <QTemporaryDir>

#include <memory>

class ScratchLibrary {
public:
    ~ScratchLibrary() { Close(); }

    // A new folder, with the data folder at `data` below it (the folder itself when empty), and
    // the database opened there with the schema. False when that failed; Error() says why.
    bool Open(const QString& data = QString());
    // The database closed, its file removed and opened anew in the same data folder, empty.
    bool Reopen();
    QString Error() const { return error; }
    // From here on writes do not wait for the disk (nor, with `journalInMemory`, for the journal's
    // file): still a real database file, for tests that write thousands of rows.
    void NoWaits(bool journalInMemory = false);
    // Closes the database and removes the folder.
    void Close();

    QString Root() const { return dir ? dir->path() : QString(); }
    QString Path() const { return data; } // the data folder

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString data;
    QString error;
};
