#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace remote {

// How the answers to some requests misbehave. A rule matches by host and path prefix; the first
// matching rule that is not used up shapes the answer.
struct Rule {
    // A host name, or a role: "service", "web", "support", "dl" (every delivery host) or "dl" and a
    // host number ("dl7"). "*" matches every host.
    QString host;
    QString path;           // prefix of the request's path; empty matches every path
    int kind = -1;          // only the service's requests of this kind (their first body byte); -1 all
    int status = 0;         // answer with this status and a short text instead of the normal answer
    QString location;       // Location header sent with `status`
    qint64 throttle = 0;    // body bytes per second; 0 sends as fast as the connection takes them
    qint64 burst = 0;       // body bytes a throttled answer sends at once before the rate holds it
    qint64 dropAfter = -1;  // close the connection once this many body bytes went out
    qint64 stallAfter = -1; // send this many body bytes, then nothing while the connection stays open
    bool whole = false;     // a delivery host's answer ignores "bytes" and sends the file from 0
    int count = -1;         // how many requests the rule shapes; -1 has no end
    bool hold = false;      // the answer waits until the simulator is told to let held answers go
    // A hostile or broken server: the Content-Length it announces (-1: the body's own), a body that
    // never ends (filler after the real bytes, until the client lets go), and a 206 whose
    // Content-Range starts `rangeShift` bytes away from where the request asked.
    qint64 length = -1;
    bool endless = false;
    bool partial = false;
    qint64 rangeShift = 0;

    bool Shapes() const {
        return status || whole || hold || throttle > 0 || dropAfter >= 0 || stallAfter >= 0 || length >= 0 ||
               endless || partial;
    }
    // The answer's framing no longer matches its body, so the connection cannot carry another.
    bool Misframes() const { return length >= 0 || endless; }
};

// The per-run settings of the simulator, normally read from a JSON file:
//   {"update": "32-35", "x_wait": 120,
//    "rules": [{"host": "dl2", "status": 500, "count": 1}, {"host": "dl", "throttle": 65536},
//              {"host": "service", "kind": 50, "hold": true}]}
struct Script {
    QVector<Rule> rules;
    QByteArray update = "32-32"; // body of the update check: required and latest build
    qint64 xWait = 0;            // "x-wait" header of the exam start check, in seconds

    // An empty `error` means success.
    static Script FromJson(const QByteArray& json, QString* error);
    static Script FromFile(const QString& path, QString* error);
};

} // namespace remote
