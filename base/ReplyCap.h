#pragma once

#include <QtGlobal>

class QNetworkReply;

// What every answer the program keeps in memory is held to. Qt buffers a reply's body for as long
// as bytes come, and its transfer time-out starts again with every byte, so an answer that never
// ends (or one that trickles) would grow the process without bound and never fail. Each caller
// names a ceiling sized for what its answer carries; the reply is ended as soon as the answer
// shows it will not fit, and ends as a failed one (QNetworkReply::OperationCanceledError).
namespace replycap {

struct Ceiling {
    qint64 bytes;   // the most body bytes the answer may have
    int deadlineMs; // from the request until the whole answer is in; 0: none (bytes still bound it)
};

// Holds `reply` to `ceiling`: ended at once when the length it announces is above the ceiling,
// as soon as more bytes than that have arrived, or when its deadline passes first. Qt is also
// asked to buffer no more than the ceiling ahead of the reader. The checks live in the reply's own
// connections and timer, on the reply's thread, and go with it. Call it before control returns to
// the event loop after the request was made.
void Hold(QNetworkReply* reply, const Ceiling& ceiling);

// Whether Hold ended `reply` (too long, or too late) rather than the network or the server.
bool Ended(const QNetworkReply* reply);

} // namespace replycap
