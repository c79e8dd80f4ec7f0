#pragma once

#include "widgets/WPane.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>
#include <vector>

class RowBlocks;
class WExam;
class WSegment;
class WSearch;

// The course page: the course's segments and contents as a tree, with the page's search.
// A course of many thousand items would hold the window for each of them: the page makes the
// first ItemsAtOnce at once and the rest from the event loop once it has been painted, a batch a
// turn, so that the course shows as soon as a short one does and the window answers meanwhile.
// The same holds for a search: the page's elements are kept in blocks (see RowBlocks), and those
// below the screen are searched after the paint.
class SCourse : public WSPane {
    Q_OBJECT
public:
    // Items of the course description made at once, and then each turn of the event loop.
    static constexpr int ItemsAtOnce = 2000;
    // Items of the course in a block of the page: what a search costs for each block on the screen.
    static constexpr int ItemsPerBlock = 500;

    explicit SCourse(QWidget* parent = nullptr);

    // Replaces the page's tree with the one described by the course's `info` and `data` and the
    // library entry's `user` document, and shows the page. `dir` is the course folder.
    void Course(const QDir& dir, const QJsonObject& info, const QJsonArray& data, const QJsonObject& user);
    // Every item of the last Course has been made.
    bool Filled() const { return next >= items.size(); }

    // Filters the segments and the contents outside segments: those on the screen at once, the
    // rest once the window has painted (see Searched).
    void Search(const QString& text) override;
    // Every element of the page follows the last search.
    bool Searched() const;
    // The segments and the contents outside segments, in the page's order.
    std::vector<WSearch*> Elements() const;

    // The course's data folder, where its pictures are kept; empty before the first course.
    const QString& DataFolder() const { return dataFolder; }
    // That of the page `widget` stands on; empty outside any page.
    static QString DataFolderOf(const QWidget* widget);

signals:
    // The last item of the course was made.
    void Complete();

private:
    void MakeSome();
    void MakeLater();
    void Make(const QJsonObject& item);
    void Place(WSearch* element);

    QString dataFolder;
    QString searched; // what the page is searched for; items made later follow it
    // The course being made: its description, the next item of it and what the items made so far
    // leave for the next ones (the segment they join, the exam that gates them, their number).
    QDir folder;
    QJsonArray items;
    int next = 0;
    QJsonArray passed;
    bool showHidden = false;
    QPointer<RowBlocks> blocks; // the page's elements; goes with the page the course is made into
    WSegment* segment = nullptr;
    WExam* gate = nullptr;
    int number = 0;
};
