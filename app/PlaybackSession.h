#pragma once

#include "app/WatchHistory.h"
#include "base/Medium.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class Engine;
class ServiceClient;

// One medium played at a time through the engine it owns: starting a run from the stored resume
// position, stopping it with the position and the watched spans kept, the one way to seek with
// its guard, play and pause with the window's focus policy, and the filter that lets only the
// current run's reports through (each carries its run's serial). GUI thread only; the engine
// runs on its own thread and reaches this object by queued signals. The window owns it and shows
// what it reports; it never touches a widget. The engine is made when first needed (its library
// may still be loading: `Preload` begins that as soon as the window has been painted); until then
// the controls are kept and handed to it as it is made.
class PlaybackSession : public QObject {
    Q_OBJECT
public:
    // The engine's seek rules: nearest keyframe, the keyframe before, the keyframe after.
    enum Seek : int { Nearest = 0, Backward = 1, Forward = 16 };
    // The resume position is also kept while playing, so that a crash or a kill loses at most this
    // many seconds.
    static constexpr int StoreEvery = 15;

    // `pauseFetch` pauses the background fetch of a medium's files while it plays (an empty id
    // resumes it).
    PlaybackSession(ServiceClient* service, std::function<void(bool pause, const QByteArray& mid)> pauseFetch,
                    QObject* parent = nullptr);
    ~PlaybackSession() override;

    // Begins loading the engine's library in the background, so that the first start need not
    // wait for it.
    void Preload();
    // Plays `medium` from the course folder `folder`, from its resume position when the settings
    // keep one. Without an engine (its library could not be loaded) the run fails with
    // `failure::EngineMissing`, from the event loop.
    void Start(const Medium& medium, const QString& folder);
    // Ends the run: the resume position is stored and the watched spans reported (only queued
    // when `closing`, which also ends the engine's thread).
    void Stop(bool closing);
    // Pauses the output without ending the run.
    void Pause();
    // Play or pause, as the play button does.
    void Toggle();
    // The window gained or lost the focus: with the setting that asks for it, playback follows.
    void Focus(bool active);
    // The one way to seek: refused while a seek is pending, the medium is not open, or `seconds`
    // lies beyond what has arrived.
    void SeekTo(int seconds, Seek rule = Nearest);
    void SetGain(double gain);
    void SetRate(double rate);
    void SetSize(int width, int height);
    // The open course's media path on the delivery network (taken by the next run).
    void SetBasePath(const QString& path);

    bool Active() const { return run != 0; }
    // Whether the output plays, as the play button shows it.
    bool IsPlaying() const { return playing; }
    int Position() const { return history.Position(); }
    // Runs still waiting in the engine's queue.
    int Queued() const;
    const WatchHistory& History() const { return history; }
    // The engine, made now if it was not yet; null when its library cannot be loaded.
    Engine* GetEngine();

signals:
    // The current run's reports, its serial checked.
    void Started(int width, int height);
    void Downloading(int seconds);
    void Loading(double fraction, const QString& text);
    void Playing(int seconds, bool afterSeek);
    void Failed(int code, int value, const QString& text);
    // The run began or reached its end; the output follows unless a stop is on its way.
    void Edge();
    // What the play button shows changed.
    void PlayingChanged(bool on);
    // The engine was made: who draws its pictures connects to it now.
    void EngineMade(Engine* engine);

private:
    // A run that could not begin for want of an engine; its failure is on its way.
    static constexpr int NoEngineRun = -1;

    bool Made();
    void Wire();
    void EngineFailed();
    // No engine, or it has no run to steer.
    bool Idle() const;
    void Began(int serial);
    void Ended(int serial);
    void RunPlays(bool on);
    void Indicate(bool on);
    void StorePosition();
    static int ResumePosition(const QByteArray& mid);

    Engine* engine = nullptr; // owned; its own thread; made when first needed
    QString engineError;      // why the engine's library could not be loaded
    // What the engine is told as it is made, and again each time it changes.
    QString basePath;
    double gain = 1.0;
    double rate = 1.0;
    int width = 0;
    int height = 0;
    std::function<void(bool, const QByteArray&)> pauseFetch;
    WatchHistory history;
    QByteArray mid;         // of the medium of the current run
    int run = 0;            // serial of the current run; 0 while none
    bool reported = false;  // the current run has reported a position
    int storedPosition = 0; // what the database holds as the current medium's resume position
    bool playing = false;   // what the play button shows
};
