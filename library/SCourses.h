#pragma once

#include "widgets/WPane.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class BButton;
class QLabel;
class QVBoxLayout;
class RowBlocks;
class WCourse;
class QUrl;
class WrapLabel;

// What the list shows of one course: its row of the library.
struct CourseRow {
    QByteArray lid;
    QByteArray cid;
    QString path; // the course folder
    // The course summary as stored, a JSON object with "name" and "desc": read when the entry is
    // made, so that a long list's start reads only what the first screenful shows.
    QByteArray info;
};

// The course list: the top page of the side panel, one WCourse per course. A library of thousands
// of courses would hold the window's start for each of them: the list makes at once as many
// entries as any screen shows and the rest from the event loop, a batch a turn, so that the
// window paints and answers meanwhile; those join the list once the last is made. A search, too,
// shows its matches on the screen at once and the rest after the paint (see RowBlocks).
class SCourses : public WSPane {
    Q_OBJECT
public:
    // Entries made each turn of the event loop once the window has been painted.
    static constexpr int EntriesAtOnce = 32;
    // The height of an entry with a one-line description, the shortest there is.
    static constexpr int ShortestEntry = 60;
    // Entries in a block of the list: what a search costs for each block on the screen.
    static constexpr int EntriesPerBlock = 100;

    explicit SCourses(QWidget* parent = nullptr);

    // Replaces the list with one entry per row, in their order, none searched for.
    void Fill(std::vector<CourseRow> rows);
    // Entries made before the window's first paint: as many as the list can show in its window,
    // so that the window's start waits for no entry it cannot show.
    int FirstScreenful() const;
    // Every row of the last Fill has its entry.
    bool Filled() const { return next >= rows.size(); }
    // Shows the entries whose name or description contains `text`; the empty text shows all.
    // Those on the screen follow at once, the rest once the window has painted (see Searched).
    // Entries made later follow the same search.
    void Search(const QString& text) override;
    // Every entry of the list follows the last search.
    bool Searched() const;
    // The list's entries, in its order.
    std::vector<WCourse*> Entries() const;

    BButton* download; // shows the download list
    BButton* setting;  // shows the settings
    BButton* add;      // shows the page for adding courses

signals:
    // The last entry of the list was made.
    void Complete();

private:
    void FillSome(int count);
    void FillLater();
    bool Matches(const WCourse* entry) const;

    std::vector<CourseRow> rows; // of the last Fill
    size_t next = 0;             // the first row without its entry
    QPointer<RowBlocks> blocks;  // the list's entries; goes with the page
    QVBoxLayout* box = nullptr;  // the list's layout; its last item is the stretch
    QString searched;            // what the list is searched for; empty: everything
};

// One course of the list. A left click opens it; a right click, or a finger held on it, opens its
// menu. Nothing reacts while the entry is disabled (its list is, while a course opens).
class WCourse : public QWidget {
    Q_OBJECT
public:
    // `info` is the course summary of its row: "name" and "desc" (HTML) are shown.
    WCourse(const QByteArray& lid, const QByteArray& cid, const QString& path, const QJsonObject& info,
            QWidget* parent = nullptr);

    void Menu(const QPoint& globalPos);
    // The layout's own hint, without the height for the hint's width: the list gives the width.
    QSize sizeHint() const override;

    QByteArray lid;
    QByteArray cid;
    QString path; // the course folder
    QString name; // lower-cased; searched and named in the confirmations
    QString desc; // lower-cased; searched
    QLabel* nameLabel;
    WrapLabel* descLabel;

    // The desktop as the menu reaches it; tests put their own in. The folder chooser gets the
    // parent, caption and starting folder and answers empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder;
    std::function<bool(const QUrl&)> openFolder;

protected:
    bool event(QEvent* e) override;

private:
    // Cancel first, then `button` running `action`; the question waits without blocking.
    void Confirm(const QString& button, const QString& message, const std::function<void()>& action);
    void ShowLocation();
    void ChangeLocation();
    void DeleteFiles();
    void DeleteCourse();
};
