/*
 * Gives a test an empty database in a temporary folder: Open makes the folder and hands over to
 * Reopen, which builds the file and its schema, and Close ends both.
 */
#include "ScratchLibrary.h"

#include "base/Database.h"

#include <QFile>
#include <QSqlQuery>

bool ScratchLibrary::Open(const QString& below) {
    Close();
    dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) {
        error = "no temporary folder";
        return false;
    }
    data = below.isEmpty() ? dir->path() : dir->path() + "/" + below;
    return Reopen();
}

bool ScratchLibrary::Reopen() {
    if (!dir) {
        error = "no library";
        return false;
    }
    // The connection is closed before its file is removed, and the variable is set before Open so
    // that the new file lands in `data`.
    Database::Close();
    qputenv("TARNEL_DATA_DIR", data.toLocal8Bit());
    Database::Remove();
    if (!Database::Open()) {
        error = "the database did not open in " + data;
        return false;
    }
    Database::Schema();
    error.clear();
    return true;
}

void ScratchLibrary::NoWaits(bool journalInMemory) {
    QSqlQuery(QStringLiteral("PRAGMA synchronous = OFF"));
    if (journalInMemory)
        QSqlQuery(QStringLiteral("PRAGMA journal_mode = MEMORY"));
}

void ScratchLibrary::Close() {
    if (!dir)
        return;
    Database::Close();
    dir.reset();
    data.clear();
}
