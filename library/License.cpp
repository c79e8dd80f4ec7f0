#include "library/License.h"

#include "library/PendingPasses.h"

#include "base/Bidi.h"
#include "base/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

const int kMaxLicenseBytes = 16 * 1024 * 1024;

// Identifiers are 24 hexadecimal digits: 12 raw bytes in the library.
bool Identifier(const QJsonValue& value, QByteArray* bytes) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{24}$"));
    const QString text = value.toString();
    if (!hex.match(text).hasMatch())
        return false;
    *bytes = QByteArray::fromHex(text.toLatin1());
    return true;
}

QString Compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString Tr(const char* key) {
    return QCoreApplication::translate("License", key);
}

bool Exec(QSqlQuery& q, const QVariantList& values) {
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

// A folder no other course of the library uses yet, so two courses of the same name keep apart.
QString FreeFolder(const QString& root, const QString& base, const QByteArray& cid) {
    const QString plain = root + QLatin1Char('/') + base;
    const QString hex = QString::fromLatin1(cid.toHex());
    const auto used = [&cid](const QString& path) {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM courses WHERE path = ? AND cid != ?"));
        Exec(q, {path, cid});
        return q.next() && q.value(0).toInt() > 0;
    };
    // The first eight digits of the identifier tell most namesakes apart, but not namesakes whose
    // identifiers begin alike (a publisher's identifiers often do): they take the whole one, and
    // a number after it should even that folder be taken by a course named so.
    QString path = plain;
    for (int n = 0; used(path); ++n)
        path = plain + QStringLiteral(" (") +
               (n == 0   ? hex.left(8)
                : n == 1 ? hex
                         : hex + QLatin1Char(' ') + QString::number(n)) +
               QLatin1Char(')');
    return path;
}

} // namespace

bool License::Parse(const QByteArray& json, License* out, QString* error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("License Unreadable.");
        return false;
    }
    const QJsonObject root = doc.object();
    License license;
    const QJsonArray courses = root.value(QStringLiteral("courses")).toArray();
    if (!Identifier(root.value(QStringLiteral("lid")), &license.lid) || courses.isEmpty() ||
        !root.value(QStringLiteral("info")).isObject() || !root.value(QStringLiteral("user")).isObject()) {
        *error = QStringLiteral("License Invalid.");
        return false;
    }
    license.info = root.value(QStringLiteral("info")).toObject();
    license.user = root.value(QStringLiteral("user")).toObject();
    for (const QJsonValue& c : courses) {
        Course course;
        const QJsonObject item = c.toObject();
        if (!Identifier(item.value(QStringLiteral("cid")), &course.cid) ||
            !item.value(QStringLiteral("info")).isObject()) {
            *error = QStringLiteral("License Invalid.");
            return false;
        }
        course.info = item.value(QStringLiteral("info")).toObject();
        license.courses << course;
    }
    *out = license;
    return true;
}

QString License::Import(const QString& path) {
    // A device or a pipe holds no license, and would never end (or, for a pipe, never open):
    // only files, and directories for the system's own reason below.
    const QFileInfo about(path);
    if (about.exists() && !about.isFile() && !about.isDir())
        return Tr("License Unreadable.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Tr("License Open %1.").arg(bidi::Ltr(file.errorString()));
    if (file.size() > kMaxLicenseBytes)
        return Tr("License Invalid.");
    // Bounded even so: a file may grow while it is read, or report no size at all.
    const QByteArray bytes = file.read(kMaxLicenseBytes + 1);
    if (bytes.size() > kMaxLicenseBytes)
        return Tr("License Invalid.");
    if (file.error() != QFileDevice::NoError)
        return Tr("License Open %1.").arg(bidi::Ltr(file.errorString()));
    License license;
    QString key;
    if (!Parse(bytes, &license, &key))
        return Tr(key.toLatin1().constData());
    QString error;
    if (!license.Store(&error))
        return Tr("License Store %1.").arg(bidi::Ltr(error));
    return QString();
}

bool License::Store(QString* error) const {
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q;
    bool ok = q.prepare(QStringLiteral("INSERT OR IGNORE INTO licenses (lid) VALUES (?)")) && Exec(q, {lid});
    ok = ok && q.prepare(QStringLiteral("UPDATE licenses SET info = ?, user = ? WHERE lid = ?")) &&
         Exec(q, {Compact(info), Compact(pending_passes::Merged(lid, user)).toUtf8(), lid});
    const QString root = StorageRoot();
    // New courses go to the top of the list (newest `last` first). One stamp per file, counting
    // down, lists them in the publisher's order however many milliseconds the loop takes.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    for (const Course& course : courses) {
        if (!ok)
            break;
        const QString name = course.info.value(QStringLiteral("name")).toString();
        const QString folder =
            FreeFolder(root, SafeName(name, QString::fromLatin1(course.cid.toHex())), course.cid);
        // A new course starts with an empty description and revision 0, so the first opening
        // fetches it; a known one keeps its folder and everything it has fetched, and only a
        // course never refreshed takes the summary of the file.
        ok =
            q.prepare(QStringLiteral("INSERT OR IGNORE INTO courses (lid, cid, data, info, path, sync, star, "
                                     "last) VALUES (?, ?, ?, ?, ?, 0, 0, ?)")) &&
            Exec(q, {lid, course.cid, QStringLiteral("[]"), Compact(course.info), folder, stamp--});
        ok = ok &&
             q.prepare(QStringLiteral("UPDATE courses SET info = ? WHERE lid = ? AND cid = ? AND "
                                      "(sync IS NULL OR sync = 0)")) &&
             Exec(q, {Compact(course.info), lid, course.cid});
    }
    if (!ok) {
        *error = q.lastError().text();
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

QString License::StorageRoot() {
    const QByteArray redirect = qgetenv("TARNEL_DATA_DIR");
    if (!redirect.isEmpty())
        return Database::DataDir() + QStringLiteral("/Courses");
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/TarnelPlayer");
}

QString License::SafeName(const QString& name, const QString& fallback) {
    static const QRegularExpression refused(QStringLiteral("[\\x{0000}-\\x{001F}/\\\\:*?\"<>|\\x{007F}]"));
    QString safe = name;
    safe.replace(refused, QStringLiteral(" "));
    safe = safe.simplified();
    while (safe.startsWith(QLatin1Char('.')) || safe.startsWith(QLatin1Char(' ')))
        safe.remove(0, 1);
    safe = safe.left(80);
    // The cut may fall between the halves of a character outside the basic plane; half of one
    // becomes a replacement sign on disk.
    if (!safe.isEmpty() && safe.at(safe.size() - 1).isHighSurrogate())
        safe.chop(1);
    safe = safe.trimmed();
    while (safe.endsWith(QLatin1Char('.')))
        safe.chop(1);
    return safe.isEmpty() ? fallback : safe;
}
