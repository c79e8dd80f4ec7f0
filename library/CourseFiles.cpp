#include "library/CourseFiles.h"

#include "library/Pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace course_files {

namespace {

const QString DataFolder = QStringLiteral("data");
constexpr int IdBytes = 12;

void AddPicture(QSet<QString>& names, const QString& name) {
    if (Pictures::Safe(name))
        names.insert(DataFolder + QLatin1Char('/') + name);
}

// Texts refer to their pictures by paths that begin with "/img/".
void AddTextPictures(QSet<QString>& names, const QString& text) {
    static const QRegularExpression reference(QStringLiteral("/img/([^\"'<>\\s?#)]+)"));
    for (auto it = reference.globalMatch(text); it.hasNext();)
        AddPicture(names, QUrl::fromPercentEncoding(it.next().captured(1).toUtf8()));
}

void AddMedia(QSet<QString>& names, const QJsonObject& item) {
    const QByteArray id = QByteArray::fromHex(item.value(QLatin1String("_id")).toString().toLatin1());
    if (id.size() != IdBytes)
        return;
    const QString base = QString::fromLatin1(id.toHex());
    names.insert(base + QStringLiteral(".vesk"));
    names.insert(base + QStringLiteral("L.vesk"));
}

void AddItems(QSet<QString>& names, const QJsonArray& items) {
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        if (type == QLatin1String("vid") || type == QLatin1String("aud"))
            AddMedia(names, item);
        if (type == QLatin1String("txt") || type == QLatin1String("dls"))
            AddTextPictures(names, item.value(QLatin1String("text")).toString());
        AddPicture(names, item.value(QLatin1String("img")).toString());
        for (const QJsonValue& name : item.value(QLatin1String("imgs")).toArray())
            AddPicture(names, name.toString());
        AddItems(names, item.value(QLatin1String("items")).toArray());
    }
}

// Pictures are written aside under the name plus a random suffix of six characters and renamed
// when complete; a write cut short leaves that file behind.
QStringList Leftovers(const QDir& dir, const QString& name) {
    const QRegularExpression partial(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    QStringList found;
    for (const QString& entry :
         dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::System | QDir::Hidden))
        if (partial.match(entry).hasMatch())
            found << entry;
    return found;
}

// A link is removed as a link; what it points to is not the course's.
bool Present(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() || (info.exists() && !info.isDir());
}

int RemoveOne(const QDir& dir, const QString& name) {
    int failed = 0;
    QStringList targets{name};
    targets << Leftovers(dir, name);
    for (const QString& target : targets) {
        const QString path = dir.filePath(target);
        if (Present(path) && !QFile::remove(path))
            ++failed;
    }
    return failed;
}

} // namespace

QStringList Names(const QJsonObject& info, const QJsonArray& data) {
    QSet<QString> names;
    AddPicture(names, info.value(QLatin1String("img")).toString());
    AddItems(names, data);
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

int Delete(const QString& folder, const QStringList& names) {
    const QDir course(folder);
    int failed = 0;
    for (const QString& name : names) {
        const QFileInfo relative(name);
        // A "data" that links elsewhere holds somebody else's files under the course's names.
        if (relative.path() != QLatin1String(".") && QFileInfo(course.filePath(relative.path())).isSymLink())
            continue;
        failed += RemoveOne(QDir(course.filePath(relative.path())), relative.fileName());
    }
    // rmdir removes only empty folders: whatever else is kept there keeps them.
    course.rmdir(DataFolder);
    QDir().rmdir(course.absolutePath());
    return failed;
}

} // namespace course_files
