/*
 * Runs SQL on the default connection; Value gives an invalid QVariant both for a failed statement
 * and for an empty result.
 */
#include "SqlProbes.h"

#include <QSqlQuery>

QVariant Value(const QString& sql) {
    QSqlQuery q(sql);
    return q.next() ? q.value(0) : QVariant();
}

int Count(const QString& sql) {
    const QVariant value = Value(sql);
    return value.isValid() ? value.toInt() : -1;
}

bool Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q;
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}
