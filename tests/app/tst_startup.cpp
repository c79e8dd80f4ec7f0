#include "app/Instance.h"
#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "library/License.h"
#include "support/Timing.h"
#include "support/Volume.h"
#include "tools/tarnel-remote/TestCa.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

#include <cstring>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Run {
    int status = -1;
    QString out;
};

// Folders of this test's own standing in for the session's runtime folder, where the instance
// socket goes, and the temporary folder: the desktop's own are never touched.
QString RuntimeDir() {
    static QTemporaryDir dir; // made owner-only
    return dir.path();
}
QString TempDir() {
    static QTemporaryDir dir;
    return dir.path();
}

// The socket files in `folder`, each with whether it is its owner's alone.
QMap<QString, bool> Sockets(const QString& folder) {
    QMap<QString, bool> found;
    for (const QString& name : QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden)) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder + "/" + name);
        if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            found.insert(name, st.st_uid == ::geteuid() && (st.st_mode & 077) == 0);
    }
    return found;
}

QProcessEnvironment Environment(const QString& dataDir, const QString& lang) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNEL_DATA_DIR", dataDir);
    env.insert("XDG_RUNTIME_DIR", RuntimeDir());
    env.insert("TMPDIR", TempDir());
    env.insert("TARNEL_TEST_DISMISS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", lang);
    env.insert("LC_ALL", lang);
    env.insert("LANGUAGE", "");
    return env;
}

// The program with the test hooks in, which obeys the switch that dismisses its dialogs.
QString Program() {
    return qEnvironmentVariable("TARNEL_BIN_DIR") + "/tarnel-player-hooked";
}

// The program as it is installed, with no hooks.
QString Shipped() {
    return qEnvironmentVariable("TARNEL_BIN_DIR") + "/TarnelPlayer";
}

// Runs the real program with the switch that dismisses its dialogs.
Run Start(const QString& dataDir, const QString& lang) {
    QProcess p;
    p.setProcessEnvironment(Environment(dataDir, lang));
    p.start(Program(), QStringList());
    if (!p.waitForFinished(timing::Scaled(60000)))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// The first column of the first row `sql` yields from the data folder's database (or its `file`),
// as text; "none" without a row, "no database" when the file is missing.
QString Peek(const QString& dataDir, const QString& sql, const QString& file = "kx5.db") {
    if (!QFile::exists(dataDir + "/" + file))
        return "no database";
    QString value = "none";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(dataDir + "/" + file);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(sql);
            if (q.next())
                value = QString::fromUtf8(q.value(0).toByteArray());
        }
    }
    QSqlDatabase::removeDatabase("peek");
    return value;
}

QString StoredLanguage(const QString& dataDir) {
    const QString value = Peek(dataDir, "SELECT val FROM configs WHERE key='plang'");
    return value == "none" ? QString() : value;
}

const char kCourseId[] = "c0c0c0c0c0c0c0c0c0c0c0c0";
const QByteArray kMediumBytes = QByteArray("not played here, only kept") + QByteArray(4096, '\x5a');

// A library in English with one course whose folder holds a medium and a picture, made by the
// program's own import; then, when `broken`, its entry table is renamed away, so that the course
// list's query fails at the next start. Returns the course folder; empty on failure.
QString MadeLibrary(const QString& dataDir, bool broken) {
    QString folder;
    qputenv("TARNEL_DATA_DIR", dataDir.toLocal8Bit());
    if (Database::Open()) {
        Database::Schema();
        QSqlQuery q;
        q.exec("INSERT INTO configs (key, val) VALUES ('plang', 'English')");
        const QJsonObject license{
            {"lid", "5a5a5a5a5a5a5a5a5a5a5a5a"},
            {"info", QJsonObject{{"name", "Entry"}}},
            {"user", QJsonObject()},
            {"courses",
             QJsonArray{QJsonObject{{"cid", kCourseId}, {"info", QJsonObject{{"name", "Kept course"}}}}}}};
        QFile file(dataDir + "/entry.license");
        if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(license).toJson()) > 0) {
            file.close();
            if (License::Import(file.fileName()).isEmpty() &&
                q.exec(QString("SELECT path FROM courses WHERE cid = x'%1'").arg(kCourseId)) && q.next())
                folder = q.value(0).toString();
        }
        if (broken && !q.exec("ALTER TABLE licenses RENAME TO licenses_gone"))
            folder.clear();
    }
    Database::Close();
    qunsetenv("TARNEL_DATA_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder + "/data"))
        return QString();
    for (const QString& name : {QString(kCourseId) + ".vesk", QString("data/cover.jpg")}) {
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(kMediumBytes) != kMediumBytes.size())
            return QString();
    }
    return folder;
}

QString BrokenLibrary(const QString& dataDir) {
    return MadeLibrary(dataDir, true);
}

// A license of one entry with one course, as a publisher hands it out.
bool WriteLicense(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(R"({"lid": "64b7f3a2c91e4d0012ab34cd", "info": {"name": "Entry"}, "user": {},
                      "courses": [{"cid": "64b7f3a2c91e4d0012ab0001", "info": {"name": "A course"}}]})") > 0;
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts the program a second time on `dataDir`; whether it handed over to the running instance.
// The running one answers from its event loop, and the first events it takes are in its window's
// construction, once the window is shown and past the course list's database error.
bool HandedOver(const QProcessEnvironment& env, const QString& program = Program(),
                const QStringList& arguments = {}) {
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, arguments);
    if (!second.waitForFinished(timing::Scaled(30000))) {
        second.kill();
        second.waitForFinished();
        return false;
    }
    return second.exitCode() == 0 &&
           second.readAllStandardError().contains("handed over to the running instance");
}
bool HandedOver(const QString& dataDir) {
    return HandedOver(Environment(dataDir, "en_GB.UTF-8"));
}

// Starts `program` with `env` and returns once it has answered a second start; it is left running.
bool StartAndWaitForAnswer(QProcess& p, const QString& program, const QProcessEnvironment& env) {
    const QString dataDir = env.value("TARNEL_DATA_DIR");
    p.setProcessEnvironment(env);
    p.start(program, QStringList());
    return p.waitForStarted() &&
           timing::Until([&] { return QFileInfo::exists(dataDir + "/instance.lock"); }, 20000) &&
           timing::Until([&] { return HandedOver(dataDir); }, 30000);
}

// Speaks to the socket at `path` as the user `uid` would: a child process that has become that
// user sends a hand-over line. Whether an answer came (-1 when the child could not speak at all).
// The child makes only system calls, as a child of a threaded process must.
int AnsweredAs(uid_t uid, const QString& path) {
    const QByteArray where = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(where.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, where.constData(), size_t(where.size()));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        const char line[] = "\n";
        // Closed on before the line went out is an answer too: no.
        if (::send(fd, line, 1, MSG_NOSIGNAL) != 1)
            ::_exit(0);
        pollfd wait{fd, POLLIN, 0};
        char answer[4] = {};
        // Either way the instance answers at once: with a line, or by closing.
        const bool answered = ::poll(&wait, 1, 20000) == 1 && ::read(fd, answer, sizeof answer) > 0;
        ::_exit(answered ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    return WEXITSTATUS(status);
}

// Starts the program on `data` to stay a minute and returns once it answers a second start.
bool StartLingering(QProcess& p, const QString& data) {
    QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
    env.insert("TARNEL_TEST_LINGER_MS", QString::number(timing::Scaled(60000)));
    return StartAndWaitForAnswer(p, Program(), env);
}

// Sends each of `files` on a connection of its own to the instance socket at `path`, every line out
// before any answer is read, as starts that hand over together do; how many were acknowledged.
int HandedOverTogether(const QString& path, const QStringList& files) {
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (const QString& file : files) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        if (!socket->waitForConnected(timing::Scaled(5000)))
            return -1;
        socket->write(QUrl::toPercentEncoding(file) + '\n');
        socket->flush();
        sockets.push_back(std::move(socket));
    }
    int acknowledged = 0;
    for (const auto& socket : sockets) {
        while (socket->bytesAvailable() < 3 && socket->waitForReadyRead(timing::Scaled(10000))) {
        }
        acknowledged += socket->readAll() == "ok\n" ? 1 : 0;
    }
    return acknowledged;
}

// The instance socket of the library in `data`, as a start with this test's runtime folder finds it.
QString SocketOf(const QString& data) {
    qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
    return Instance::SocketPath(data);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        CONFS = new Configs;
        Main::Look(*qApp);
    }

    // The program's sheet is the lines of its style file that are rules, joined in their order;
    // each line holds one whole rule, so no rule can swallow the next.
    void styleSheetIsTheFilesRulesJoined() {
        QFile file(qEnvironmentVariable("TARNEL_SOURCE_DIR") + "/resources/skin/style.qss");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString expected;
        int rules = 0;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.trimmed().isEmpty() || line.startsWith("/*")) {
                QVERIFY2(line.trimmed().isEmpty() || line.trimmed().endsWith("*/"), qPrintable(line));
                continue;
            }
            QVERIFY2(QRegularExpression("^[^{}]+ \\{[^{}]*\\}$").match(line).hasMatch(), qPrintable(line));
            expected += line;
            ++rules;
        }
        QVERIFY(rules > 0);
        QCOMPARE(Main::StyleSheet(), expected);
        QCOMPARE(qApp->styleSheet(), expected);
        // The first rule and the focus frame, as the description of the look has them.
        QVERIFY(expected.startsWith("Win {background: #000; border: 0px}WSide {background: #110022}"));
        QVERIFY(expected.contains("QPushButton:focus"));
    }

    void identityAndPalette() {
        QCOMPARE(QCoreApplication::applicationName(), QString("TarnelPlayer"));
        QCOMPARE(QCoreApplication::applicationVersion(), QString("5.3.2.32"));
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::palette().brush(QPalette::Disabled, QPalette::Light).color(),
                 QColor(0, 0, 0, 0));
        QVERIFY(API.startsWith("https://"));
        QVERIFY(API.contains("/?p=2&v=32&u="));
        QCOMPARE(langs, QStringList({"Arabic", "English", "Farsi", "Kurdi"}));
    }

    void interfaceFontCoversTheFourLanguages() {
        QVERIFY(QFontDatabase().families().contains("kxfont"));
        QVERIFY(QFontDatabase().styles("kxfont").contains("Bold"));
        for (int weight : {QFont::Normal, QFont::Bold}) {
            QFont f("kxfont");
            f.setWeight(weight);
            QCOMPARE(QFontInfo(f).family(), QString("kxfont"));
            QFontMetrics m(f);
            // Latin, Arabic, Persian (keheh, yeh, peh) and Sorani (ae, reh with small v, oe).
            for (uint c :
                 {uint('A'), uint('z'), 0x0639u, 0x06A9u, 0x06CCu, 0x067Eu, 0x06D5u, 0x0695u, 0x06C6u})
                QVERIFY2(m.inFont(QChar(c)), qPrintable(QString::number(c, 16)));
        }
    }

    void catalogueDecidesDirection_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<QString>("reset");
        QTest::newRow("English") << "English" << true << "Reset the Program";
        QTest::newRow("Arabic has no direction") << "Arabic" << false << "إعادة ضبط البرنامج";
        QTest::newRow("Farsi") << "Farsi" << false << "بازنشانی برنامه";
        QTest::newRow("Kurdi") << "Kurdi" << false << "گەڕاندنەوەی بەرنامەکە بۆ باری سەرەتایی";
        QTest::newRow("no catalogue shows keys") << "Klingon" << false << "Reset APP";
    }
    void catalogueDecidesDirection() {
        QFETCH(QString, lang);
        QFETCH(bool, ltr);
        QFETCH(QString, reset);
        CONFS->ltr = !ltr;
        std::unique_ptr<QTranslator> t(Main::Translate(lang));
        QCOMPARE(bool(CONFS->ltr), ltr);
        QCOMPARE(QCoreApplication::translate("Win", "Reset APP"), reset);
        QCoreApplication::removeTranslator(t.get());
    }

    void chooserPreselectsSystemLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Arabic") << "ar_EG.UTF-8"
                                << "Arabic";
        QTest::newRow("English") << "en_GB.UTF-8"
                                 << "English";
        QTest::newRow("Persian falls back") << "fa_IR.UTF-8"
                                            << "English";
        QTest::newRow("Kurdish falls back") << "ckb_IQ.UTF-8"
                                            << "English";
        QTest::newRow("German falls back") << "de_DE.UTF-8"
                                           << "English";
    }
    void chooserPreselectsSystemLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString data = dir.path() + "/new/folder";
        // Closed without "Select": the current row is stored all the same.
        const Run run = Start(data, locale);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("window: shown"), qPrintable(run.out));
        QCOMPARE(StoredLanguage(data), stored);
        // The next start asks no more and keeps the choice.
        const Run again = Start(data, "de_DE.UTF-8");
        QCOMPARE(again.status, 0);
        QVERIFY2(!again.out.contains("dialog:"), qPrintable(again.out));
        QCOMPARE(StoredLanguage(data), stored);
    }

    // A start that could not open its library says so, and its status says so to a caller.
    void unopenableDatabaseShowsDbErrAndExitsWithItsStatus() {
        QTemporaryDir dir;
        QFile blocker(dir.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Run run = Start(dir.path() + "/file/data", "en_GB.UTF-8");
        QCOMPARE(run.status, Main::ExitDatabase);
        QVERIFY2(run.out.contains("dialog: <div><div>DbErr.</div></div>"), qPrintable(run.out));
        QVERIFY2(!run.out.contains("window:"), qPrintable(run.out));
    }

    // A query error of the course list: the window still comes up, with the dialog whose one
    // remedy is the reset; nothing is reset until it is pressed.
    void databaseErrorDialogOffersOnlyTheReset() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        QVERIFY(!BrokenLibrary(data).isEmpty());
        const Run run = Start(data, "en_GB.UTF-8");
        QCOMPARE(run.status, 0);
        // The code stands between left-to-right marks, so it reads as written in every language.
        QVERIFY2(run.out.contains(QString("dialog: <div><div>An error \u200E2\u200E occurred while accessing "
                                          "the database. Resetting the program empties the library; course "
                                          "files stay on the disk.</div><div>no such table: licenses")),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains("\nbuttons: Reset the Program\n"), qPrintable(run.out));
        QVERIFY2(run.out.contains("window: shown"), qPrintable(run.out));
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM licenses_gone"), QString("1"));
    }

    // Pressing the reset: the database goes, the course files stay, and a new instance starts as
    // on a first run, asking for the language.
    void resetDiscardsTheDatabaseKeepsTheMediaAndAsksTheLanguage() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        const QString folder = BrokenLibrary(data);
        QVERIFY(!folder.isEmpty());
        // Both instances write here: the new one inherits the first one's output channels, which
        // must outlive the first one.
        const QString log = dir.path() + "/out.txt";
        QProcess p;
        QProcessEnvironment env = Environment(data, "ar_EG.UTF-8");
        env.insert("TARNEL_TEST_PRESS", "Reset the Program");
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(log);
        p.setStandardErrorFile(dir.path() + "/err.txt");
        p.start(Program(), QStringList());
        QVERIFY(p.waitForFinished(timing::Scaled(60000)));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The new instance asks for the language (dismissed: the system's language is kept), then
        // shows its window.
        const QString asked = "dialog: TarnelPlayer Language\n";
        const auto secondRunDone = [&] {
            const QString out = QString::fromUtf8(Contents(log));
            return out.contains(asked) && out.mid(out.indexOf(asked)).contains("window: shown");
        };
        QVERIFY2(timing::Until(secondRunDone, 60000), qPrintable(QString::fromUtf8(Contents(log))));
        const QString out = QString::fromUtf8(Contents(log));
        QVERIFY2(out.indexOf("buttons: Reset the Program") < out.indexOf(asked), qPrintable(out));
        QCOMPARE(StoredLanguage(data), QString("Arabic"));
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM licenses"), QString("0"));
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM courses"), QString("0"));
        QCOMPARE(Peek(data, "SELECT name FROM sqlite_master WHERE name = 'licenses_gone'"), QString("none"));
        QCOMPARE(Contents(folder + "/" + kCourseId + ".vesk"), kMediumBytes);
        QCOMPARE(Contents(folder + "/data/cover.jpg"), kMediumBytes);
        // The broken library is kept aside, whole, under the time of the reset.
        const QStringList kept = QDir(data).entryList({"kx5.db.broken-*"});
        QCOMPARE(kept.filter(QRegularExpression("^kx5\\.db\\.broken-\\d{8}-\\d{6}$")).size(), 1);
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM licenses_gone", kept.first()), QString("1"));
    }

    // A library this user cannot write (on a read-only disk; in a folder of another user's; another
    // user's file in the user's own folder, run as "nobody" since root may write anything): the
    // start says so once, naming the folder, and goes on to its window with the library as stored;
    // not a byte of it changes.
    void readOnlyLibraryIsSaidOnceAndStillOpens_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read-only disk") << "disk";
        QTest::newRow("another user's folder") << "folder";
        QTest::newRow("another user's file") << "file";
    }
    void readOnlyLibraryIsSaidOnceAndStillOpens() {
        QFETCH(QString, fault);
        Volume volume(4096);
        if (!volume.Ok())
            QSKIP(qPrintable("cannot mount a small volume here: " + volume.Problem()));
        const QString data = volume.Path() + "/data";
        QVERIFY(!MadeLibrary(data, false).isEmpty());
        const QString file = data + "/kx5.db";
        const QByteArray before = Contents(file);
        QVERIFY(!before.isEmpty());
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        QString program = Program();
        QStringList arguments;
        if (fault == "disk") {
            QVERIFY(volume.Remount("ro"));
        } else {
            const passwd* nobody = ::getpwnam("nobody");
            const QString setpriv = QStandardPaths::findExecutable("setpriv");
            if (!nobody || setpriv.isEmpty())
                QSKIP("no user \"nobody\" or no setpriv to run as that user");
            // The user's own folders for the run; the library stays root's, readable by all.
            const QString home = volume.Path() + "/home";
            QVERIFY(QDir().mkpath(home));
            QVERIFY(::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
            QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
            if (fault == "file")
                QVERIFY(::chown(QFile::encodeName(data).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
            for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME"})
                env.insert(name, home);
            arguments = QStringList{"--reuid=" + QString::number(nobody->pw_uid),
                                    "--regid=" + QString::number(nobody->pw_gid), "--clear-groups", program};
            program = setpriv;
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        QVERIFY(p.waitForFinished(timing::Scaled(60000)));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        const QString told = "dialog: <div><div>Your library cannot be saved: the folder \u200E" + data +
                             "\u200E, or the library file in it, cannot be written";
        QVERIFY2(out.contains(told), qPrintable(out));
        QCOMPARE(out.count("dialog:"), 1);
        QVERIFY2(out.contains("window: shown"), qPrintable(out));
        if (fault == "disk")
            QVERIFY(volume.Remount("rw"));
        QCOMPARE(Contents(file), before);
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM courses"), QString("1"));
    }

    // The installed program has no hooks: with every variable of the switch and the driver set and
    // the reset's button named, it shows the database error to a person and waits, and the library
    // stays. The program with the hooks in has printed the dialog by the time it answers.
    void shippedProgramObeysNoTestVariable() {
        QTemporaryDir dir;
        const QString hookedData = dir.path() + "/hooked";
        QVERIFY(!BrokenLibrary(hookedData).isEmpty());
        QProcessEnvironment lingering = Environment(hookedData, "en_GB.UTF-8");
        lingering.insert("TARNEL_TEST_LINGER_MS", QString::number(timing::Scaled(60000)));
        QProcess hooked;
        QVERIFY(StartAndWaitForAnswer(hooked, Program(), lingering));
        hooked.waitForReadyRead(0); // what is in the pipe by now
        const QString told = QString::fromUtf8(hooked.readAllStandardOutput());
        hooked.kill();
        hooked.waitForFinished();
        QVERIFY2(told.contains("\nbuttons: Reset the Program\n"), qPrintable(told));

        const QString data = dir.path() + "/shipped";
        const QString folder = BrokenLibrary(data);
        QVERIFY(!folder.isEmpty());
        QProcessEnvironment tempting = Environment(data, "en_GB.UTF-8");
        tempting.insert("TARNEL_TEST_PRESS", "Reset the Program");
        tempting.insert("TARNEL_TEST_LANGUAGE", "Farsi");
        tempting.insert("TARNEL_TEST_DRIVE", "1");
        tempting.insert("TARNEL_TEST_SHOWN_AT", "1");
        QProcess p;
        QVERIFY(StartAndWaitForAnswer(p, Shipped(), tempting));
        // Answering again: it went on running, where the switch would have ended it.
        QVERIFY(HandedOver(data));
        QCOMPARE(p.state(), QProcess::Running);
        p.kill();
        QVERIFY(p.waitForFinished(timing::Scaled(30000)));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString());
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM licenses_gone"), QString("1"));
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM courses"), QString("1"));
        QCOMPARE(Contents(folder + "/" + kCourseId + ".vesk"), kMediumBytes);
        QCOMPARE(StoredLanguage(data), QString("English"));
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--import <FILE>"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "TarnelPlayer 5.3.2.32 (build 32)\n"
                                 << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "Unknown option 'bogus'.";
        QTest::newRow("import without a file") << QStringList{"--import"} << 2 << ""
                                               << "Missing value after '--import'.";
        QTest::newRow("missing file") << QStringList{"/nowhere/x.license"} << 3 << ""
                                      << "no such file: /nowhere/x.license";
        QTest::newRow("two files") << QStringList{"a", "b"} << 2 << ""
                                   << "one license file at a time";
    }

    // Answered before any window or database: no display is needed.
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // The same line whether the hooks are in or not.
        for (const QString& program : {Shipped(), Program()}) {
            QTemporaryDir dir;
            QProcess p;
            QProcessEnvironment env = Environment(dir.path() + "/data", "en_GB.UTF-8");
            env.remove("QT_QPA_PLATFORM");
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
            p.setProcessEnvironment(env);
            p.start(program, arguments);
            QVERIFY2(p.waitForFinished(timing::Scaled(30000)), qPrintable(program));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), status);
            const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
            const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
            QVERIFY2(stdOut.contains(out), qPrintable(program + ": " + stdOut));
            QVERIFY2(stdErr.contains(err), qPrintable(program + ": " + stdErr));
            if (status == 2)
                QVERIFY2(stdErr.contains("TarnelPlayer --help"), qPrintable(stdErr));
            QVERIFY(!QFileInfo::exists(dir.path() + "/data"));
        }
    }

    // A license named on the command line, as a file manager hands it over, is imported.
    void licenseFileOnTheCommandLineIsImported() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        const QString license = dir.path() + "/entry.license";
        QVERIFY(WriteLicense(license));
        QCOMPARE(Start(data, "en_GB.UTF-8").status, 0); // the first run asks the language
        QProcess p;
        p.setProcessEnvironment(Environment(data, "en_GB.UTF-8"));
        p.start(Program(), {license});
        QVERIFY(p.waitForFinished(timing::Scaled(60000)));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(p.readAllStandardError().contains("imported"), "no import");
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM courses"), QString("1"));
    }

    // A second start whose edition names a CA file begins reading the system's roots on a thread as
    // it starts; one that turns out to be a hand-over ends with its own status, never under that
    // thread (a signal) nor waiting on it for good. Twenty in a row: the end raced the reading.
    void secondStartsEndWithTheirOwnStatus_data() {
        QTest::addColumn<bool>("caFile");
        QTest::newRow("with a CA file") << true;
        QTest::newRow("without") << false;
    }
    void secondStartsEndWithTheirOwnStatus() {
        QFETCH(bool, caFile);
        constexpr int kStarts = 20;
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        if (caFile) {
            remote::TestCa ca;
            const QString made = ca.Make(dir.path() + "/certs", {"localhost"});
            QVERIFY2(made.isEmpty(), qPrintable(made));
            const QString edition = dir.path() + "/edition.ini";
            QFile ini(edition);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[network]\nproxy=direct\nca_file=" + QFile::encodeName(ca.CaFile()) + "\n");
            ini.close();
            env.insert("TARNEL_EDITION", edition);
        }
        QProcess first;
        QVERIFY(StartLingering(first, data));
        QStringList ends;
        for (int i = 0; i < kStarts; ++i) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(Program(), QStringList());
            if (!second.waitForFinished(timing::Scaled(30000))) {
                second.kill();
                second.waitForFinished();
                ends << "hung";
            } else if (second.exitStatus() != QProcess::NormalExit) {
                ends << "signal";
            } else if (second.exitCode() != 0 ||
                       !second.readAllStandardError().contains("handed over to the running instance")) {
                ends << QString("status %1").arg(second.exitCode());
            } else {
                ends << "0";
            }
        }
        first.kill();
        first.waitForFinished();
        QCOMPARE(ends.join(' '), QString("0 ").repeated(kStarts).trimmed());
    }

    // A second start hands its license to the running instance and ends; the running one imports
    // it. The library's database is never open in two processes.
    void secondStartHandsItsLicenseToTheRunningOne() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        QCOMPARE(Start(data, "en_GB.UTF-8").status, 0); // the first run asks the language
        const QString license = dir.path() + "/entry.license";
        QVERIFY(WriteLicense(license));
        QProcess first;
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        env.insert("TARNEL_TEST_LINGER_MS", QString::number(timing::Scaled(8000)));
        first.setProcessEnvironment(env);
        first.start(Program(), QStringList());
        QVERIFY(first.waitForStarted());
        QVERIFY(timing::Until([&] { return QFileInfo::exists(data + "/instance.lock"); }, 20000));
        // The window is up once the socket answers; the second start needs it.
        QTest::qWait(timing::Scaled(1000));
        QProcess second;
        second.setProcessEnvironment(Environment(data, "en_GB.UTF-8"));
        second.start(Program(), {license});
        QVERIFY(second.waitForFinished(timing::Scaled(30000)));
        QCOMPARE(second.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(said.contains("handed over to the running instance"), qPrintable(said));
        QVERIFY2(!said.contains("imported"), qPrintable(said)); // not imported by the second
        QVERIFY(first.waitForFinished(timing::Scaled(60000)));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM courses"), QString("1"));
        QVERIFY(!QFileInfo::exists(data + "/instance.lock"));
    }

    // Started through a link of another name, the program finds the same library and the same
    // running instance as under its own name: the data folder is the program's, not its file's.
    void startUnderAnotherNameFindsTheRunningInstance() {
        QTemporaryDir dir;
        QProcessEnvironment env = Environment(QString(), "en_GB.UTF-8");
        env.remove("TARNEL_DATA_DIR");
        env.insert("XDG_DATA_HOME", dir.path() + "/share");
        env.insert("HOME", dir.path() + "/home");
        const QString link = dir.path() + "/bin/course-player";
        QVERIFY(QDir().mkpath(dir.path() + "/bin"));
        QVERIFY(QFile::link(Program(), link));
        QProcessEnvironment lingering = env;
        lingering.insert("TARNEL_TEST_LINGER_MS", QString::number(timing::Scaled(60000)));
        QProcess first;
        first.setProcessEnvironment(lingering);
        first.start(Program(), QStringList());
        QVERIFY(first.waitForStarted());
        const QString data = dir.path() + "/share/TarnelPlayer";
        QVERIFY(timing::Until([&] { return QFileInfo::exists(data + "/instance.lock"); }, 20000));
        QVERIFY(timing::Until([&] { return HandedOver(env); }, 30000));
        QVERIFY(QFileInfo::exists(data + "/kx5.db"));
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(link, QStringList());
        QVERIFY(second.waitForFinished(timing::Scaled(60000)));
        const QString out = QString::fromUtf8(second.readAllStandardOutput());
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        first.kill();
        first.waitForFinished();
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(said.contains("handed over to the running instance"), qPrintable(said + out));
        QVERIFY2(!out.contains("window:"), qPrintable(out));
        QVERIFY(!QFileInfo::exists(dir.path() + "/share/course-player"));
    }

    // The socket a second start talks to is in a folder only this user can enter, and is its owner's
    // alone; the shared temporary folder holds none. Without the session's runtime folder it is in
    // the library's own folder, so that another user who makes a folder of a name the program would
    // choose in the temporary folder, first, keeps no start from handing over. A data folder too
    // deep for a socket's address hands over all the same.
    void instanceSocketIsInAFolderOfTheUsersOwn_data() {
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("squatted");
        QTest::addColumn<int>("depth"); // bytes of folder names between the test's folder and the data
        QTest::newRow("the session's") << true << false << 0;
        QTest::newRow("none: the data folder") << false << false << 0;
        QTest::newRow("none: another user's folder in the temporary folder") << false << true << 0;
        QTest::newRow("none: a data folder deeper than an address holds") << false << false << 120;
        QTest::newRow("the session's, a deep data folder") << true << false << 120;
    }
    void instanceSocketIsInAFolderOfTheUsersOwn() {
        QFETCH(bool, session);
        QFETCH(bool, squatted);
        QFETCH(int, depth);
        const QString squat = TempDir() + "/tarnelplayer-" + QString::number(::geteuid());
        if (squatted) {
            if (::geteuid() != 0)
                QSKIP("making a folder another user's takes root");
            QVERIFY(QDir().mkpath(squat));
            QVERIFY(::chmod(QFile::encodeName(squat).constData(), 0777) == 0);
            QVERIFY(::chown(QFile::encodeName(squat).constData(), 65534, 65534) == 0);
        }
        const auto unsquat = qScopeGuard([&] { QDir(squat).removeRecursively(); });
        QTemporaryDir dir;
        QString data = dir.path();
        for (int left = depth; left > 0; left -= 60)
            data += "/" + QString(qMin(left, 60), 'd');
        data += "/data";
        QVERIFY(QFile::encodeName(data + "/instance.socket").size() > (depth ? 107 : 0));
        const QString folder = session ? RuntimeDir() : data;
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        if (!session)
            env.remove("XDG_RUNTIME_DIR");
        env.insert("TARNEL_TEST_LINGER_MS", QString::number(timing::Scaled(60000)));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(Program(), QStringList());
        QVERIFY(p.waitForStarted());
        QVERIFY(timing::Until([&] { return QFileInfo::exists(data + "/instance.lock"); }, 20000));
        const bool handed = timing::Until([&] { return HandedOver(env); }, 30000);
        const QMap<QString, bool> sockets = Sockets(folder);
        const QMap<QString, bool> shared = Sockets(TempDir());
        p.kill();
        p.waitForFinished();
        QVERIFY(handed);
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(QFileInfo(folder).ownerId(), ::geteuid());
        if (session)
            qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
        else
            qunsetenv("XDG_RUNTIME_DIR");
        const QString path = Instance::SocketPath(data);
        qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
        QCOMPARE(QFileInfo(path).path(), folder);
        QVERIFY2(sockets.contains(QFileInfo(path).fileName()), qPrintable(sockets.keys().join(' ')));
        QVERIFY(sockets.value(QFileInfo(path).fileName()));
        QVERIFY2(shared.isEmpty(), qPrintable(shared.keys().join(' ')));
    }

    // A connection that says nothing, or trickles its line a byte at a time, holds its place only a
    // few seconds; no more than a few are held at once, and one past them is closed as it comes.
    // Once they are gone, a start hands over as ever.
    void instanceDropsIdleConnectionsAndCapsThem() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        QProcess p;
        QVERIFY(StartLingering(p, data));
        const QString path = SocketOf(data);
        constexpr int kPast = 3;
        std::vector<std::unique_ptr<QLocalSocket>> held;
        for (int i = 0; i < Instance::MaxConnections + kPast; ++i) {
            held.push_back(std::make_unique<QLocalSocket>());
            held.back()->connectToServer(path);
            QVERIFY(held.back()->waitForConnected(timing::Scaled(5000)));
        }
        QTimer trickle;
        connect(&trickle, &QTimer::timeout, this, [&] { held.front()->write("a"); });
        trickle.start(Instance::IdleMs / 10);
        const auto closed = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                if (held[size_t(i)]->state() == QLocalSocket::ConnectedState)
                    return false;
            return true;
        };
        const int all = Instance::MaxConnections + kPast;
        QVERIFY(timing::Until([&] { return closed(Instance::MaxConnections, all); }, 10000));
        for (int i = 0; i < Instance::MaxConnections; ++i)
            QVERIFY2(held[size_t(i)]->state() == QLocalSocket::ConnectedState,
                     qPrintable(QString::number(i)));
        QVERIFY(timing::Until([&] { return closed(0, Instance::MaxConnections); }, Instance::IdleMs + 20000));
        trickle.stop();
        QVERIFY(HandedOver(data));
        p.kill();
        p.waitForFinished();
    }

    // Hand-overs that fail together (a file gone, one that is no license, a damaged one) are said in
    // one dialog naming each file with what is wrong with it; a good one among them is imported. A
    // failure that comes while that dialog is open joins it: still one dialog.
    void badHandOversTogetherShareOneDialog() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        const QString good = dir.path() + "/good.license";
        const QString missing = dir.path() + "/missing.license";
        const QString notes = dir.path() + "/notes.license";
        const QString damaged = dir.path() + "/damaged.license";
        QVERIFY(WriteLicense(good));
        for (const auto& [file, bytes] :
             {std::pair<QString, QByteArray>{notes, "some notes, not a license"},
              {damaged, R"({"lid": "64b7f3a2c91e4d0012ab34cd", "courses": []})"}}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        QCOMPARE(Start(data, "en_GB.UTF-8").status, 0); // the first run asks the language
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        env.insert("TARNEL_TEST_LINGER_MS", QString::number(timing::Scaled(8000)));
        QProcess first;
        QVERIFY(StartAndWaitForAnswer(first, Program(), env));
        QCOMPARE(HandedOverTogether(SocketOf(data), {missing, notes, good, damaged}), 4);
        QByteArray out;
        QVERIFY(timing::Until(
            [&] {
                out += first.readAllStandardOutput();
                return out.contains("buttons: OK");
            },
            20000));
        QVERIFY(HandedOver(Environment(data, "en_GB.UTF-8"), Program(), {notes}));
        QVERIFY(first.waitForFinished(timing::Scaled(60000)));
        out += first.readAllStandardOutput();
        QCOMPARE(first.exitCode(), 0);
        const QString said = QString::fromUtf8(out);
        QCOMPARE(said.count("dialog:"), 1);
        const QString one = "<div><b>\u200E%1\u200E</b></div><div>%2</div>";
        const QString expected =
            one.arg("missing.license",
                    "The license file could not be opened: \u200ENo such file or directory\u200E") +
            one.arg("notes.license", "This file is not a course license.") +
            one.arg("damaged.license", "This course license is damaged or incomplete.");
        QVERIFY2(said.contains("dialog: <div>" + expected + "</div>\nbuttons: OK\n"), qPrintable(said));
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM courses"), QString("1"));
    }

    // A socket in the instance's place that another user made: a second start tells it nothing,
    // not even the file it was given, and ends as when no instance answers.
    void handOverRefusesAnotherUsersSocket() {
        if (::geteuid() != 0)
            QSKIP("giving a socket to another user takes root");
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        const QString license = dir.path() + "/entry.license";
        QVERIFY(WriteLicense(license));
        QVERIFY(QDir().mkpath(data));
        QLockFile held(data + "/instance.lock"); // a live process holds the library: this one
        QVERIFY(held.tryLock(0));
        qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
        const QString path = Instance::SocketPath(data);
        QVERIFY(!path.isEmpty());
        QLocalServer other;
        QLocalServer::removeServer(path);
        QVERIFY(other.listen(path));
        const uid_t nobody = 65534;
        QVERIFY(::chown(QFile::encodeName(path).constData(), nobody, nobody) == 0);
        QByteArray told;
        connect(&other, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* s = other.nextPendingConnection())
                connect(s, &QLocalSocket::readyRead, s, [&told, s] {
                    told += s->readAll();
                    s->write("ok\n");
                });
        });
        QProcess p;
        p.setProcessEnvironment(Environment(data, "en_GB.UTF-8"));
        p.start(Program(), {license});
        // The answering socket needs this event loop while the program waits.
        QVERIFY(timing::Until([&] { return p.state() == QProcess::NotRunning; }, 60000));
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitCode(), Main::ExitBusy);
        QVERIFY2(said.contains("does not answer"), qPrintable(said));
        QCOMPARE(told, QByteArray());
    }

    // A process of another user that reaches the running instance's socket (here through a folder
    // opened to it on purpose) gets no answer: the instance closes on it.
    void instanceRefusesAnotherUsersHandOver() {
        if (::geteuid() != 0)
            QSKIP("speaking as another user takes root");
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        QProcess p;
        QVERIFY(StartLingering(p, data));
        qputenv("XDG_RUNTIME_DIR", RuntimeDir().toLocal8Bit());
        const QString path = Instance::SocketPath(data);
        const QByteArray folder = QFile::encodeName(RuntimeDir());
        const QByteArray socket = QFile::encodeName(path);
        QVERIFY(::chmod(folder.constData(), 0711) == 0 && ::chmod(socket.constData(), 0777) == 0);
        const int stranger = AnsweredAs(65534, path);
        const int owner = AnsweredAs(::geteuid(), path);
        ::chmod(folder.constData(), 0700);
        p.kill();
        p.waitForFinished();
        QCOMPARE(owner, 1); // the way in was open: its own user is answered
        QCOMPARE(stranger, 0);
    }

    // A hand-over that comes before the window exists (here while the first run's language
    // chooser is open) waits for it, and its license is imported once the window is up.
    void earlyHandOverIsImportedOnceTheWindowIsUp() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        const QString license = dir.path() + "/entry.license";
        const QString go = dir.path() + "/go";
        QVERIFY(WriteLicense(license));
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        env.insert("TARNEL_TEST_HOLD_UNTIL", go);
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(Program(), QStringList());
        QVERIFY(first.waitForStarted());
        QVERIFY(timing::Until([&] { return QFileInfo::exists(data + "/instance.lock"); }, 20000));
        const bool handed = HandedOver(Environment(data, "en_GB.UTF-8"), Program(), {license});
        QFile(go).open(QIODevice::WriteOnly); // the language chooser may close now
        QVERIFY(first.waitForFinished(timing::Scaled(60000)));
        const QString out = QString::fromUtf8(first.readAllStandardOutput());
        QVERIFY(handed);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY2(out.contains("dialog: TarnelPlayer Language\n"), qPrintable(out));
        QVERIFY2(out.contains("window: shown"), qPrintable(out));
        QCOMPARE(Peek(data, "SELECT COUNT(*) FROM courses"), QString("1"));
    }

    // A restart that cannot start the new process says so, to the person and to a caller, instead
    // of leaving nothing running without a word.
    void failedRestartIsReported() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        QCOMPARE(Start(data, "en_GB.UTF-8").status, 0); // the first run stores English
        const QString copy = dir.path() + "/bin/tarnel-player-hooked";
        QVERIFY(QDir().mkpath(dir.path() + "/bin"));
        QVERIFY(QFile::copy(Program(), copy));
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        env.insert("TARNEL_TEST_LANGUAGE", "Farsi");
        env.insert("TARNEL_TEST_PRESS", "Restart");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(copy, QStringList());
        QVERIFY(p.waitForStarted());
        // Gone from the disk while it runs, as when the package is removed meanwhile.
        QVERIFY(QFile::remove(copy));
        QVERIFY(p.waitForFinished(timing::Scaled(60000)));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), Main::ExitRestart);
        QVERIFY2(said.contains("TarnelPlayer: could not start again"), qPrintable(said));
        QVERIFY2(out.contains("dialog: <div><div>The program could not start again. Please open it "
                              "yourself.</div></div>"),
                 qPrintable(out));
        QCOMPARE(StoredLanguage(data), QString("Farsi"));
    }

    // A lock left by a process that is gone does not stop the next start.
    void staleLockIsTakenOver() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        QCOMPARE(Start(data, "en_GB.UTF-8").status, 0);
        // The lock file as a live instance writes it, naming a process that does not exist.
        QFile lock(data + "/instance.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(999999) + "\nTarnelPlayer\n" + QSysInfo::machineHostName().toUtf8() +
                   "\n");
        lock.close();
        const Run run = Start(data, "en_GB.UTF-8");
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("window: shown"), qPrintable(run.out));
    }

    // A language picked on the settings page: "Restart" brings the program back in that language,
    // as a new instance of itself, with the rate and volume chosen in the run before (stored by its
    // close sequence, as at a close).
    void languageRestartComesBackInTheNewLanguage() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/data";
        // A first run in English stores the language.
        QCOMPARE(Start(data, "en_GB.UTF-8").status, 0);
        QCOMPARE(StoredLanguage(data), QString("English"));
        const QString log = dir.path() + "/out.txt";
        QProcess p;
        QProcessEnvironment env = Environment(data, "en_GB.UTF-8");
        env.insert("TARNEL_TEST_LANGUAGE", "Farsi");
        env.insert("TARNEL_TEST_PRESS", "Restart");
        env.insert("TARNEL_TEST_WATCH_CLOSE", "1");
        env.insert("TARNEL_TEST_RATE", "30"); // 3.5x
        env.insert("TARNEL_TEST_VOLUME", "27");
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(log);
        p.setStandardErrorFile(dir.path() + "/err.txt");
        p.start(Program(), QStringList());
        QVERIFY(p.waitForFinished(timing::Scaled(60000)));
        QCOMPARE(p.exitCode(), 0);
        const QString back = QString::fromUtf8("interface: تنظیمات");
        QVERIFY2(timing::Until([&] { return QString::fromUtf8(Contents(log)).contains(back); }, 60000),
                 qPrintable(QString::fromUtf8(Contents(log))));
        const QString out = QString::fromUtf8(Contents(log));
        // The question came in English, and only the new instance speaks Farsi.
        QVERIFY2(out.contains("dialog: <div>Language Change Restart.</div>"), qPrintable(out));
        QVERIFY2(out.contains("buttons: Later | Restart"), qPrintable(out));
        QVERIFY2(!out.contains("interface: Settings"), qPrintable(out));
        QCOMPARE(out.count("window: shown"), 1);
        QCOMPARE(StoredLanguage(data), QString("Farsi"));
        // The new instance came only once the old one had let go of the library.
        QVERIFY2(out.contains("closing: 0 other on this library\n"), qPrintable(out));
        QVERIFY2(!out.contains("closing: 1"), qPrintable(out));
        // The first run came with the defaults, the new instance with what the first one chose.
        QCOMPARE(out.count("player: rate "), 2);
        QVERIFY2(out.contains("player: rate 5 volume 50\n"), qPrintable(out));
        QVERIFY2(out.contains("player: rate 30 volume 27\n"), qPrintable(out));
        QVERIFY2(out.indexOf("player: rate 30") > out.indexOf("closing: 0"), qPrintable(out));
        QCOMPARE(Peek(data, "SELECT val FROM configs WHERE key='prate'"), QString("30"));
        QCOMPARE(Peek(data, "SELECT val FROM configs WHERE key='pgain'"), QString("27"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
