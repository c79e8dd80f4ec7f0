#pragma once

#include "tools/tarnel-remote/Parties.h"
#include "tools/tarnel-remote/Script.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

class QSslSocket;

namespace remote {

class Simulator;

// One client connection: HTTP/1.1 requests one after another (keep-alive), either straight from a
// proxy client or inside a CONNECT tunnel after the TLS handshake. Answers are streamed from their
// file or buffer as the socket drains, which is where a rule's throttle, drop and stall act.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(qintptr descriptor, Simulator* simulator);

    // Sends the answer a "hold" rule kept back.
    void Resume();

private:
    enum class State { Reading, Held, Sending, Stalled, Closing };

    void Read();
    // Takes one complete request off the input; false while it is incomplete or after a refusal.
    bool TakeRequest();
    void Dispatch(Request& r, const QByteArray& target);
    void OpenTunnel(Request& r, const QByteArray& target);
    void Refuse(int status, const QByteArray& text);
    void Begin(const Answer& answer, const Rule& rule, bool headOnly);
    void Pump();
    void BodyDone();
    void Close();

    Simulator* simulator;
    QSslSocket* socket;
    QByteArray input;
    State state = State::Reading;
    bool tunnel = false;
    QString tunnelHost;
    int tunnelPort = 0;
    bool keepAlive = true;

    // The answer a "hold" rule keeps back.
    Answer heldAnswer;
    bool heldHeadOnly = false;

    // The answer body in flight.
    Rule rule;
    QByteArray body;
    std::unique_ptr<QFile> file;
    qint64 total = 0; // what goes out: the body, or without end for an endless rule
    qint64 real = 0;  // the body's own bytes; filler follows them
    qint64 sent = 0;
    QElapsedTimer clock;
    QTimer later;
};

} // namespace remote
