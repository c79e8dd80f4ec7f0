#pragma once

#include <QSqlDatabase>

// Runs `work` in one transaction of the default connection when none is open yet, so that a kill
// keeps all of its writes or none; inside a transaction already open it joins that one.
template <typename F> void Atomically(F work) {
    QSqlDatabase db = QSqlDatabase::database();
    const bool own = db.transaction();
    work();
    if (own && !db.commit())
        db.rollback();
}
