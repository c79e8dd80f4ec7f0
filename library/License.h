#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A library entry as the publisher hands it out: a JSON file with the entry's identifier, its
// description and user documents and its courses. Importing adds the entry and its courses to
// the library, or updates them when they are already there, without losing what the library has
// gathered since (stored descriptions, positions, queued downloads).
class License {
public:
    struct Course {
        QByteArray cid;
        QJsonObject info;
    };

    QByteArray lid;
    QJsonObject info;
    QJsonObject user;
    QList<Course> courses;

    // Parses a license document; on failure returns false and sets `error` to a translation key
    // of the `License` context ("License Unreadable.", "License Invalid.").
    static bool Parse(const QByteArray& json, License* out, QString* error);
    // Reads, checks and stores the file in one transaction on the default connection. Returns an
    // empty string on success, else the translated message for the user; nothing is changed then.
    static QString Import(const QString& path);

    // Where new course folders go: "Courses" in the redirected data folder when TARNEL_DATA_DIR is
    // set (tests, demos), else our folder in the user's documents.
    static QString StorageRoot();
    // A folder name made from a course name: no path separators, no characters the common file
    // systems refuse, no leading dots, at most 80 characters; `fallback` when nothing is left.
    static QString SafeName(const QString& name, const QString& fallback);

private:
    bool Store(QString* error) const;
};
