#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

class ServiceClient;

// What the learner watched of the medium that plays: the spans of uninterrupted playback, the
// report made of them when playback stops, and the report so far, kept in `metas` beside the
// resume position so that a kill loses none of it. GUI thread only; the playback session owns it.
class WatchHistory {
public:
    // One span's start and end, in the report's units of five seconds.
    using Span = QPair<qint16, qint16>;
    // A span counts only when it is longer than this many seconds.
    static constexpr int ShortestSpan = 5;
    // The `metas` key under which the medium's report so far waits, whole and framed, until the stop
    // queues it; a kill leaves it for the next start to queue. (0 is the resume position.)
    static constexpr int OpenReportKey = 2;

    explicit WatchHistory(ServiceClient* service) : service(service) {}

    // A position of the run. The first one after a seek closes the span so far and starts one here.
    void Played(int seconds, bool afterSeek);
    // Keeps the report so far of `mid` (the spans and the open one up to now), to be queued by the
    // next start if this run is killed. Runs inside the caller's transaction when there is one.
    void Keep(const QByteArray& mid) const;
    // Playback of `mid` stops: the open span closes when `played`, and the spans become one report,
    // queued and (unless `queueOnly`) sent, in the same transaction that drops the kept one, so the
    // spans are queued exactly once whether the stop or a kill comes first.
    void Finish(const QByteArray& mid, bool played, bool queueOnly);
    // Queues the reports that a kill left kept (start-up).
    static void Recover();

    const QVector<Span>& Spans() const { return spans; }
    int Position() const { return position; }

    // The report's payload: the first 12 bytes of `mid`, then each span's ends, big-endian.
    static QByteArray Payload(const QByteArray& mid, const QVector<Span>& list);
    // Seconds in the report's units: round(seconds x 0.2), half away from zero.
    static qint16 Units(int seconds);

private:
    // The spans with the open one closed at the last position.
    QVector<Span> WithOpen() const;

    ServiceClient* service;
    QVector<Span> spans;
    int spanStart = 0;
    int position = 0;
};
