/*
 * Plays one medium as a numbered run of the decoder. Start keeps the serial the decoder hands out
 * in `run`, and decoder reports carrying another serial are not passed on. Position reports first
 * reach the watch history, and the history then supplies the position that StorePosition writes to
 * `metas`. The play state shown outside changes through Indicate alone. Stop must store the
 * position and finish the history while `mid` and `reported` still describe the run.
 */
#include "app/PlaybackSession.h"

#include "base/Atomically.h"
#include "base/Configs.h"
#include "base/HandOver.h"
#include "playback/Decoder.h"

#include <QSqlQuery>
#include <QVariant>

#include <cstdlib>

namespace {

// The `metas` key of a medium's resume position.
constexpr int ResumeKey = 0;

} // namespace

PlaybackSession::PlaybackSession(ServiceClient* service,
                                 std::function<void(bool, const QByteArray&)> pauseFetch, QObject* parent)
    : QObject(parent), decoder(new Decoder), pauseFetch(std::move(pauseFetch)), history(service) {
    connect(decoder, &Decoder::Began, this, &PlaybackSession::Began);
    connect(decoder, &Decoder::Ended, this, &PlaybackSession::Ended);
    connect(decoder, &Decoder::Started, this, [this](int serial, int width, int height) {
        if (serial == run)
            emit Started(width, height);
    });
    connect(decoder, &Decoder::Downloading, this, [this](int serial, int seconds) {
        if (serial == run)
            emit Downloading(seconds);
    });
    // The hand-over is acquired before the serial is checked, so a report from a run that is no
    // longer current acquires it too. The error report below does the same.
    connect(decoder, &Decoder::Loading, this, [this](int serial, double fraction, const QString& text) {
        handover::Acquire();
        if (serial == run)
            emit Loading(fraction, text);
    });
    connect(decoder, &Decoder::Playing, this, [this](int serial, int seconds, bool afterSeek) {
        if (serial != run)
            return;
        // The history must take the report first, because StorePosition below reads the position
        // back from it.
        history.Played(seconds, afterSeek);
        reported = true;
        emit Playing(seconds, afterSeek);
        // The distance counts in both directions, so a jump back is stored as well. With 40
        // stored, a report of 54 writes nothing, while 55 or 25 does.
        if (std::abs(seconds - storedPosition) >= StoreEvery)
            StorePosition();
    });
    connect(decoder, qOverload<int, int, int, const QString&>(&Decoder::Error), this,
            [this](int serial, int code, int value, const QString& text) {
                handover::Acquire();
                if (serial == run)
                    emit Failed(code, value, text);
            });
}

// The decoder is created without a parent object, so it is deleted here.
PlaybackSession::~PlaybackSession() {
    delete decoder;
}

// Gives 0, the beginning, when the setting is off, the query fails or the medium has no stored
// row.
int PlaybackSession::ResumePosition(const QByteArray& id) {
    if (!CONFS->pcont)
        return 0;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=?"));
    q.addBindValue(id);
    q.addBindValue(ResumeKey);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

int PlaybackSession::Queued() const {
    return decoder->Pending();
}

void PlaybackSession::Start(const Medium& medium, const QString& folder) {
    mid = medium.id;
    pauseFetch(true, mid);
    decoder->SetFolder(folder);
    // With 15 seconds between stores this is -15, so even a first report of 0 is 15 away and gets
    // written.
    storedPosition = -StoreEvery; // the run's first report is stored
    reported = false;
    // The decoder's signals are queued to this thread, so none of the new run's reports can be
    // handled before `run` holds its serial.
    run = decoder->Start(medium, ResumePosition(mid));
}

void PlaybackSession::Pause() {
    if (decoder->OutputRunning())
        decoder->SetPlaying(false);
    Indicate(false);
}

// A second call finds `run` at 0 and does nothing, so the history is finished once per run.
void PlaybackSession::Stop(bool closing) {
    if (run == 0)
        return;
    // Leaving before the run said where it is keeps the place stored before.
    if (reported)
        StorePosition();
    // `reported` is handed over before it is cleared, as it tells the history whether this run
    // ever gave a position.
    history.Finish(mid, reported, closing);
    reported = false;
    decoder->Stop();
    // From here on, reports of the stopped run still waiting in the event queue no longer match
    // and are dropped.
    run = 0;
    if (closing) {
        // The wait blocks until the decoder's thread has ended.
        decoder->quit();
        decoder->wait();
    }
    pauseFetch(false, QByteArray());
}

void PlaybackSession::StorePosition() {
    const int position = history.Position();
    // The resume position and the history's own record are written in one block, so that they are
    // kept together.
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
    if (decoder->StopRequested()) {
        Indicate(false);
        return;
    }
    // The decoder is asked for the real output state rather than `playing`, and before SetPlaying
    // changes it.
    const bool was = decoder->OutputPlaying();
    decoder->SetPlaying(!was);
    Indicate(!was);
    // A user's pause is where a crash would hurt most to lose the place.
    if (was && reported)
        StorePosition();
}

// Gaining the focus turns the output on even if it was paused before. Every other case, including
// a gain while a stop is on its way, ends with the button showing paused.
void PlaybackSession::Focus(bool active) {
    if (active && !decoder->StopRequested()) {
        decoder->SetPlaying(true);
        Indicate(true);
        return;
    }
    if (!active && !decoder->StopRequested() && decoder->OutputRunning())
        decoder->SetPlaying(false);
    Indicate(false);
}

// A refused seek is dropped, not kept for later. With 90 seconds available, 90 is accepted and 91
// is not.
void PlaybackSession::SeekTo(int seconds, Seek rule) {
    if (decoder->SeekPending() || !decoder->IsOpen() || seconds > decoder->Available())
        return;
    decoder->RequestSeek(seconds, rule);
}

void PlaybackSession::SetGain(double gain) {
    decoder->SetGain(gain);
}

void PlaybackSession::SetRate(double rate) {
    decoder->SetRate(rate);
}

void PlaybackSession::SetSize(int width, int height) {
    decoder->SetSize(width, height);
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
    // While a stop is on its way, output and button are left alone, but Edge is still emitted.
    if (!decoder->StopRequested()) {
        if (on || decoder->OutputRunning())
            decoder->SetPlaying(on);
        Indicate(on);
    }
    emit Edge();
}

// The field is set before the signal, so a slot that calls IsPlaying sees the new value. The
// signal is also sent when the value did not change.
void PlaybackSession::Indicate(bool on) {
    playing = on;
    emit PlayingChanged(on);
}
