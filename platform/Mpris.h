#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// What the desktop's media controls may ask of the player, and what they are told. The window
// fills the calls with its own controls, so a command from the desktop takes the same path as a
// click; it reports its state through Update. GUI thread only.
struct MediaControls {
    std::function<void()> raise;
    std::function<void()> quit;
    std::function<void(bool play)> play; // true: play, false: pause
    std::function<void()> toggle;
    std::function<void()> stop;
    std::function<void(qint64 seconds)> seekTo; // an absolute position in whole seconds
    std::function<void(double rate)> rate;
    std::function<void(double volume)> volume; // 0 .. 1
};

// The state the desktop shows.
struct MediaState {
    enum Status { Stopped, Playing, Paused };
    Status status = Stopped;
    qint64 position = 0; // seconds
    qint64 duration = 0; // seconds; 0 while nothing plays
    QString id;          // the content's id, hexadecimal
    QString title;
    QString course;
    QString artUrl; // a file URL of the course picture, or empty
    double rate = 1;
    double minimumRate = 0.5;
    double maximumRate = 3;
    double volume = 0.5;
};

class MprisRoot;
class MprisPlayer;

// The player on the session bus as an MPRIS 2 media player ("org.mpris.MediaPlayer2.tarnelplayer"),
// the interface Linux desktops use for media keys, the lock screen and panel controls. Without a
// session bus it does nothing.
class Mpris : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.mpris.MediaPlayer2.tarnelplayer";
    static constexpr const char* Path = "/org/mpris/MediaPlayer2";

    Mpris(MediaControls controls, const QString& desktopEntry, QObject* parent = nullptr);
    ~Mpris() override;

    bool Registered() const { return registered; }
    // The player's state now; changed properties are announced to the desktop.
    void Update(const MediaState& now);
    // A seek the desktop did not ask for (the user's, or a jump): announced as such.
    void Seeked(qint64 seconds);

    const MediaControls& Controls() const { return controls; }
    const MediaState& State() const { return state; }
    QString DesktopEntry() const { return desktopEntry; }
    QVariantMap Metadata() const;

private:
    void Changed(const QString& interface, const QVariantMap& properties);

    MediaControls controls;
    MediaState state;
    QString desktopEntry;
    QString service;
    bool registered = false;
    MprisRoot* root;
    MprisPlayer* player;
};
