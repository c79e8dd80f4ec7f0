/*
 * Presents the player on D-Bus as two interfaces, one for the application and one for playback. Qt
 * exports what the meta-object declares: properties are read and written through the named getters
 * and setters, public slots become remote methods, and the signal goes out on the bus. Each
 * adaptor keeps a pointer to the Mpris it was made for, while answers that never change stand
 * inline.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class Mpris;

// org.mpris.MediaPlayer2: the application as a whole.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    MprisRoot(Mpris* owner);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("TarnelPlayer"); }
    QString DesktopEntry() const;
    // Both lists are empty, which tells clients that there is nothing to offer to OpenUri.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    Mpris* owner;
};

// org.mpris.MediaPlayer2.Player: playback.
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ False)
    Q_PROPERTY(bool CanGoPrevious READ False)
    Q_PROPERTY(bool CanPlay READ HasMedium)
    Q_PROPERTY(bool CanPause READ HasMedium)
    Q_PROPERTY(bool CanSeek READ HasMedium)
    Q_PROPERTY(bool CanControl READ True)
public:
    MprisPlayer(Mpris* owner);

    QString PlaybackStatus() const;
    double Rate() const;
    void SetRate(double rate);
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;
    double MinimumRate() const;
    double MaximumRate() const;
    // Q_PROPERTY needs a named getter even for a constant, so False and True serve the
    // capabilities that never change.
    bool False() const { return false; }
    bool True() const { return true; }
    // Read by CanPlay, CanPause and CanSeek alike, so a client sees these three change together.
    bool HasMedium() const;

public Q_SLOTS:
    // Empty but still callable, in step with CanGoNext and CanGoPrevious, which report false.
    void Next() {}
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& track, qlonglong position);
    void OpenUri(const QString&) {}

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    Mpris* owner;
};
