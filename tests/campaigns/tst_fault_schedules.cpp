// Seeded random fault schedules against both downloaders, through the simulator's delivery hosts on
// loopback: every schedule must end with the file byte-identical to the source, or with the exact
// error its faults call for and the bytes on disk still a prefix of the source. A corrupted file
// that is taken for complete fails the schedule, and so does a run that neither ends nor fails.
//
// TARNEL_CAMPAIGN_RUNS schedules per downloader (default: a short sample), seeds from
// TARNEL_CAMPAIGN_SEED on (default 1); a failing seed replays alone with RUNS=1 and that seed.
#include <functional>
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "base/Configs.h"
#include "base/Database.h"
#include "base/Failure.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"
#include "downloads/WDownload.h"
#include "library/ContentHost.h"
#include "playback/Rig.h"
#include "support/Files.h"
#include "support/MediaFixtures.h"
#include "support/ScratchLibrary.h"
#include "support/SimWorld.h"
#include "support/SqlProbes.h"
#include "support/Timing.h"

namespace {

using timing::Scaled;

int Setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// What one schedule asks of the simulator, and what it allows the run to end with.
struct Schedule {
    QJsonArray rules;
    int terminal = 0;   // the error the run must end with once a terminal answer is given; 0: none
    int terminalAt = 0; // the status of that terminal answer (a redirect for the server list's end)
    QStringList faults; // for the failure message

    QByteArray Json() const {
        return QJsonDocument(QJsonObject{{"rules", rules}}).toJson(QJsonDocument::Compact);
    }
};

QJsonObject Rule(const QString& host, std::initializer_list<QPair<QString, QJsonValue>> fields) {
    QJsonObject o{{"host", host}};
    for (const auto& f : fields)
        o.insert(f.first, f.second);
    return o;
}

// The faults both downloaders get over; `redirect` is what a 3xx does to each (progressive: the
// server is dropped; background: 30N moves to host N).
void AddPassingFault(QRandomGenerator& g, qint64 size, bool background, Schedule* s) {
    const int count = g.bounded(1, 3);
    switch (g.bounded(9)) {
    case 0: {
        const qint64 after = g.bounded(static_cast<int>(size));
        s->rules.append(Rule("dl", {{"drop_after", after}, {"count", count}}));
        s->faults << QStringLiteral("drop after %1 x%2").arg(after).arg(count);
        break;
    }
    case 1: {
        const qint64 after = g.bounded(static_cast<int>(size));
        s->rules.append(Rule("dl", {{"stall_after", after}, {"count", 1}}));
        s->faults << QStringLiteral("stall after %1").arg(after);
        break;
    }
    case 2:
        // A closed connection before any byte: what a refused one looks like through the proxy.
        s->rules.append(Rule("dl", {{"drop_after", 0}, {"count", count}}));
        s->faults << QStringLiteral("refused x%1").arg(count);
        break;
    case 3: {
        // Statuses that only a retry answers: network errors for the background queue, too.
        const int status = background ? 0 : QList<int>{403, 404, 429}[g.bounded(3)];
        if (background) {
            s->rules.append(Rule("dl", {{"drop_after", 0}, {"count", count}}));
            s->faults << QStringLiteral("refused x%1").arg(count);
        } else {
            s->rules.append(Rule("dl", {{"status", status}, {"count", count}}));
            s->faults << QStringLiteral("%1 x%2").arg(status).arg(count);
        }
        break;
    }
    case 4: {
        const int status = QList<int>{301, 302, 307}[g.bounded(3)];
        if (background) {
            s->rules.append(Rule("dl", {{"status", 300 + g.bounded(10)}, {"count", 1}}));
            s->faults << QStringLiteral("redirect to another host");
        } else {
            s->rules.append(Rule(
                "dl", {{"status", status}, {"location", "http://dl7.elsewhere.example/"}, {"count", 1}}));
            s->faults << QStringLiteral("%1 elsewhere").arg(status);
        }
        break;
    }
    case 5: {
        // The server's file changed: progressive starts from 0 on 500, the queue on 400.
        const int status = background ? 400 : 500;
        s->rules.append(Rule("dl", {{"status", status}, {"count", 1}}));
        s->faults << QStringLiteral("%1 once").arg(status);
        break;
    }
    case 6: {
        const qint64 rate = g.bounded(64, 512) * 1024;
        s->rules.append(Rule("dl", {{"throttle", rate}, {"count", 1}}));
        s->faults << QStringLiteral("trickle %1 B/s").arg(rate);
        break;
    }
    case 7:
        s->rules.append(Rule("dl", {{"whole", true}, {"count", 1}}));
        s->faults << QStringLiteral("ignores bytes");
        break;
    default: {
        // Drops in the middle of a trickled answer.
        const qint64 after = g.bounded(static_cast<int>(size));
        s->rules.append(Rule("dl", {{"throttle", 262144}, {"drop_after", after}, {"count", 1}}));
        s->faults << QStringLiteral("trickle then drop after %1").arg(after);
        break;
    }
    }
}

// Background queue: stalls wait out a 30 s transfer time-out, so they are rarer than the rest.
Schedule Make(quint32 seed, qint64 size, bool background) {
    QRandomGenerator g(seed);
    Schedule s;
    const int faults = g.bounded(1, 5);
    for (int i = 0; i < faults; ++i) {
        AddPassingFault(g, size, background, &s);
        // Progressive runs have two servers and a redirect drops one: a second would end the run.
        if (!background && s.faults.last().endsWith(" elsewhere") &&
            s.faults.filter(" elsewhere").size() > 1) {
            s.rules.replace(s.rules.size() - 1, Rule("dl", {{"drop_after", 0}, {"count", 1}}));
            s.faults.last() = QStringLiteral("refused x1");
        }
        if (background && s.faults.last().startsWith("stall") && g.bounded(3) != 0) {
            s.rules.removeLast();
            s.faults.removeLast();
        }
    }
    if (g.bounded(4) == 0) {
        if (!background && g.bounded(3) == 0) {
            s.rules.append(Rule("dl", {{"status", 302}, {"location", "http://dl7.elsewhere.example/"}}));
            s.terminal = failure::NoServer;
            s.terminalAt = 302;
            s.faults << QStringLiteral("every server redirects");
        } else {
            const int status = background ? QList<int>{401, 404, 500, 503}[g.bounded(4)]
                                          : QList<int>{502, 503, 504, 599}[g.bounded(4)];
            s.rules.append(Rule("dl", {{"status", status}}));
            s.terminal = status;
            s.terminalAt = status;
            s.faults << QStringLiteral("then %1 for good").arg(status);
        }
    }
    return s;
}

bool PrefixOf(const QByteArray& part, const QByteArray& whole) {
    return part.size() <= whole.size() && whole.startsWith(part);
}

QByteArray Sha(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

const QByteArray kLid = QByteArray::fromHex("5e1d0c0ffee0000000000001");
const QByteArray kCid = QByteArray::fromHex("5e1d0c0ffee0000000000002");
constexpr int kFiles = 3;
constexpr int kSize = 300 * 1024;

QByteArray Mid(int n) {
    return QByteArray::fromHex(QByteArray("5e1d0c0ffee00000000000") + QByteArray::number(0xb0 + n, 16));
}

QByteArray Content(int n) {
    QByteArray bytes(kSize, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + n * 17 + (i >> 9)) & 0xFF);
    return bytes;
}

// One line of figures per downloader, printed whatever the outcome.
struct Tally {
    int identical = 0;
    int expectedError = 0;
    QStringList failed;

    void Print(const char* what, int runs) const {
        qInfo("%s: %d schedules, %d byte-identical, %d ended with the expected error, %d failed%s%s", what,
              runs, identical, expectedError, int(failed.size()), failed.isEmpty() ? "" : ": ",
              qPrintable(failed.join("; ")));
    }
};

} // namespace

class TstFaultSchedules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void progressive();
    void background();

private:
    // Empty when the schedule ended as it must, else why not.
    QString Progressive(const Schedule& s);
    QString Background(const Schedule& s);
    void Run(const char* what, qint64 size, bool background,
             const std::function<QString(const Schedule&)>& one);

    QTemporaryDir dir;
    QString medium;
    QByteArray mediumBytes;
    int runs = 0;
    quint32 firstSeed = 1;
};

void TstFaultSchedules::initTestCase() {
    Q_INIT_RESOURCE(tarnel);
    QVERIFY(dir.isValid());
    runs = Setting("TARNEL_CAMPAIGN_RUNS", 3);
    firstSeed = static_cast<quint32>(Setting("TARNEL_CAMPAIGN_SEED", 1));
    fixtures::Source source;
    source.seconds = 3;
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), source);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    medium = f.vesk;
    mediumBytes = files::ReadAll(medium);
    QVERIFY(!mediumBytes.isEmpty());
}

QString TstFaultSchedules::Progressive(const Schedule& s) {
    Rig rig;
    if (!rig.Ok())
        return rig.Problem();
    if (!rig.Publish(medium))
        return QStringLiteral("cannot publish the medium");
    rig.Script(s.Json());
    rig.Play(3, mediumBytes.size());
    const QString local = rig.LocalPath();
    const bool settled = rig.Until(
        [&] { return !rig.failures.empty() || QFileInfo(local).size() >= mediumBytes.size() || rig.ended; },
        Scaled(120000));
    if (!rig.StopAndSettle())
        return QStringLiteral("the run did not stop");
    const QByteArray bytes = files::ReadAll(local);
    QSet<int> answered;
    QStringList answers; // host and status of each request, for the failure message
    for (const remote::Request& r : rig.Delivery()) {
        answered.insert(r.status);
        answers << QStringLiteral("dl%1:%2").arg(r.hostNumber).arg(r.status);
    }
    if (!settled)
        return QStringLiteral("neither complete nor failed after 120 s (%1 of %2 bytes)")
            .arg(bytes.size())
            .arg(mediumBytes.size());
    if (rig.failures.empty()) {
        if (Sha(bytes) != Sha(mediumBytes))
            return QStringLiteral("complete but not the source: %1 bytes").arg(bytes.size());
        if (s.terminal && answered.contains(s.terminalAt))
            return QStringLiteral("the terminal answer %1 was given, yet no error").arg(s.terminalAt);
        return QString();
    }
    const int code = rig.failures.front().code;
    if (code != s.terminal || !answered.contains(s.terminalAt))
        return QStringLiteral("failed with %1, expected %2 (answers %3)")
            .arg(code)
            .arg(s.terminal)
            .arg(answers.join(' '));
    if (!PrefixOf(bytes, mediumBytes))
        return QStringLiteral("failed with %1, but the %2 bytes kept are not the source's")
            .arg(code)
            .arg(bytes.size());
    return QStringLiteral("=error");
}

void TstFaultSchedules::progressive() {
    Run("progressive", mediumBytes.size(), false, [this](const Schedule& s) { return Progressive(s); });
}

QString TstFaultSchedules::Background(const Schedule& s) {
    QTemporaryDir folder;
    SimWorld net;
    if (!folder.isValid())
        return QStringLiteral("no temporary folder");
    const QString problem = net.Start();
    if (!problem.isEmpty())
        return problem;
    const Edition edition = net.edition;
    const QString served = net.Served(kLid.toHex(), kCid.toHex());
    const auto name = [](int n) { return QString::fromLatin1(Mid(n).toHex()) + QStringLiteral(".vesk"); };
    for (int n = 1; n <= kFiles; ++n)
        files::WriteAll(served + QLatin1Char('/') + name(n), Content(n));
    const QString error = net.Script(s.Json());
    if (!error.isEmpty())
        return QStringLiteral("bad schedule: ") + error;

    Configs configs;
    CONFS = &configs;
    ScratchLibrary library;
    if (!library.Open())
        return QStringLiteral("no database");
    const auto closeDatabase = qScopeGuard([&library] {
        library.Close();
        CONFS = nullptr;
    });
    Exec("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, '{}', ?)", {kLid, kCid, folder.path()});
    QString verdict;
    {
        SDownloads queue;
        queue.Downloader()->Configure(edition);
        queue.Downloader()->SetRetryPause(200);
        queue.SetClock([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
        queue.Set(0, 24);
        for (int n = 1; n <= kFiles; ++n) {
            QSqlQuery q;
            q.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, ?, ?)");
            q.addBindValue(kLid);
            q.addBindValue(kCid);
            q.addBindValue(Mid(n));
            q.addBindValue(kSize);
            q.addBindValue(QStringLiteral("Lesson %1").arg(n));
            q.exec();
            QueuedFile f;
            f.id = q.lastInsertId().toInt();
            f.lid = kLid;
            f.cid = kCid;
            f.mid = Mid(n);
            f.size = kSize;
            f.name = QStringLiteral("Lesson %1").arg(n);
            queue.Add(f);
        }
        const auto done = [&] {
            if (queue.Downloader()->Busy())
                return false;
            for (WDownload* e : queue.Entries())
                if (e->error == 0)
                    return false;
            return true;
        };
        if (!QTest::qWaitFor(done, Scaled(240000)))
            verdict = QStringLiteral("the queue neither finished nor failed after 240 s");
        QMap<QByteArray, QSet<int>> answered; // per file
        for (const remote::Request& r : net.sim->Requests())
            if (r.role == remote::Role::Delivery)
                answered[r.path.section('/', -1).toLatin1()].insert(r.status);
        for (int n = 1; n <= kFiles && verdict.isEmpty(); ++n) {
            const QByteArray bytes = files::ReadAll(folder.filePath(name(n)));
            WDownload* row = nullptr;
            for (WDownload* e : queue.Entries())
                if (e->mid == Mid(n))
                    row = e;
            const QSet<int> statuses = answered.value(name(n).toLatin1());
            if (!row) {
                if (Sha(bytes) != Sha(Content(n)))
                    verdict = QStringLiteral("file %1 left the queue but is not the source (%2 bytes)")
                                  .arg(n)
                                  .arg(bytes.size());
                continue;
            }
            // An answer that ignores "bytes" is the whole file and completes it: only the terminal
            // status may leave a row failed.
            const bool allowed = row->error == s.terminal && statuses.contains(s.terminalAt);
            if (!allowed)
                verdict = QStringLiteral("file %1 failed with %2, expected %3")
                              .arg(n)
                              .arg(row->error)
                              .arg(s.terminal);
            else if (!PrefixOf(bytes, Content(n)))
                verdict = QStringLiteral("file %1 failed with %2, but its %3 bytes are not the source's")
                              .arg(n)
                              .arg(row->error)
                              .arg(bytes.size());
            else if (verdict.isEmpty())
                verdict = QStringLiteral("=error");
        }
        queue.Pause(true, QByteArray());
    }
    return verdict;
}

void TstFaultSchedules::background() {
    Run("background", kSize, true, [this](const Schedule& s) { return Background(s); });
}

void TstFaultSchedules::Run(const char* what, qint64 size, bool background,
                            const std::function<QString(const Schedule&)>& one) {
    Tally tally;
    for (int i = 0; i < runs; ++i) {
        const quint32 seed = firstSeed + static_cast<quint32>(i);
        const Schedule s = Make(seed, size, background);
        const QString outcome = one(s);
        if (outcome.isEmpty())
            tally.identical++;
        else if (outcome == "=error")
            tally.expectedError++;
        else
            tally.failed << QStringLiteral("seed %1 [%2]: %3").arg(seed).arg(s.faults.join(", "), outcome);
    }
    tally.Print(what, runs);
    QVERIFY2(tally.failed.isEmpty(), qPrintable(tally.failed.join('\n')));
}

QTEST_MAIN(TstFaultSchedules)
#include "tst_fault_schedules.moc"
