#pragma once

#include "widgets/WPane.h"

#include <QDir>

class QJsonArray;
class QJsonObject;

// The course page: the course's segments and contents as a tree, with the page's search.
class SCourse : public WSPane {
    Q_OBJECT
public:
    explicit SCourse(QWidget* parent = nullptr);

    // Replaces the page's tree with the one described by the course's `info` and `data` and the
    // library entry's `user` document, and shows the page. `dir` is the course folder.
    void Course(const QDir& dir, const QJsonObject& info, const QJsonArray& data, const QJsonObject& user);

    // Filters the segments and the contents outside segments.
    void Search(const QString& text) override;

    // The course's data folder, where its pictures are kept; empty before the first course.
    const QString& DataFolder() const { return dataFolder; }
    // That of the page `widget` stands on; empty outside any page.
    static QString DataFolderOf(const QWidget* widget);

private:
    QString dataFolder;
};
