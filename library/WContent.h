#pragma once

#include "base/Chapter.h"

#include "library/WSegment.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QVector>

class QJsonObject;
class QLabel;
class QKeyEvent;
class QMouseEvent;
class SCourse;
class WExam;

// One content of a course: a numbered row with its name, duration and type picture, and a
// description that shows only while the content is the current one. Inside a segment the row's
// widgets wait until the segment first unfolds (see WSegment::Build): a large course opens with
// most segments folded, and the rows are most of what a tree costs to make.
class WContent : public WSearch {
    Q_OBJECT
public:
    enum TYPE { MEDIA = 0, TEXT = 1, EXAM = 2 };

    // `segment` and `preqExam` may be null: a content outside any segment, or not gated.
    WContent(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam, TYPE type,
             QWidget* parent);

    // Visible when `text` is empty or occurs in the lower-cased name or description (markup
    // included).
    bool Search(const QString& text) override;
    // Highlights the current content (or clears it) and holds its segment open meanwhile.
    void Mark(bool on);
    // Makes the row's widgets once; until then `nameLabel`, `timeLabel` and `typeLabel` are null.
    void Build();
    bool Built() const { return built; }
    // The description label, made on first use: null when the description has no visible text.
    QLabel* Description();

    int number;
    TYPE type;
    int duration = 0; // seconds
    QByteArray id;    // "_id" as raw bytes
    WExam* preqExam;
    WSegment* segment;
    QLabel* nameLabel = nullptr;
    QLabel* timeLabel = nullptr;
    QLabel* typeLabel = nullptr;
    QLabel* descLabel = nullptr; // see Description()

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // What the row shows, kept from the course's item until Build.
    QString pendingName;
    QString pendingIcon;
    // The description shows only on the current content, and a rich-text label costs more than
    // the rest of a row; so its text waits here until the content is first marked.
    QString pendingDesc;
    bool built = false;
    bool descMade = false;
};

// A video or audio content: what the player and the downloaders need to fetch and play it.
class WMedia : public WContent {
    Q_OBJECT
public:
    WMedia(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam, SCourse* course,
           const QDir& dir, QWidget* parent);

    // The file variant in use: 1 (low-complexity) when the setting asks for it and the content has
    // one, else 0 (normal).
    int Variant() const;
    // Absolute path of the variant's file in the course folder.
    QString File(int variant) const;
    // The context menu: queue the file for download while it is short, delete it while it exists.
    void Menu(const QPoint& globalPos);
    // Queues the variant's file for download, as the menu does; a file already queued stays as it is.
    void Enqueue(int variant);

    bool audio = false;
    int size[2] = {0, 0}; // bytes of the normal and the low-complexity file; 0: no such file
    int cdn[2] = {0, 0};  // server masks of the two files, as given
    QString title;        // the name as written
    QString img;          // picture shown while an audio plays; empty: the course picture
    SCourse* course;
    QDir dir;          // the course folder
    Chapters chapters; // title and start second of each mark, in order

protected:
    bool event(QEvent* e) override;

private:
    void ConfirmDelete();
};

class WText : public WContent {
    Q_OBJECT
public:
    WText(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam, const QDir& dir,
          QWidget* parent);

    QString text; // HTML with its "/img" paths pointing into the course's picture folder
};

class WExam : public WContent {
    Q_OBJECT
public:
    // `passedExams` is the user document's list of passed exam identifiers.
    WExam(int number, const QJsonObject& item, WSegment* segment, WExam* preqExam,
          const QJsonArray& passedExams, QWidget* parent);

    // The largest time limit or wait taken from a description, in minutes (about 1900 years): a
    // larger number stands for "for ever" and would overflow seconds on the way.
    static constexpr qint64 MaxMinutes = 1000000000;

    bool passed = false;
    bool running = false; // between the start and the end of an attempt; the exam screen sets it
    bool preq = false;    // gates every later content
    bool online = false;
    int mark = 0;     // pass mark, in percent
    qint64 time = 0;  // minutes
    qint64 wait = 0;  // minutes before a retake
    QJsonArray items; // the questions
    int count = 0;
    // The exam's or one of its questions' "_id" is not 24 hexadecimal digits: its result could not
    // be reported as the service reads it, so the exam is offered as unavailable and never starts.
    bool damaged = false;

    // Whether `id` is an identifier the service's records can carry: 24 hexadecimal digits.
    static bool ValidId(const QJsonValue& id);
};
