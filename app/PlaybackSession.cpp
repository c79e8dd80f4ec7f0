/*
 * Drives one engine through its runs and relays its signals. Calls from the window go down to the
 * engine; its signals come back with a serial, which must equal `run` before a report is passed
 * on. Start sets `run` to the serial the engine returns and Stop sets it to 0, so a late report of
 * an ended run matches nothing. The position travels from Playing into the history and from there
 * to the `metas` table, where the next Start of the same medium reads it.
 */
#include "app/PlaybackSession.h"

#include "base/Atomically.h"
#include "base/Configs.h"
#include "base/Engine.h"
#include "base/EngineLibrary.h"
#include "base/Failure.h"
#include "base/HandOver.h"

#include <QSqlQuery>
#include <QVariant>

#include <cstdlib>

namespace {

// The `metas` key of a medium's resume position.
constexpr int ResumeKey = 0;

} // namespace

PlaybackSession::PlaybackSession(ServiceClient* service,
                                 std::function<void(bool, const QByteArray&)> pauseFetch, QObject* parent)
    : QObject(parent), pauseFetch(std::move(pauseFetch)), history(service) {}

PlaybackSession::~PlaybackSession() {
    delete engine;
}

void PlaybackSession::Preload() {
    EngineLibrary::Preload();
}

Engine* PlaybackSession::GetEngine() {
    Made();
    return engine;
}

bool PlaybackSession::Made() {
    if (engine)
        return true;
    // A failed creation leaves `engine` null, so the next call tries again; `engineError` keeps
    // the reason for the log.
    engine = EngineLibrary::Create(&engineError);
    if (!engine)
        return false;
    Wire();
    return true;
}

// Runs once per engine, straight after its creation, so no signal is connected twice. The settings
// kept so far go in before EngineMade tells others that the engine exists.
void PlaybackSession::Wire() {
    connect(engine, &Engine::Began, this, &PlaybackSession::Began);
    connect(engine, &Engine::Ended, this, &PlaybackSession::Ended);
    connect(engine, &Engine::Started, this, [this](int serial, int width, int height) {
        if (serial == run)
            emit Started(width, height);
    });
    connect(engine, &Engine::Downloading, this, [this](int serial, int seconds) {
        if (serial == run)
            emit Downloading(seconds);
    });
    connect(engine, &Engine::Loading, this, [this](int serial, double fraction, const QString& text) {
        // Comes before the serial is checked, so a report of an ended run takes this step too.
        handover::Acquire();
        if (serial == run)
            emit Loading(fraction, text);
    });
    connect(engine, &Engine::Playing, this, [this](int serial, int seconds, bool afterSeek) {
        if (serial != run)
            return;
        // The history takes the position first, because StorePosition reads it back from there.
        history.Played(seconds, afterSeek);
        reported = true;
        emit Playing(seconds, afterSeek);
        // The distance counts in both directions: with 100 stored, a report at 115 is written, and
        // so is a jump back to 40. Start sets the stored value to -15, so even a first report at 0
        // is 15 away and gets written.
        if (std::abs(seconds - storedPosition) >= StoreEvery)
            StorePosition();
    });
    connect(engine, &Engine::Error, this, [this](int serial, int code, int value, const QString& text) {
        handover::Acquire();
        if (serial == run)
            emit Failed(code, value, text);
    });
    engine->SetBasePath(basePath);
    engine->SetGain(gain);
    engine->SetRate(rate);
    // Both are 0 until SetSize was called; the engine is then left without a size.
    if (width > 0 && height > 0)
        engine->SetSize(width, height);
    emit EngineMade(engine);
}

bool PlaybackSession::Idle() const {
    return !engine || engine->StopRequested();
}

int PlaybackSession::ResumePosition(const QByteArray& id) {
    if (!CONFS->pcont)
        return 0;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=?"));
    q.addBindValue(id);
    q.addBindValue(ResumeKey);
    // A failed query and a medium with no row both give 0, the beginning.
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

int PlaybackSession::Queued() const {
    return engine ? engine->Pending() : 0;
}

void PlaybackSession::Start(const Medium& medium, const QString& folder) {
    // Leaves before the fetch is paused and before `mid` changes, so a start without an engine has
    // nothing to undo.
    if (!Made()) {
        EngineFailed();
        return;
    }
    mid = medium.id;
    pauseFetch(true, mid);
    engine->SetFolder(folder);
    storedPosition = -StoreEvery; // the run's first report is stored
    reported = false;
    // The engine's reports are queued to this thread, so `run` already holds the new serial when
    // the first of them is handled.
    run = engine->Start(medium, ResumePosition(mid));
}

// Reported as the engine reports its own failures: from the event loop, once the window has taken
// the medium it asked for, and only while no other start or stop came in between.
void PlaybackSession::EngineFailed() {
    qWarning("The playback engine could not be loaded: %s", qUtf8Printable(engineError));
    run = NoEngineRun;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A stop has set `run` to 0 by now, or a later start has given it a real serial;
            // either one silences this failure. Two failed starts in a row emit it once, since the
            // first call resets `run`.
            if (run != NoEngineRun)
                return;
            run = 0;
            emit Failed(failure::EngineMissing, 0, QString());
        },
        Qt::QueuedConnection);
}

void PlaybackSession::Pause() {
    if (engine && engine->OutputRunning())
        engine->SetPlaying(false);
    Indicate(false);
}

void PlaybackSession::Stop(bool closing) {
    // Such a run has no position to store and no engine to stop. With `run` at 0 the next test
    // returns, and the queued failure finds its mark gone.
    if (run == NoEngineRun)
        run = 0;
    if (run == 0)
        return;
    // Leaving before the run said where it is keeps the place stored before.
    if (reported)
        StorePosition();
    history.Finish(mid, reported, closing);
    reported = false;
    engine->Stop();
    run = 0;
    if (closing) {
        // The wait blocks until the engine's thread has ended, so closing goes on only after that.
        engine->quit();
        engine->wait();
    }
    pauseFetch(false, QByteArray());
}

void PlaybackSession::StorePosition() {
    const int position = history.Position();
    // The resume position and what the history keeps for the same medium are written in one step.
    Atomically([&] {
        QSqlQuery q;
        q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, ?, ?)"));
        q.addBindValue(mid);
        q.addBindValue(ResumeKey);
        q.addBindValue(position);
        q.exec();
        history.Keep(mid);
    });
    storedPosition = position;
}

void PlaybackSession::Toggle() {
    if (Idle()) {
        Indicate(false);
        return;
    }
    // Read before the output is switched, so that the button and the storing below both go by the
    // state the user acted on.
    const bool was = engine->OutputPlaying();
    engine->SetPlaying(!was);
    Indicate(!was);
    // A user's pause is where a crash would hurt most to lose the place.
    if (was && reported)
        StorePosition();
}

// Gaining the focus plays only a run that is not being stopped. In every other case the button
// ends up showing pause, even when there was no output to halt.
void PlaybackSession::Focus(bool active) {
    if (active && !Idle()) {
        engine->SetPlaying(true);
        Indicate(true);
        return;
    }
    if (!active && !Idle() && engine->OutputRunning())
        engine->SetPlaying(false);
    Indicate(false);
}

// Refused requests are dropped, not kept for later. With 120 seconds available, a seek to 120 goes
// through and one to 121 does not.
void PlaybackSession::SeekTo(int seconds, Seek rule) {
    if (!engine || engine->SeekPending() || !engine->IsOpen() || seconds > engine->Available())
        return;
    engine->RequestSeek(seconds, rule);
}

void PlaybackSession::SetGain(double value) {
    gain = value;
    if (engine)
        engine->SetGain(value);
}

void PlaybackSession::SetRate(double value) {
    rate = value;
    if (engine)
        engine->SetRate(value);
}

void PlaybackSession::SetSize(int w, int h) {
    width = w;
    height = h;
    if (engine)
        engine->SetSize(w, h);
}

void PlaybackSession::SetBasePath(const QString& path) {
    basePath = path;
    if (engine)
        engine->SetBasePath(path);
}

void PlaybackSession::Began(int serial) {
    if (serial == run)
        RunPlays(true);
}

void PlaybackSession::Ended(int serial) {
    if (serial == run)
        RunPlays(false);
}

// A run plays from its beginning and pauses at its end, unless a stop is already on its way.
void PlaybackSession::RunPlays(bool on) {
    if (!Idle()) {
        // The beginning always sets the output going; the end only halts one that is running.
        if (on || engine->OutputRunning())
            engine->SetPlaying(on);
        Indicate(on);
    }
    // Emitted also when a stop is on its way; only the output and the button are left alone then.
    emit Edge();
}

// The signal goes out on each call, even when the value stays the same, so its receivers must bear
// repeats.
void PlaybackSession::Indicate(bool on) {
    playing = on;
    emit PlayingChanged(on);
}
