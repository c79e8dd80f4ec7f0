#pragma once

#include "support/Dialogs.h"
#include "support/FakeHost.h"

#include <QJsonArray>
#include <QJsonObject>

class SCourse;
class WContent;
class WSegment;

// One course description from tests/library/data: its "info", "data" and "user" parts.
struct CourseDoc {
    QJsonObject info;
    QJsonArray data;
    QJsonObject user;
};

CourseDoc LoadCourse(const QString& name);

// The course page alone in the stand-in for the window, as wide as the side panel.
class TreeHost : public FakeHost {
public:
    TreeHost();

    SCourse* page;

    void Build(const CourseDoc& doc, const QString& dir = QString());
    // The content numbered `number`, or null.
    WContent* Content(int number) const;
    // The same with its row made, as unfolding its segment makes it.
    WContent* Row(int number) const;
    WSegment* Segment(const QString& name) const;
};

// "1 welcome | [First] 2 intro, 3 talk | [Second] 7 files": the page's layout in order, contents by
// number and lower-cased name, segments by name in brackets.
QString Outline(const SCourse& page);
