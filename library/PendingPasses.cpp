/*
 * Keeps exam passes as rows in `metas` from Add until Acknowledged deletes them by upload row; in
 * between, Merged overlays them on a user document without writing anything back.
 */
#include "library/PendingPasses.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QVariant>

namespace pending_passes {

namespace {

const QString Exams = QStringLiteral("exams");

} // namespace

void Add(const QByteArray& lid, const QString& exam, int upload) {
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num, buf) VALUES (?, ?, ?, ?)"));
    q.addBindValue(lid + exam.toUtf8());
    q.addBindValue(PassKey);
    q.addBindValue(upload);
    q.addBindValue(exam.toUtf8());
    q.exec();
}

QJsonObject Merged(const QByteArray& lid, QJsonObject user) {
    QSqlQuery q;
    // Add builds the id as `lid` followed by the exam, so comparing the first lid.size() bytes
    // finds the entry's rows. If the query fails, the document is returned as it came.
    q.prepare(QStringLiteral("SELECT buf FROM metas WHERE key = ? AND substr(id, 1, ?) = ?"));
    q.addBindValue(PassKey);
    q.addBindValue(lid.size());
    q.addBindValue(lid);
    if (!q.exec())
        return user;
    QJsonArray exams = user.value(Exams).toArray();
    bool added = false;
    while (q.next()) {
        const QString exam = QString::fromUtf8(q.value(0).toByteArray());
        // An exam the document already lists is not added twice.
        if (!exams.contains(exam)) {
            exams.append(exam);
            added = true;
        }
    }
    if (added)
        user.insert(Exams, exams);
    return user;
}

void Acknowledged(int upload) {
    QSqlQuery q;
    q.prepare(QStringLiteral("DELETE FROM metas WHERE key = ? AND num = ?"));
    q.addBindValue(PassKey);
    q.addBindValue(upload);
    q.exec();
}

} // namespace pending_passes
