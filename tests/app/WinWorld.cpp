/*
 * Builds the surroundings the window tests run in: a temporary data folder with a database, a
 * generated video, a simulator serving one course, and a library that has that course imported.
 * World::Setup does this in a fixed order and must succeed before Script or Fresh, which use the
 * simulator it creates. The current course description is kept in `course`, which WriteCourse
 * replaces and InsertItems extends. Column and Entry read back the database rows that the program
 * writes.
 */
#include "WinWorld.h"

#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "base/Edition.h"
#include "base/Network.h"
#include "library/License.h"
#include "support/MediaFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace wintest {

// Ids are kept as 24 hex digits, which serve directly as folder names, JSON values and SQL blob
// literals; Id turns them into the 12 raw bytes the program's calls take.
const char kLid[] = "5a5a5a5a5a5a5a5a5a5a5a5a";
const char kCid[] = "c0c0c0c0c0c0c0c0c0c0c0c0";
const char kVid[] = "0123456789abcdef01234567";
const char kGated[] = "bbbbbbbbbbbbbbbbbbbbbbbb";

// Creates the parent folders as needed; if that fails, the open fails too and the result is false.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray Json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray Id(const char* hex) {
    return QByteArray::fromHex(hex);
}

QVariant Column(const QString& column, const char* cid) {
    // The column name and the digits go into the statement as text; x'...' makes the digits a
    // blob, to be compared with the raw id in the row.
    return Value(QString("SELECT %1 FROM courses WHERE cid = x'%2'").arg(column, cid));
}

QVariant Entry(const QString& column) {
    return Value(QString("SELECT %1 FROM licenses WHERE lid = x'%2'").arg(column, kLid));
}

bool World::WriteCourse(const QJsonObject& description) {
    course = description;
    return WriteFile(Root() + "/" + kLid + "/" + kCid + ".json", Json(description));
}

// Builds on the last description written, so insertions add up over calls. Putting A and B at 2
// into w, x, y, z gives w, x, A, B, y, z; `at` may be at most the current number of contents.
bool World::InsertItems(int at, const QJsonArray& items, int revision) {
    QJsonObject description = course;
    QJsonArray data = description.value("data").toArray();
    for (int i = 0; i < items.size(); ++i)
        data.insert(at + i, items.at(i));
    // `data` is a copy of the array, so it has to be put back into the description.
    description["data"] = data;
    description["revision"] = revision;
    return WriteCourse(description);
}

// The course description is left alone: items added by InsertItems stay for the following tests.
bool World::Fresh() {
    Script("{}");
    sim->ClearRequests();
    return Exec("DELETE FROM uploads") && Exec("DELETE FROM metas");
}

void World::Script(const QByteArray& scriptJson) {
    QString error;
    // A script that does not parse only leaves a warning in the log; the test itself goes on.
    sim->SetScript(remote::Script::FromJson(scriptJson, &error));
    if (!error.isEmpty())
        qWarning("script refused: %s", qPrintable(error));
}

QString World::Setup() {
    if (!dir.isValid())
        return "no temporary folder";
    // Set before the database is opened, so that the program's data folder is the temporary one by
    // then.
    qputenv("TARNEL_DATA_DIR", (dir.path() + "/" + dataFolder).toLocal8Bit());
    if (!Database::Open())
        return "database";
    Database::Schema();
    CONFS = new Configs;
    CONFS->Load();
    CONFS->pratea = true;
    Main::Look(*qApp);
    english = Main::Translate("English");

    // A course of one eight-second video whose file the tests put in place when they need it.
    QDir().mkpath(dir.path() + "/media");
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path() + "/media", 8, true);
    if (!f.Ok())
        return f.error;
    medium = f.vesk;
    mediumSize = int(QFileInfo(medium).size());
    const QJsonObject info{{"name", "Window course"}, {"desc", "<p>d</p>"}, {"img", "cover.jpg"}};
    // The order counts: "Gated" has to follow "Quiz", the exam it waits for. Times are in
    // milliseconds, so 8000 matches the eight-second fixture, and both videos give the size of
    // that one file.
    const QJsonArray data{
        QJsonObject{{"type", "seg"}, {"_id", "aaaaaaaaaaaaaaaaaaaaaaaa"}, {"name", "One"}, {"stat", 1}},
        QJsonObject{{"type", "vid"},
                    {"_id", kVid},
                    {"name", "Clip"},
                    {"stat", 1},
                    {"time", 8000},
                    {"size", QJsonArray{mediumSize, 0}},
                    {"cdn", QJsonArray{1, 0}},
                    {"items", QJsonArray()}},
        QJsonObject{{"type", "exm"},
                    {"_id", "eeeeeeeeeeeeeeeeeeeeeeee"},
                    {"name", "Quiz"},
                    {"stat", 1},
                    {"exam", QJsonObject{{"mark", 50}, {"time", 5}, {"wait", 1}, {"preq", 1}}},
                    {"items", QJsonArray()}},
        QJsonObject{{"type", "vid"},
                    {"_id", kGated},
                    {"name", "Gated"},
                    {"stat", 1},
                    {"time", 8000},
                    {"size", QJsonArray{mediumSize, 0}},
                    {"cdn", QJsonArray{1, 0}}}};
    // The course session test expects 4242 in the course's `sync` column after a refresh. The user
    // record starts without passed exams.
    if (!WriteCourse(QJsonObject{{"revision", 4242}, {"info", info}, {"data", data}}) ||
        !WriteFile(Root() + "/" + kLid + "/user.json",
                   Json(QJsonObject{{"confs", 0}, {"exams", QJsonArray()}})) ||
        !WriteFile(Root() + "/" + kLid + "/info.json", Json(QJsonObject{{"name", "Entry"}})))
        return "simulator folder";

    QDir().mkpath(Root() + "/img");
    QImage cover(64, 48, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    if (!cover.save(Root() + "/img/cover.jpg"))
        return "cover picture";
    // Started only after its folder has been filled; the port is read after the start, and both
    // proxy variables then lead to it.
    sim = std::make_unique<remote::Simulator>(Edition::Current(), Root());
    const QString started = sim->Start();
    if (!started.isEmpty())
        return started;
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(sim->Port());
    qputenv("http_proxy", proxy);
    qputenv("https_proxy", proxy);
    if (!Network::TrustCaFile(sim->CaFile()))
        return "simulator CA";

    const QString license = dir.path() + "/entry.license";
    // The license names the same entry and course ids as the simulator's folder. Without this
    // import the course would not be in the library, and opening it would fail.
    if (!WriteFile(license,
                   Json(QJsonObject{{"lid", kLid},
                                    {"info", QJsonObject{{"name", "Entry"}}},
                                    {"user", QJsonObject()},
                                    {"courses", QJsonArray{QJsonObject{{"cid", kCid}, {"info", info}}}}})))
        return "license file";
    return License::Import(license);
}

} // namespace wintest
