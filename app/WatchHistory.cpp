/*
 * Playback positions stretch an open span in memory, and a seek or a played stop closes it by the
 * same rule that the kept copy uses. The spans are packed into one byte report, which is handed to
 * the service client at a stop or copied by SQL from `metas` into `uploads` at start-up. Both ways
 * delete the `metas` rows inside the same Atomically() call.
 */
#include "app/WatchHistory.h"

#include "app/ServiceClient.h"
#include "base/Atomically.h"
#include "base/Build.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace {

constexpr int IdBytes = 12;

void DropKept() {
    QSqlQuery drop;
    drop.prepare(QStringLiteral("DELETE FROM metas WHERE key=?"));
    drop.addBindValue(WatchHistory::OpenReportKey);
    drop.exec();
}

} // namespace

// For example, 12 s gives 2.4 and so 2, while 13 s gives 2.6 and so 3.
qint16 WatchHistory::Units(int seconds) {
    return static_cast<qint16>(std::lround(seconds * 0.2));
}

QByteArray WatchHistory::Payload(const QByteArray& mid, const QVector<Span>& list) {
    QByteArray report = mid.left(IdBytes);
    for (const Span& span : list)
        report += ServiceClient::Number<qint16>(span.first) + ServiceClient::Number<qint16>(span.second);
    return report;
}

void WatchHistory::Played(int seconds, bool afterSeek) {
    if (afterSeek) {
        spans = WithOpen();
        spanStart = seconds;
    }
    position = seconds;
}

QVector<WatchHistory::Span> WatchHistory::WithOpen() const {
    QVector<Span> all = spans;
    // From 10 s to 15 s nothing is added, as 5 is not above the limit; from 10 s to 16 s the units
    // 2 and 3 are.
    if (position - spanStart > ShortestSpan)
        all.append(qMakePair(Units(spanStart), Units(position)));
    return all;
}

void WatchHistory::Keep(const QByteArray& mid) const {
    const QVector<Span> sofar = WithOpen();
    if (sofar.isEmpty())
        return;
    QSqlQuery open;
    open.prepare(QStringLiteral("REPLACE INTO metas (id, key, buf) VALUES (?, ?, ?)"));
    open.addBindValue(mid);
    open.addBindValue(OpenReportKey);
    open.addBindValue(service->Framed(build::kind::WatchedSpans, Payload(mid, sofar)));
    open.exec();
}

void WatchHistory::Finish(const QByteArray& mid, bool played, bool queueOnly) {
    if (played)
        spans = WithOpen();
    Atomically([&] {
        if (!spans.isEmpty())
            service->Report(build::kind::WatchedSpans, Payload(mid, spans), queueOnly);
        // Runs for an empty list too, so no old row stays behind.
        DropKept();
    });
    spans.clear();
    spanStart = 0;
    position = 0;
}

void WatchHistory::Recover() {
    Atomically([] {
        QSqlQuery move;
        move.prepare(QStringLiteral("INSERT INTO uploads (body) SELECT buf FROM metas WHERE key=? AND "
                                    "buf IS NOT NULL ORDER BY rowid"));
        move.addBindValue(OpenReportKey);
        move.exec();
        DropKept();
    });
}
