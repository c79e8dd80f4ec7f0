#pragma once

// One course on a remote simulator and in a real database, shared by the window tests.

#include "support/SqlProbes.h"
#include "support/Timing.h"
#include "tools/tarnel-remote/Simulator.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <memory>

class QTranslator;

namespace wintest {

// Every wait of the window tests is bounded by a limit that stretches under the sanitizers.
using timing::Scaled;

extern const char kLid[];
extern const char kCid[];
extern const char kVid[];   // "Clip": eight seconds, one server
extern const char kGated[]; // "Gated": behind the exam "Quiz"

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray Json(const QJsonObject& o);
QByteArray Id(const char* hex);
// A column of the test course's row, and of its library entry's row.
QVariant Column(const QString& column, const char* cid = kCid);
QVariant Entry(const QString& column);

template <typename T> T* Find(QWidget* root) {
    const QList<T*> all = root->findChildren<T*>();
    return all.isEmpty() ? nullptr : all.first();
}

// Owns the temporary data folder, the fixture medium and the simulator; the environment
// (data folder, proxies, trusted CA) points the product at them.
class World {
public:
    // Empty on success, else what went wrong.
    QString Setup();
    // The same for a test case's start: false when it failed, and `problem` says why.
    bool Ready() {
        problem = Setup();
        return problem.isEmpty();
    }
    void Script(const QByteArray& scriptJson);
    // The course description the service answers with, written into the simulator's folder.
    bool WriteCourse(const QJsonObject& description);
    // The same with `items` put into its contents at `at`, as revision `revision`.
    bool InsertItems(int at, const QJsonArray& items, int revision);
    // What a test starts from: the script empty, no requests seen, no reports queued and no
    // resume points or exam times stored.
    bool Fresh();
    QJsonObject Course() const { return course; }
    QString Root() const { return dir.path() + "/remote"; }
    QString Path() const { return dir.path(); }

    // The library's folder under the temporary one; set before Setup.
    QString dataFolder = QStringLiteral("data");
    std::unique_ptr<remote::Simulator> sim;
    QTranslator* english = nullptr; // the interface catalogue every window test starts with
    QString medium;
    int mediumSize = 0;
    QString problem;

private:
    QTemporaryDir dir;
    QJsonObject course;
};

} // namespace wintest
