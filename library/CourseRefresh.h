#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// The service's answer to a course refresh, read apart from the window that asked, so that what
// the answer may change in the library is one place: the course's description (only a complete
// one, with its parts and its revision) and the library entry's user document and description.
struct CourseRefresh {
    // "crs" held a description with "info", "data" and "sec" a revision: the course is replaced.
    bool course = false;
    QJsonObject info;
    QJsonArray data;
    qint64 sync = 0;
    // "lcn": the entry's user document (only when "data" is an object: the service's silence takes
    // no progress back) and, when sent, its description.
    bool hasUser = false;
    QJsonObject user;
    bool entryInfo = false;
    QJsonValue entry;

    // Reads the answer's body; anything that is not a JSON object counts as an empty answer.
    static CourseRefresh Parse(const QByteArray& body);
    // Writes what the answer carries to the rows of course `cid` of entry `lid` on the default
    // connection, in one transaction; failed statements leave the rows as they were. The user
    // document stored keeps the passes the service has not acknowledged yet. Returns the entry's
    // user document from now on: the stored one, or `kept` when the answer carried none.
    QJsonObject Store(const QByteArray& lid, const QByteArray& cid, const QJsonObject& kept) const;
};
