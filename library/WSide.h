#pragma once

#include <QFrame>

class QDir;
class QJsonArray;
class QJsonObject;
class QVBoxLayout;
class SCourse;
class SCourses;
class SImport;

// The side panel: one page at a time out of the course list, the open course, the page for
// adding courses, the download list and the settings.
class WSide : public QFrame {
    Q_OBJECT
public:
    explicit WSide(QWidget* parent = nullptr);

    // Rebuilds the course list from the library and shows it; with no course to list (or a
    // database error) shows the page for adding courses instead.
    void Home();
    // The download list or the settings take the panel; the player view falls back to its logo.
    void Download();
    void Setting();
    // The page for adding courses, with its way back to the list.
    void Add();
    // The course page takes the panel with the course in `dir` built from its description.
    void ShowCourse(const QDir& dir, const QJsonObject& info, const QJsonArray& data,
                    const QJsonObject& user);

    // Adds the library entry of the license file at `path`. A bad file is explained in a dialog
    // and changes nothing. On success the list is rebuilt, unless a course is open or opening:
    // then a note says where the new courses will appear. Returns whether the import worked.
    bool Import(const QString& path);
    // What a license imported elsewhere leads to, as after `Import`: the list rebuilt, or the note.
    void Imported();

    // Install the real download list and settings pages in place of the empty ones the panel
    // starts with; the panel owns them. A page that is a WPane gets its back button wired to Home.
    void SetDownloads(QWidget* page);
    void SetSettings(QWidget* page);

    QVBoxLayout* layout;
    SCourses* courses;
    SCourse* course;
    SImport* adder;
    QWidget* downloads;
    QWidget* settings;

private:
    QWidget* Empty(const QString& title);
    void Replace(QWidget*& slot, QWidget* page);
    void Idle();
};
