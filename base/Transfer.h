#pragma once

#include <QtGlobal>

class QNetworkReply;

// What both downloaders hold every delivery answer to besides its length.
namespace transfer {

// A transfer that moves fewer bytes than this in a window is as good as stalled: a server that
// trickles a byte a second would otherwise hold a downloader on one request for ever, since Qt's
// transfer time-out starts again with every byte.
constexpr qint64 MinimumBytes = 1024;
constexpr int WindowMs = 30000;

constexpr int PartialContent = 206; // the status of an answer that holds a range of the file

// The text of a refusal (an error status) is of no use to a downloader, and left unread it would
// pile up in the reply for as long as the server sends it: what arrives is read away, and an answer
// whose text goes on beyond this is aborted.
constexpr qint64 MaxRefusalBytes = 65536;

// Aborts `reply` once a window of `windowMs` passes in which it received fewer than MinimumBytes.
// The check is a timer of the reply's own, on the reply's thread, and goes with the reply.
void HoldToMinimumRate(QNetworkReply* reply, int windowMs);

// Reads away what has arrived of a refusal; `dropped` counts it for the reply. True once more than
// MaxRefusalBytes came: the caller aborts the reply.
bool Drop(QNetworkReply* reply, qint64* dropped);

// Whether the answer's body begins at byte `from` of the file: any answer but a 206 does (its
// length tells the rest), and a 206 only when its Content-Range starts there.
bool StartsAt(const QNetworkReply* reply, qint64 from);

} // namespace transfer
