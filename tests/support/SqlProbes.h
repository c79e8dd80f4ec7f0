#pragma once

// Reading and writing the rows of the open database (the default connection) around what a test
// does, without going through the product.

#include <QString>
#include <QVariant>
#include <QVariantList>

// The first column of the first row `sql` gives, or an invalid value when it gives none.
QVariant Value(const QString& sql);
// The same as a number (a COUNT), or -1 when there is no row.
int Count(const QString& sql);
// Runs `sql` with `values` bound in order; false when it fails.
bool Exec(const QString& sql, const QVariantList& values = {});
