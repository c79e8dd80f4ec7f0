#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Exam passes whose result report the service has not acknowledged yet. Until it has, the service's
// copy of the user document does not know them, so every user document the program stores (a
// refresh's, an imported license's) gets them added; the acknowledgement ends that. Kept in `metas`
// under PassKey, one row per pass: the entry and exam ids, the upload row of the report (`num`) and
// the exam's id text (`buf`). Default connection, GUI thread.
namespace pending_passes {

constexpr int PassKey = 3;

// The pass of exam `exam` (its id text, as the user document lists it) in entry `lid` rides on the
// report queued as upload row `upload`.
void Add(const QByteArray& lid, const QString& exam, int upload);
// `user` with every pass still pending for `lid` listed in its "exams".
QJsonObject Merged(const QByteArray& lid, QJsonObject user);
// The service took the report of upload row `upload`: its passes are the service's to keep now.
void Acknowledged(int upload);

} // namespace pending_passes
