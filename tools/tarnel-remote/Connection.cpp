/*
 * Serves one client socket as a state machine driven by the socket's signals and one timer.
 * Received bytes gather in `input`; in state Reading one request at a time is cut off, matched
 * with a rule and given an answer. Begin writes the head and Pump streams the body, limited by the
 * socket's queue and the rule. BodyDone then goes back to Reading, falls silent or closes. While
 * an answer is held or going out, further requests stay unparsed in `input`, so answers keep the
 * order of their requests.
 */
#include "tools/tarnel-remote/Connection.h"

#include "tools/tarnel-remote/Simulator.h"

#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

namespace remote {

namespace {

constexpr int kMaxHead = 64 * 1024;
constexpr qint64 kMaxBody = 16 * 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;
// Keep the socket's own buffer short so that throttles and stalls are seen by the client as sent,
// not hidden in a queue that drains later.
constexpr qint64 kHighWater = 256 * 1024;
constexpr int kThrottleTickMs = 20;

QByteArray Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// "host:port" or "[v6]:port"; the port stays 0 when missing.
void SplitHostPort(const QString& text, QString* host, int* port) {
    // The last colon separates a port if no "]" follows it: "[::1]:443" gives "::1" and 443, while
    // in "[::1]" the last colon is inside the brackets, so the port stays 0.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    const bool hasPort = colon > 0 && !text.mid(colon).contains(QLatin1Char(']'));
    *host = hasPort ? text.left(colon) : text;
    *port = hasPort ? text.mid(colon + 1).toInt() : 0;
    if (host->startsWith(QLatin1Char('[')) && host->endsWith(QLatin1Char(']')))
        *host = host->mid(1, host->size() - 2);
}

} // namespace

Connection::Connection(qintptr descriptor, Simulator* simulator_)
    : QObject(simulator_), simulator(simulator_), socket(new QSslSocket(this)) {
    later.setSingleShot(true);
    connect(&later, &QTimer::timeout, this, &Connection::Pump);
    connect(socket, &QSslSocket::readyRead, this, &Connection::Read);
    connect(socket, &QSslSocket::bytesWritten, this, &Connection::Pump);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &Connection::Pump);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    if (!socket->setSocketDescriptor(descriptor))
        deleteLater();
}

// Bytes are collected in every state but parsed in Reading. A short answer can go out completely
// inside TakeRequest, which puts the state back to Reading, and the loop then takes the next
// pipelined request.
void Connection::Read() {
    input += socket->readAll();
    while (state == State::Reading && TakeRequest()) {
    }
}

bool Connection::TakeRequest() {
    const int headEnd = input.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (input.size() > kMaxHead)
            Refuse(431, "request head too large\n");
        return false;
    }
    const QList<QByteArray> lines = input.left(headEnd).split('\n');
    const QList<QByteArray> start = lines.front().trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
        Refuse(400, "not an HTTP/1 request\n");
        return false;
    }
    Request r;
    r.method = QString::fromLatin1(start[0]);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QString name = QString::fromLatin1(lines[i].left(colon).trimmed()).toLower();
        const QString value = QString::fromLatin1(lines[i].mid(colon + 1).trimmed());
        // Repeated headers are joined with a comma. Two Content-Length headers of 5 become "5, 5",
        // which toLongLong rejects below, so the request is refused with 413.
        r.headers[name] = r.headers.contains(name) ? r.headers[name] + QStringLiteral(", ") + value : value;
    }
    if (r.headers.contains(QStringLiteral("transfer-encoding"))) {
        Refuse(411, "send a Content-Length\n");
        return false;
    }
    bool lengthOk = true;
    const qint64 length =
        r.headers.value(QStringLiteral("content-length"), QStringLiteral("0")).toLongLong(&lengthOk);
    if (!lengthOk || length < 0 || length > kMaxBody) {
        Refuse(413, "body too large or of no length\n");
        return false;
    }
    // Nothing has been taken off `input` yet, so when more bytes arrive the head is parsed again
    // from its start.
    if (input.size() < headEnd + 4 + length)
        return false;
    r.body = input.mid(headEnd + 4, static_cast<int>(length));
    input.remove(0, headEnd + 4 + static_cast<int>(length));

    const QString connection = (r.headers.value(QStringLiteral("connection")) + QLatin1Char(',') +
                                r.headers.value(QStringLiteral("proxy-connection")))
                                   .toLower();
    // HTTP/1.1 stays open unless told to close; other versions close unless asked to keep alive.
    // Set before Dispatch, because Begin writes it into the head and BodyDone acts on it.
    keepAlive = start[2] == "HTTP/1.1" ? !connection.contains(QLatin1String("close"))
                                       : connection.contains(QLatin1String("keep-alive"));
    Dispatch(r, start[1]);
    return true;
}

void Connection::Dispatch(Request& r, const QByteArray& target) {
    if (r.method == QLatin1String("CONNECT")) {
        OpenTunnel(r, target);
        return;
    }
    r.scheme = tunnel ? QStringLiteral("https") : QStringLiteral("http");
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const QUrl url(QString::fromLatin1(target), QUrl::StrictMode);
        r.scheme = url.scheme();
        r.host = url.host();
        r.port = url.port(r.scheme == QLatin1String("https") ? 443 : 80);
        r.path = url.path(QUrl::FullyDecoded);
        r.query = url.query(QUrl::FullyEncoded);
    } else {
        if (tunnel) {
            r.host = tunnelHost;
            r.port = tunnelPort;
        } else {
            SplitHostPort(r.headers.value(QStringLiteral("host")), &r.host, &r.port);
            if (r.port == 0)
                r.port = 80;
        }
        const int mark = target.indexOf('?');
        r.path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
        r.query = mark < 0 ? QString() : QString::fromLatin1(target.mid(mark + 1));
    }
    r.role = simulator->parties.RoleOf(r.host, &r.hostNumber);
    // The cast to quint8 keeps the byte in 0 to 255; a signed char of 0xFF would become -1, the
    // value for no kind.
    if (r.method == QLatin1String("POST") && r.role == Role::Service && !r.body.isEmpty())
        r.kind = static_cast<quint8>(r.body.at(0));

    const Rule shaping = simulator->Take(r);
    Answer answer;
    if (shaping.status != 0) {
        answer = Parties::Text(shaping.status, QByteArray::number(shaping.status) + " by script\n");
        if (!shaping.location.isEmpty())
            answer.Header("Location", shaping.location.toUtf8());
    } else if (shaping.whole) {
        Request whole = r;
        QUrlQuery query(whole.query);
        query.removeAllQueryItems(QStringLiteral("bytes"));
        whole.query = query.toString(QUrl::FullyEncoded);
        answer = simulator->parties.Respond(whole, simulator->script);
    } else {
        answer = simulator->parties.Respond(r, simulator->script);
    }
    r.status = answer.status;
    simulator->Record(r);
    // The request is already recorded while its answer waits. State Held keeps Read from parsing
    // further requests, and what Begin needs is copied because `r` is gone by the time of Resume.
    if (shaping.hold) {
        heldAnswer = answer;
        heldHeadOnly = r.method == QLatin1String("HEAD");
        rule = shaping;
        state = State::Held;
        simulator->held.append(this);
        return;
    }
    Begin(answer, shaping, r.method == QLatin1String("HEAD"));
}

// Begin leaves state Held, so a second call does nothing. `rule` is passed to Begin, which assigns
// it to itself, so Rule must keep tolerating self-assignment.
void Connection::Resume() {
    if (state != State::Held)
        return;
    Begin(heldAnswer, rule, heldHeadOnly);
}

void Connection::OpenTunnel(Request& r, const QByteArray& target) {
    r.scheme = QStringLiteral("http");
    SplitHostPort(QString::fromLatin1(target), &r.host, &r.port);
    r.role = simulator->parties.RoleOf(r.host, &r.hostNumber);
    if (tunnel || r.role == Role::Unknown) {
        r.status = tunnel ? 400 : 502;
        simulator->Record(r);
        keepAlive = false;
        Begin(Parties::Text(r.status, tunnel ? "already tunnelling\n" : "unknown host\n"), Rule(), false);
        return;
    }
    r.status = 200;
    simulator->Record(r);
    tunnel = true;
    tunnelHost = r.host;
    tunnelPort = r.port;
    // The confirmation has to go out in plain text, so it is written before encryption starts. The
    // state stays Reading: the next requests arrive decrypted through the same Read.
    socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
    socket->setSslConfiguration(simulator->tls);
    socket->startServerEncryption();
}

// After a refused request the start of the next one is unknown, so the remaining input is dropped
// and the connection closes once the text is sent.
void Connection::Refuse(int status, const QByteArray& text) {
    keepAlive = false;
    input.clear();
    Begin(Parties::Text(status, text), Rule(), false);
}

void Connection::Begin(const Answer& answer, const Rule& shaping, bool headOnly) {
    rule = shaping;
    body = answer.body;
    file.reset();
    total = headOnly ? 0 : answer.BodySize();
    sent = 0;
    if (!answer.file.isEmpty() && total > 0) {
        file = std::make_unique<QFile>(answer.file);
        if (!file->open(QIODevice::ReadOnly) || !file->seek(answer.offset)) {
            Close();
            return;
        }
    }
    // `real` keeps the body's own size before an endless rule raises `total` to a count that
    // sending cannot reach; Pump fills the difference with 'x'.
    real = total;
    if (rule.endless && !headOnly)
        total = std::numeric_limits<qint64>::max();
    if (rule.Misframes())
        keepAlive = false;
    const bool partial = rule.partial && answer.status == 200;
    const int status = partial ? 206 : answer.status;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    for (const auto& h : answer.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (partial) {
        // With offset 100, 400 bytes and a shift of 10 this gives "bytes 110-509/500": the shift
        // moves both ends of the range but not the total.
        const qint64 first = answer.offset + rule.rangeShift;
        head += "Content-Range: bytes " + QByteArray::number(first) + '-' +
                QByteArray::number(first + answer.BodySize() - 1) + '/' +
                QByteArray::number(answer.offset + answer.BodySize()) + "\r\n";
    }
    // A length from the rule wins even if it differs from the body. An endless answer without one
    // has no Content-Length, so for the client it lasts until the connection closes.
    if (rule.length >= 0)
        head += "Content-Length: " + QByteArray::number(rule.length) + "\r\n";
    else if (!rule.endless)
        head += "Content-Length: " + QByteArray::number(answer.BodySize()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head);
    // State and clock come before Pump, which sends in this state and counts the throttle from
    // this moment. The direct call also finishes an empty body, for which BodyDone runs at once.
    state = State::Sending;
    clock.start();
    Pump();
}

void Connection::Pump() {
    while (state == State::Sending) {
        if (socket->bytesToWrite() + socket->encryptedBytesToWrite() >= kHighWater)
            return; // bytesWritten brings us back
        qint64 allowed = total - sent;
        if (rule.dropAfter >= 0)
            allowed = std::min(allowed, rule.dropAfter - sent);
        if (rule.stallAfter >= 0)
            allowed = std::min(allowed, rule.stallAfter - sent);
        if (allowed <= 0) {
            BodyDone();
            return;
        }
        if (rule.throttle > 0) {
            // Bytes earned so far less those sent: a burst of 1000 and a throttle of 50000 bytes a
            // second after 100 ms give 6000, so with 4000 sent 2000 more may go.
            const qint64 credit =
                rule.burst +
                static_cast<qint64>(static_cast<double>(rule.throttle) * clock.elapsed() / 1000.0) - sent;
            if (credit <= 0) {
                // A running timer is left alone; restarting it at every socket signal could put
                // the next try off again and again.
                if (!later.isActive())
                    later.start(kThrottleTickMs);
                return;
            }
            allowed = std::min(allowed, credit);
        }
        const qint64 n = std::min(allowed, kChunk);
        // A piece ends at `real` at the latest, so filler starts in a piece of its own. The file
        // was positioned in Begin and is read in order.
        const QByteArray data =
            sent >= real ? QByteArray(static_cast<int>(n), 'x')
            : file       ? file->read(std::min(n, real - sent))
                         : body.mid(static_cast<int>(sent), static_cast<int>(std::min(n, real - sent)));
        if (data.isEmpty()) {
            // The file shrank under us; the client sees a short body, as from a broken server.
            Close();
            return;
        }
        socket->write(data);
        sent += data.size();
    }
}

void Connection::BodyDone() {
    const bool complete = sent >= total;
    // A stall counts if it comes before the end of the body and before any drop. At equal values
    // the drop wins.
    if (!complete && rule.stallAfter >= 0 && sent >= rule.stallAfter &&
        (rule.dropAfter < 0 || rule.stallAfter < rule.dropAfter)) {
        // Hold the connection open and silent until the client gives up.
        state = State::Stalled;
        return;
    }
    file.reset();
    body.clear();
    if (!complete || !keepAlive || rule.dropAfter >= 0) {
        Close();
        return;
    }
    // BodyDone can run inside Read's loop, by way of Dispatch, Begin and Pump. The zero timer
    // starts a new Read from the event loop instead of nesting one in the other.
    state = State::Reading;
    rule = Rule();
    // The client may have sent its next request while this answer was still going out.
    if (!input.isEmpty())
        QTimer::singleShot(0, this, &Connection::Read);
}

// The state changes first, because disconnecting may write queued bytes and signal Pump, which
// must not add more. Requests still arriving are no longer parsed.
void Connection::Close() {
    state = State::Closing;
    file.reset();
    // Sends what is queued first, so a drop after N bytes really delivers those N bytes.
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

} // namespace remote
