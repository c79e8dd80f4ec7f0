/*
 * Holds the player's settings in memory and mirrors them in the `configs` table as key and value
 * rows. Load fills the fields from the table, so the database must be open by then; Lang, Quality
 * and DlTill set a field and then write its row through Update. The two audio strings share one
 * mutex, while the numbers and flags that Load parses are atomics.
 */
#include "app/Configs.h"

#include "app/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QVariant>
#include <mutex>

#include <functional>
#include <map>

// Null until Main::Run creates it, after the database has opened.
Configs* CONFS = nullptr;

namespace {

// Empty text, text that is no number and a number too big for int all give 0, so a flag stored
// that way reads as false. Surrounding blanks are allowed: " 7 " gives 7.
int ParseInt(const QByteArray& bytes) {
    bool ok = false;
    const int v = QString::fromUtf8(bytes).trimmed().toInt(&ok);
    return ok ? v : 0;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

void Configs::Load() {
    using Setter = std::function<void(Configs&, const QByteArray&)>;
    auto integer = [](std::atomic<int> Configs::*f) {
        return Setter([f](Configs& c, const QByteArray& b) { (c.*f) = ParseInt(b); });
    };
    auto boolean = [](std::atomic<bool> Configs::*f) {
        return Setter([f](Configs& c, const QByteArray& b) { (c.*f) = ParseInt(b) != 0; });
    };
    // Built once, on the first call. The setters take the object as an argument and capture no
    // `this`, so the static table is not tied to one Configs.
    static const std::map<QString, Setter> setters = {
        {"plang", [](Configs& c, const QByteArray& b) { c.plang = QString::fromUtf8(b); }},
        {"ppause", boolean(&Configs::ppause)},
        {"pcont", boolean(&Configs::pcont)},
        {"prate", integer(&Configs::prate)},
        {"pratea", boolean(&Configs::pratea)},
        {"pgain", integer(&Configs::pgain)},
        {"pcache", integer(&Configs::pcache)},
        {"dlfrom", integer(&Configs::dlfrom)},
        {"dltill", integer(&Configs::dltill)},
        {"vlow", boolean(&Configs::vlow)},
        {"vgpu", boolean(&Configs::vgpu)},
        {"vquality", integer(&Configs::vquality)},
        {"adevice", [](Configs& c, const QByteArray& b) { c.SetAudioDevice(QString::fromUtf8(b)); }},
        {"arate", integer(&Configs::arate)},
        {"asample", [](Configs& c, const QByteArray& b) { c.SetSampleType(QString::fromUtf8(b)); }},
        {"amono", integer(&Configs::amono)},
        {"aamp", integer(&Configs::aamp)},
    };
    // Columns are read by position: 0 is the key, 1 the value. A key without a setter is skipped,
    // and a field without a row keeps the value it had.
    QSqlQuery rows(QStringLiteral("SELECT * FROM configs"));
    while (rows.next()) {
        const auto it = setters.find(rows.value(0).toString());
        if (it != setters.end())
            it->second(*this, rows.value(1).toByteArray());
    }
    // After the loop, so the range holds whether or not a row was found: an unreadable quality
    // parsed as 0 becomes 1, and 7 becomes 3.
    vquality = Clamp(vquality, 1, 3);
    pcache = Clamp(pcache, 1, 100);
}

// The other overloads end here, with the value as bytes: the int 3 is stored as "3", which
// ParseInt reads back. REPLACE overwrites the old row only as long as `key` is unique in the
// table.
bool Configs::Update(const QString& key, const QByteArray& value) {
    query.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    query.addBindValue(key);
    query.addBindValue(value);
    return query.exec();
}

bool Configs::Update(const QString& key, const QString& value) {
    return Update(key, value.toUtf8());
}

bool Configs::Update(const QString& key, int value) {
    return Update(key, QByteArray::number(value));
}

void Configs::Lang(const QString& lang) {
    plang = lang;
    Update(QStringLiteral("plang"), lang);
}

void Configs::Quality(int quality) {
    vquality = quality;
    Update(QStringLiteral("vquality"), quality);
}

void Configs::DlTill(int hour) {
    dltill = hour;
    Update(QStringLiteral("dltill"), hour);
}

QString Configs::AudioDevice() const {
    std::lock_guard<std::mutex> lock(strings);
    return adevice;
}

// Changes the field only and writes no row; Load uses it too.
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
    // The path is taken first, and the database closed before its file is removed, so no
    // connection is left on a deleted file.
    const QString file = Database::FilePath();
    Database::Close();
    QFile::remove(file);
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    QCoreApplication::quit();
}
