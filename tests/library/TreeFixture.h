#pragma once

#include "library/ContentHost.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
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

// Stands in for the main window: records what the tree asks of it.
class Host : public QWidget, public ContentHost {
public:
    Host();

    void Start(WContent* content) override { started.append(content); }
    void Remove(WMedia* media) override { removed.append(media); }
    QByteArray Lid() const override { return lid; }
    QByteArray Cid() const override { return cid; }
    QSqlQuery& DownloadQuery() override;
    void Queued(const QueuedFile& file) override { queued.append(file); }

    SCourse* page;
    QByteArray lid = QByteArray::fromHex("11aa22bb33cc44dd55ee66ff");
    QByteArray cid = QByteArray::fromHex("0102030405060708090a0b0c");
    QList<WContent*> started;
    QList<WMedia*> removed;
    QList<QueuedFile> queued;
    std::unique_ptr<QSqlQuery> query; // made on first use, on the default connection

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

// Runs `open`, which is expected to run a popup menu; while the menu is up, records its entries'
// texts, lets `act` work on it, then closes it. Returns the texts, or {"<no menu>"}.
QStringList WithPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& act = {});
