#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The files a course puts into its folder, by the names its description gives them: the media
// files of its video and audio items (both variants) in the folder, and in the "data" subfolder
// the pictures its items, questions and texts name. A course folder may be one the user also keeps
// other things in, so removing a course's files removes these names and nothing else.
namespace course_files {

// The course's file names, relative to the course folder; names that would leave their folder are
// never among them.
QStringList Names(const QJsonObject& info, const QJsonArray& data);

// Removes the named files from `folder` and what an interrupted write left beside them, without
// following links, then the "data" subfolder and `folder` itself when nothing else is in them.
// Returns the number of files that were there but could not be removed.
int Delete(const QString& folder, const QStringList& names);

} // namespace course_files
