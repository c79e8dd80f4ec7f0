/*
 * Builds a throwaway library in a temporary folder, enters one course and one download row, and
 * lets an SDownloads queue fetch that row while the caller plays something. Start runs in a fixed
 * order: data folder, database, rows, queue. The end is learned from the downloader's reports,
 * which stamp doneMs. Pulse stands apart and measures the thread it is made on by the gaps between
 * its timer ticks.
 */
#include "Background.h"

#include "base/Database.h"
#include "base/Edition.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

Background::Background(const QString& ids, int size, const QString& folder)
    : ids(ids), size(size), folder(folder) {}

Background::~Background() {
    // The queue goes while the database is still open; the temporary folder follows after this
    // body, with the other members.
    queue.reset();
    Database::Close();
}

bool Background::Start(QString* error) {
    qputenv("TARNEL_DATA_DIR", data.path().toUtf8());
    if (!data.isValid() || !Database::Open()) {
        *error = QStringLiteral("no database");
        return false;
    }
    Database::Schema();
    if (!Queue(error))
        return false;
    queue = std::make_unique<SDownloads>();
    // The downloader's thread sets its network client up once, as it does when the window opens.
    queue->Downloader()->Configure(Edition::Current());
    // A report with a code other than 0 does not count as the end, and the test of doneMs keeps
    // the time of the first one that does.
    QObject::connect(queue->Downloader(), &SDownloader::Reported, queue.get(),
                     [this](int, double progress, int code) {
                         // The queue heard the report first and has taken the finished row off.
                         if (doneMs < 0 && progress >= 1 && code == 0 && queue->Entries().isEmpty())
                             doneMs = clock.elapsed();
                     });
    clock.start();
    queue->Set(0, 24);
    return true;
}

bool Background::Queue(QString* error) {
    const QStringList parts = ids.split(QLatin1Char('/'));
    QSqlQuery course;
    course.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, '{}', ?)"));
    course.addBindValue(QByteArray::fromHex(parts.value(0).toLatin1()));
    course.addBindValue(QByteArray::fromHex(parts.value(1).toLatin1()));
    course.addBindValue(QDir(folder).absolutePath());
    QSqlQuery row;
    row.prepare(QStringLiteral(
        "INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, ?, 'background')"));
    row.addBindValue(QByteArray::fromHex(parts.value(0).toLatin1()));
    row.addBindValue(QByteArray::fromHex(parts.value(1).toLatin1()));
    row.addBindValue(QByteArray::fromHex(parts.value(2).toLatin1()));
    row.addBindValue(size);
    // The count is tested first, so malformed ids neither make a folder nor insert a row; value()
    // above yields an empty string for a part that is not there.
    if (parts.size() != 3 || !QDir().mkpath(folder) || !course.exec() || !row.exec()) {
        *error = QStringLiteral("cannot queue %1").arg(ids);
        return false;
    }
    return true;
}

Pulse::Pulse() {
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [this] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start(PeriodMs);
}

double Pulse::LongestStallMs() const {
    // A gap of 42 ms between ticks counts as a stall of 37 ms; a tick that comes early would give
    // a negative figure, hence the floor of 0.
    return std::max(0.0, longest / 1e6 - PeriodMs);
}
