/*
 * Carries state and commands between the player and the desktop over D-Bus. On the way out, Update
 * keeps the window's new state, compares it with the last one and sends the differences in one
 * signal. On the way in, the two adaptors answer reads from that stored state and turn commands
 * into the window's callbacks. The stored state changes only through Update, so a command shows
 * its effect once the window reports back. The window counts in seconds and the bus in
 * microseconds; the conversion happens here.
 */
#include "platform/Mpris.h"

#include "platform/MprisAdaptors.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 MicrosPerSecond = 1000000;
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString StatusName(MediaState::Status s) {
    switch (s) {
    case MediaState::Playing:
        return QStringLiteral("Playing");
    case MediaState::Paused:
        return QStringLiteral("Paused");
    case MediaState::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// With id "3fa2" the path ends in "/content/3fa2". An object path allows only letters, digits,
// underscores and slashes, which a hexadecimal id keeps to, and may not end in a slash, so an
// empty id needs a path of its own.
QString TrackPath(const QString& id) {
    return id.isEmpty() ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                        : QStringLiteral("/org/tarnel/TarnelPlayer/content/") + id;
}

} // namespace

Mpris::Mpris(MediaControls c, const QString& entry, QObject* parent)
    : QObject(parent), controls(std::move(c)), desktopEntry(entry), root(new MprisRoot(this)),
      player(new MprisPlayer(this)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The object goes up before the name is claimed, so a desktop that reacts to the name finds
    // something to ask.
    if (!bus.registerObject(QString::fromLatin1(Path), this, QDBusConnection::ExportAdaptors))
        return;
    // A second player on the same bus (another library) takes a name of its own.
    service = QString::fromLatin1(Service);
    if (!bus.registerService(service)) {
        service += QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        if (!bus.registerService(service))
            return;
    }
    // Until this is set, Changed and Seeked send nothing.
    registered = true;
}

Mpris::~Mpris() {
    if (!registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes first, so no one is led to an object already withdrawn.
    bus.unregisterService(service);
    bus.unregisterObject(QString::fromLatin1(Path));
}

QVariantMap Mpris::Metadata() const {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackPath(state.id))));
    if (state.id.isEmpty())
        return m;
    m.insert(QStringLiteral("mpris:length"), state.duration * MicrosPerSecond);
    m.insert(QStringLiteral("xesam:title"), state.title);
    m.insert(QStringLiteral("xesam:album"), state.course);
    if (!state.artUrl.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"), state.artUrl);
    return m;
}

void Mpris::Update(const MediaState& now) {
    QVariantMap changed;
    const MediaState was = state;
    // Stored before the comparisons, because Metadata() below reads `state`, not `now`.
    state = now;
    if (was.status != now.status)
        changed.insert(QStringLiteral("PlaybackStatus"), StatusName(now.status));
    if (was.id != now.id || was.title != now.title || was.course != now.course ||
        was.duration != now.duration || was.artUrl != now.artUrl) {
        changed.insert(QStringLiteral("Metadata"), Metadata());
        // These three depend on the id alone but go out with any change of the metadata.
        changed.insert(QStringLiteral("CanPlay"), !now.id.isEmpty());
        changed.insert(QStringLiteral("CanPause"), !now.id.isEmpty());
        changed.insert(QStringLiteral("CanSeek"), !now.id.isEmpty());
    }
    if (was.rate != now.rate)
        changed.insert(QStringLiteral("Rate"), now.rate);
    if (was.volume != now.volume)
        changed.insert(QStringLiteral("Volume"), now.volume);
    // Position is read when wanted, never announced: a desktop keeps its own clock between seeks.
    if (!changed.isEmpty())
        Changed(PlayerInterface, changed);
}

// `state` is left alone, so a later read of Position still gives the last Update's value.
void Mpris::Seeked(qint64 seconds) {
    if (registered)
        emit player->Seeked(seconds * MicrosPerSecond);
}

void Mpris::Changed(const QString& interface, const QVariantMap& properties) {
    if (!registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(Path),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument would name properties to be fetched again; it is empty because the new
    // values are sent along.
    signal << interface << properties << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// ---- the adaptors: each call goes to the window's own controls ----

MprisRoot::MprisRoot(Mpris* o) : QDBusAbstractAdaptor(o), owner(o) {}

QString MprisRoot::DesktopEntry() const {
    return owner->DesktopEntry();
}

void MprisRoot::Raise() {
    // An empty std::function throws when called, so a callback the window left unset is skipped,
    // here and in the other commands.
    if (owner->Controls().raise)
        owner->Controls().raise();
}

void MprisRoot::Quit() {
    if (owner->Controls().quit)
        owner->Controls().quit();
}

MprisPlayer::MprisPlayer(Mpris* o) : QDBusAbstractAdaptor(o), owner(o) {}

QString MprisPlayer::PlaybackStatus() const {
    return StatusName(owner->State().status);
}

double MprisPlayer::Rate() const {
    return owner->State().rate;
}

void MprisPlayer::SetRate(double rate) {
    const MediaState& s = owner->State();
    // Outside the player's range is ignored, as the interface asks; 0 would mean pause. Not a
    // number compares false with both ends, so it is turned away on its own.
    if (!std::isfinite(rate) || rate < s.minimumRate || rate > s.maximumRate || !owner->Controls().rate)
        return;
    owner->Controls().rate(rate);
}

QVariantMap MprisPlayer::Metadata() const {
    return owner->Metadata();
}

double MprisPlayer::Volume() const {
    return owner->State().volume;
}

// 1.4 becomes 1 and -0.2 becomes 0. A NaN would slip through std::clamp unchanged, as its
// comparisons are false.
void MprisPlayer::SetVolume(double volume) {
    // An invalid value is ignored, as the interface asks; an infinite one is not "the loudest".
    if (std::isfinite(volume) && owner->Controls().volume)
        owner->Controls().volume(std::clamp(volume, 0.0, 1.0));
}

qlonglong MprisPlayer::Position() const {
    return owner->State().position * MicrosPerSecond;
}

double MprisPlayer::MinimumRate() const {
    return owner->State().minimumRate;
}

double MprisPlayer::MaximumRate() const {
    return owner->State().maximumRate;
}

bool MprisPlayer::HasMedium() const {
    return !owner->State().id.isEmpty();
}

void MprisPlayer::Pause() {
    if (HasMedium() && owner->Controls().play)
        owner->Controls().play(false);
}

void MprisPlayer::PlayPause() {
    if (HasMedium() && owner->Controls().toggle)
        owner->Controls().toggle();
}

void MprisPlayer::Stop() {
    if (HasMedium() && owner->Controls().stop)
        owner->Controls().stop();
}

void MprisPlayer::Play() {
    if (HasMedium() && owner->Controls().play)
        owner->Controls().play(true);
}

void MprisPlayer::Seek(qlonglong offset) {
    if (!HasMedium() || !owner->Controls().seekTo)
        return;
    const MediaState& s = owner->State();
    // Dividing first keeps a huge offset from overflowing the sum, and drops fractions: 1500000
    // counts as 1. At position 50 of 60, an offset of 20000000 aims at 70 and ends at 59. With
    // duration 0 the upper bound is held at 0, since std::clamp needs its bounds in order.
    const qint64 target = s.position + offset / MicrosPerSecond;
    // Past the end is the next track's business; there is none, so it stops at the end.
    owner->Controls().seekTo(std::clamp<qint64>(target, 0, std::max<qint64>(s.duration - 1, 0)));
}

void MprisPlayer::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    const MediaState& s = owner->State();
    // The path check drops a request meant for a track that has since changed. The sign is tested
    // before dividing, since -500000 would become 0. Unlike in Seek, nothing is clamped: with a
    // duration of 60, 59999999 goes to 59 and 60000000 is ignored.
    if (!HasMedium() || track.path() != TrackPath(s.id) || position < 0 ||
        position / MicrosPerSecond >= s.duration || !owner->Controls().seekTo)
        return;
    owner->Controls().seekTo(position / MicrosPerSecond);
}
