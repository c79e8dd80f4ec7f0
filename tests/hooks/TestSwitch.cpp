/*
 * Answers dialogs, adjusts the player and quits the program as environment variables ask, printing
 * what it meets as flushed lines. Each entry point does nothing unless On() holds. Closing,
 * clicking and quitting run from single-shot timers, so the hooks return first. pendingClicks ties
 * these together: Answer and Player raise it, a click made or the course's first outcome lowers
 * it, and QuitWhenShown keeps waiting until it is back at zero.
 */
#include "hooks/TestSwitch.h"

#include "app/CourseSession.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "ui/WMain.h"
#include "widgets/WDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace TestSwitch {

namespace {

void Print(const char* what, const QString& text) {
    std::printf("%s: %s\n", what, text.toUtf8().constData());
    std::fflush(stdout);
}

// The message of a message dialog, else its head line (the language chooser's body is a list).
QString Text(QDialog* dialog) {
    auto* w = qobject_cast<WDialog*>(dialog);
    // A dialog that is no WDialog is still reported, with empty text.
    if (!w)
        return QString();
    if (auto* label = qobject_cast<QLabel*>(w->Body()))
        return label->text();
    return w->Head()->text();
}

// Clicks asked for and not made yet; the switch's own quit waits for them. GUI thread only.
int pendingClicks = 0;

// A person's click can only come once the event loop runs; a quit asked for before that is lost.
void ClickInLoop(const QPointer<QPushButton>& button) {
    // The context is the application, not the button: a timer bound to the button would vanish
    // with it, the count would never drop and the quit would wait forever.
    QTimer::singleShot(100, QCoreApplication::instance(), [button] {
        if (!button) {
            --pendingClicks; // its dialog went first
            return;
        }
        // Level 0 means no exec() is running, only events processed by hand; the click stays
        // counted and is tried again 100 ms later.
        if (QThread::currentThread()->loopLevel() == 0) {
            ClickInLoop(button);
            return;
        }
        // Lowered first, since click() may run a nested event loop and return late; a quit timer
        // firing in there must not wait for this click.
        --pendingClicks;
        button->click();
    });
}

// Processes of this executable, other than this one, started with the same data folder.
int OthersOnThisLibrary() {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QByteArray mine = "TARNEL_DATA_DIR=" + qgetenv("TARNEL_DATA_DIR");
    const QString own = QString::number(QCoreApplication::applicationPid());
    int others = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Names such as "sys" convert to 0 and are skipped with the other entries that are no
        // process.
        if (pid == own || pid.toLongLong() <= 0 ||
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != self)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        // Entries are NUL-separated and compared whole, so a folder /tmp/a does not match /tmp/ab.
        // A process whose environment cannot be opened is not counted.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mine))
            ++others;
    }
    return others;
}

} // namespace

void WatchClose() {
    if (!On() || !qEnvironmentVariableIsSet("TARNEL_TEST_WATCH_CLOSE"))
        return;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        Print("closing", QStringLiteral("%1 other on this library").arg(OthersOnThisLibrary()));
    });
}

bool On() {
    return qEnvironmentVariableIsSet("TARNEL_TEST_DISMISS");
}

void DismissModal(QDialog* dialog) {
    if (!On())
        return;
    const QString until = qEnvironmentVariable("TARNEL_TEST_HOLD_UNTIL");
    // With the dialog as context, one destroyed earlier cancels the timer. While the awaited file
    // is absent, this starts over every 200 ms.
    QTimer::singleShot(200, dialog, [dialog, until] {
        if (!until.isEmpty() && !QFileInfo::exists(until)) {
            DismissModal(dialog);
            return;
        }
        Print("dialog", Text(dialog));
        dialog->close();
    });
}

void Answer(WDialog* dialog) {
    if (!On())
        return;
    Print("dialog", Text(dialog));
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    QStringList names;
    for (QPushButton* button : buttons)
        names << button->text();
    Print("buttons", names.join(QStringLiteral(" | ")));
    const QString press = qEnvironmentVariable("TARNEL_TEST_PRESS");
    for (QPushButton* button : buttons)
        if (!press.isEmpty() && button->text() == press) {
            ++pendingClicks;
            ClickInLoop(button);
        }
}

void QuitWhenShown(QWidget* window) {
    if (!On())
        return;
    // A test that talks to the running window meanwhile asks for longer.
    bool set = false;
    // An explicit 0 counts as set; an unset or non-numeric value gives 200 ms.
    const int linger = qEnvironmentVariableIntValue("TARNEL_TEST_LINGER_MS", &set);
    QTimer::singleShot(set ? linger : 200, window, [window] {
        if (pendingClicks > 0) {
            // Waits the whole delay again: with 500 ms, it looks at 500, 1000, 1500 and so on.
            QuitWhenShown(window);
            return;
        }
        Print("window", window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
        Print("interface", QCoreApplication::translate("SSettings", "Settings"));
        QCoreApplication::quit();
    });
}

void Player(Win* window) {
    if (!On())
        return;
    // Printed before the overrides below, so it shows the values the program came up with.
    Print("player", QStringLiteral("rate %1 volume %2").arg(CONFS->prate).arg(CONFS->pgain));
    bool set = false;
    const int rate = qEnvironmentVariableIntValue("TARNEL_TEST_RATE", &set);
    if (set)
        window->Main()->SetRate(rate);
    const int volume = qEnvironmentVariableIntValue("TARNEL_TEST_VOLUME", &set);
    if (set)
        window->Main()->SetGain(volume);
    if (!qEnvironmentVariableIsSet("TARNEL_TEST_OPEN"))
        return;
    QSqlQuery first(QStringLiteral("SELECT lid, cid FROM courses ORDER BY rowid LIMIT 1"));
    if (!first.next()) {
        Print("course", QStringLiteral("none"));
        return;
    }
    CourseSession* course = window->Session();
    // Raised only once a course is found; the return above leaves nothing for the quit to wait on.
    ++pendingClicks;
    // Offline comes before the opening from what is stored; only the first word counts.
    auto said = std::make_shared<bool>(false);
    // The three connections hold copies of this lambda, so the flag is shared. Offline followed by
    // Opened lowers the count once, not to -1.
    const auto tell = [said](const QString& how) {
        if (*said)
            return;
        *said = true;
        Print("course", how);
        --pendingClicks;
    };
    QObject::connect(course, &CourseSession::Opened, window, [tell] { tell(QStringLiteral("opened")); });
    QObject::connect(course, &CourseSession::Offline, window,
                     [tell](int error) { tell(QStringLiteral("offline %1").arg(error)); });
    QObject::connect(course, &CourseSession::Failed, window,
                     [tell](int code) { tell(QStringLiteral("failed %1").arg(code)); });
    const QByteArray lid = first.value(0).toByteArray();
    const QByteArray cid = first.value(1).toByteArray();
    // Runs from the event loop, after the outcome signals are connected.
    QTimer::singleShot(0, window, [window, lid, cid] { window->Course(lid, cid); });
}

void ChooseLanguage(QComboBox* languages) {
    const QString wanted = qEnvironmentVariable("TARNEL_TEST_LANGUAGE");
    if (!On() || wanted.isEmpty())
        return;
    languages->setCurrentText(wanted);
}

} // namespace TestSwitch
