#include "base/Configs.h"
#include "base/Restart.h"

#include "base/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QVariant>
#include <mutex>

#include <limits>
#include <optional>

const QStringList langs = {QStringLiteral("Arabic"), QStringLiteral("English"), QStringLiteral("Farsi"),
                           QStringLiteral("Kurdi")};

// The record's query member binds to the default connection when it is constructed, so the record
// has to be created after Database::Open has registered that connection.
Configs* CONFS = nullptr;

namespace {

// Gives no value for text that is not a whole int, overflow included, so a caller can tell that
// from a stored 0.
std::optional<int> ParseInt(const QByteArray& bytes) {
    bool ok = false;
    const int v = QString::fromUtf8(bytes).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// One setting: its stored name, the field that holds it (an integer, a flag, or neither for the
// strings) and the range an integer is brought into.
struct Field {
    const char* name;
    std::atomic<int> Configs::*integer = nullptr;
    std::atomic<bool> Configs::*flag = nullptr;
    int lo = std::numeric_limits<int>::min();
    int hi = std::numeric_limits<int>::max();
    // What a value outside the range, or no number at all, becomes where the nearest end would be
    // a choice nobody made (a download window, a sample rate): the setting's "off".
    std::optional<int> outside = std::nullopt;
};

const Field& FieldOf(Configs::Key key) {
    // The key is the index, so the rows must stand in the order of Configs::Key; the assert below
    // catches a missing row but not two swapped ones.
    static const Field fields[] = {
        {"plang"},
        {"ppause", nullptr, &Configs::ppause},
        {"pcont", nullptr, &Configs::pcont},
        {"prate", &Configs::prate},
        {"pratea", nullptr, &Configs::pratea},
        {"pgain", &Configs::pgain},
        {"pcache", &Configs::pcache, nullptr, 1, 100},
        {"dlfrom", &Configs::dlfrom, nullptr, -1, 23, -1},
        {"dltill", &Configs::dltill, nullptr, 0, 24},
        {"vlow", nullptr, &Configs::vlow},
        {"vgpu", nullptr, &Configs::vgpu},
        {"vquality", &Configs::vquality, nullptr, 1, 3},
        {"adevice"},
        {"arate", &Configs::arate, nullptr, 0, 192000, 0},
        {"asample"},
        {"amono", &Configs::amono, nullptr, 0, 1},
        {"aamp", &Configs::aamp, nullptr, 0, 1},
    };
    static_assert(sizeof fields / sizeof fields[0] == Configs::Aamp + 1, "one field per key");
    return fields[key];
}

} // namespace

QString Configs::Name(Key key) {
    return QString::fromLatin1(FieldOf(key).name);
}

void Configs::Assign(Key key, const QByteArray& stored) {
    const Field& f = FieldOf(key);
    const std::optional<int> number = ParseInt(stored);
    // A dlfrom of 30, or of plain text, becomes -1 here, while a pcache of 250 goes on to the
    // clamp and becomes 100.
    if (f.integer && f.outside && (!number || *number < f.lo || *number > f.hi))
        (this->*f.integer) = *f.outside;
    else if (f.integer)
        (this->*f.integer) = Clamp(number.value_or(0), f.lo, f.hi);
    else if (f.flag)
        (this->*f.flag) = number.value_or(0) != 0;
    else if (key == Plang)
        // A language without a catalogue would show the interface's keys: it counts as never
        // chosen, so the next start asks.
        plang = langs.contains(QString::fromUtf8(stored)) ? QString::fromUtf8(stored) : QString();
    else if (key == Adevice)
        SetAudioDevice(QString::fromUtf8(stored));
    else if (key == Asample)
        SetSampleType(QString::fromUtf8(stored));
}

QByteArray Configs::Stored(Key key) const {
    const Field& f = FieldOf(key);
    if (f.integer)
        return QByteArray::number((this->*f.integer).load());
    if (f.flag)
        return QByteArray::number((this->*f.flag).load() ? 1 : 0);
    if (key == Plang)
        return plang.toUtf8();
    return (key == Adevice ? AudioDevice() : SampleType()).toUtf8();
}

void Configs::Load() {
    QSqlQuery rows(QStringLiteral("SELECT * FROM configs"));
    while (rows.next()) {
        const QString name = rows.value(0).toString();
        // A row whose name matches no field, such as the schema's own ver, is skipped, and a
        // setting without a row keeps its default.
        for (int k = Plang; k <= Aamp; ++k)
            if (name == QLatin1String(FieldOf(Key(k)).name))
                Assign(Key(k), rows.value(1).toByteArray());
    }
}

bool Configs::Set(Key key, int value) {
    // Set(Pcache, 500) leaves 100 in the field, and Store then writes that 100, not the 500.
    Assign(key, QByteArray::number(value));
    return Store(key);
}

bool Configs::Set(Key key, const QString& value) {
    Assign(key, value.toUtf8());
    return Store(key);
}

bool Configs::Store(Key key) {
    return Update(Name(key), Stored(key));
}

bool Configs::Update(const QString& key, const QByteArray& value) {
    // The key column is the table's primary key, so REPLACE overwrites the setting's earlier row
    // instead of adding a second.
    query.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    query.addBindValue(key);
    query.addBindValue(value);
    return query.exec();
}

QString Configs::AudioDevice() const {
    std::lock_guard<std::mutex> lock(strings);
    return adevice;
}

void Configs::SetAudioDevice(const QString& device) {
    std::lock_guard<std::mutex> lock(strings);
    adevice = device;
}

QString Configs::SampleType() const {
    std::lock_guard<std::mutex> lock(strings);
    return asample;
}

void Configs::SetSampleType(const QString& type) {
    std::lock_guard<std::mutex> lock(strings);
    asample = type;
}

void Configs::Reset() {
    // The close sequence stores what it keeps in the library that is set aside, as at a close.
    restart::Now([] {
        Database::Close();
        // Kept, not deleted: what broke it may still be read from it. A library that cannot be
        // moved (a read-only folder) stays as it is, and the next start says so.
        Database::SetAside();
    });
}
