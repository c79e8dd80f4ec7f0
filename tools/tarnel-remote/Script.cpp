/*
 * Reads the simulator's script from JSON and is strict about it: an unknown key or a malformed
 * number ends the reading with a message instead of being skipped. FromFile passes the file's
 * bytes to FromJson, which hands each rule to ParseRule. After a failure the returned script can
 * be partly filled, so callers must look at `error`, which is empty on success.
 */
#include "tools/tarnel-remote/Script.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace remote {

namespace {

// Reads a whole number, refusing fractions and strings so that a typo in a script is reported
// instead of turning into 0.
bool Integer(const QJsonObject& o, const QString& key, qint64 min, qint64* out, QString* error) {
    // A missing key leaves `*out` untouched, so the caller's starting value acts as the default.
    if (!o.contains(key))
        return true;
    const QJsonValue v = o.value(key);
    // The fallback -1.5 has a fraction, so it fails the comparison below just as 2.5 does, whose
    // cast gives 2. A value of 3.0 passes.
    const double d = v.toDouble(-1.5);
    if (!v.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < static_cast<double>(min)) {
        *error = QStringLiteral("\"%1\" must be a whole number of at least %2").arg(key).arg(min);
        return false;
    }
    *out = static_cast<qint64>(d);
    return true;
}

bool ParseRule(const QJsonObject& o, Rule* r, QString* error) {
    static const QSet<QString> known = {
        "host",  "path",  "status", "location", "throttle", "drop_after", "stall_after", "count",
        "whole", "burst", "kind",   "hold",     "length",   "endless",    "partial",     "range_shift"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown rule key \"%1\"").arg(it.key());
            return false;
        }
    }
    r->host = o.value(QStringLiteral("host")).toString();
    // A "host" that is not a string reads as empty and is refused here too.
    if (r->host.isEmpty()) {
        *error = QStringLiteral("a rule needs a \"host\"");
        return false;
    }
    r->path = o.value(QStringLiteral("path")).toString();
    r->location = o.value(QStringLiteral("location")).toString();
    r->whole = o.value(QStringLiteral("whole")).toBool();
    r->hold = o.value(QStringLiteral("hold")).toBool();
    r->endless = o.value(QStringLiteral("endless")).toBool();
    r->partial = o.value(QStringLiteral("partial")).toBool();
    qint64 status = 0, count = -1, kind = -1;
    // The chain stops at the first bad key, so `error` names that one. The lower bound of
    // "range_shift" is -2^53, down to which a double holds every whole number exactly.
    if (!Integer(o, QStringLiteral("status"), 0, &status, error) ||
        !Integer(o, QStringLiteral("throttle"), 0, &r->throttle, error) ||
        !Integer(o, QStringLiteral("burst"), 0, &r->burst, error) ||
        !Integer(o, QStringLiteral("drop_after"), 0, &r->dropAfter, error) ||
        !Integer(o, QStringLiteral("stall_after"), 0, &r->stallAfter, error) ||
        !Integer(o, QStringLiteral("count"), 1, &count, error) ||
        !Integer(o, QStringLiteral("kind"), 0, &kind, error) ||
        !Integer(o, QStringLiteral("length"), 0, &r->length, error) ||
        !Integer(o, QStringLiteral("range_shift"), -(qint64(1) << 53), &r->rangeShift, error))
        return false;
    // 0 stands for no status, with which Connection lets the normal answer through, so it passes
    // this check.
    if (status != 0 && (status < 100 || status > 999)) {
        *error = QStringLiteral("\"status\" must lie between 100 and 999");
        return false;
    }
    r->status = static_cast<int>(status);
    r->count = static_cast<int>(count);
    r->kind = static_cast<int>(kind);
    return true;
}

} // namespace

Script Script::FromJson(const QByteArray& json, QString* error) {
    // Cleared first, because an empty `error` is what tells success, here and in FromFile.
    error->clear();
    Script s;
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // Valid JSON such as [] has no parse error yet is still refused, so the message is chosen by
    // case.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        *error =
            pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not a JSON object");
        return s;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != QLatin1String("rules") && it.key() != QLatin1String("update") &&
            it.key() != QLatin1String("x_wait")) {
            *error = QStringLiteral("unknown key \"%1\"").arg(it.key());
            return s;
        }
    }
    if (root.contains(QStringLiteral("update"))) {
        // toString() would turn a number into an empty text, so the type is checked first.
        if (!root.value(QStringLiteral("update")).isString()) {
            *error = QStringLiteral("\"update\" must be a text such as \"32-32\"");
            return s;
        }
        s.update = root.value(QStringLiteral("update")).toString().toUtf8();
    }
    qint64 wait = 0;
    // Any whole number, so that clients can be tried with broken waits as well.
    if (!Integer(root, QStringLiteral("x_wait"), -(qint64(1) << 53), &wait, error))
        return s;
    s.xWait = wait;
    const QJsonArray rules = root.value(QStringLiteral("rules")).toArray();
    for (int i = 0; i < rules.size(); ++i) {
        Rule r;
        // If the element is no object, ParseRule is not called and `error` is still empty, which
        // selects the general text. Numbers count from 1: a third rule without a host gives "rule
        // 3: a rule needs a "host"".
        if (!rules.at(i).isObject() || !ParseRule(rules.at(i).toObject(), &r, error)) {
            if (error->isEmpty())
                *error = QStringLiteral("a rule must be an object");
            *error = QStringLiteral("rule %1: %2").arg(i + 1).arg(*error);
            return s;
        }
        s.rules.append(r);
    }
    return s;
}

Script Script::FromFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return Script();
    }
    Script s = FromJson(f.readAll(), error);
    // Puts the path before a message that may already carry the rule's number.
    if (!error->isEmpty())
        *error = QStringLiteral("%1: %2").arg(path, *error);
    return s;
}

} // namespace remote
