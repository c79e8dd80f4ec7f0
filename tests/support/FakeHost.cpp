/*
 * Makes the download statement on first request, and records only real SQL errors, reporting
 * whether there was one.
 */
#include "FakeHost.h"

QSqlQuery& FakeHost::DownloadQuery() {
    if (!query)
        query = std::make_unique<QSqlQuery>();
    return *query;
}

bool FakeHost::DbError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError)
        return false;
    errors.append(error);
    return true;
}

void FakeHost::Idle() {
    if (idle)
        idle();
}
