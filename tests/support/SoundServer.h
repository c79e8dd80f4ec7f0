#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A PulseAudio server of the test's own, with null sinks of the given names, listening on a socket
// in a folder of the caller's; so removing a sink or ending the server touches nothing else on the
// machine. Once started, PULSE_SERVER names it, for the sound library and for our own sink list.
class SoundServer {
public:
    SoundServer() = default;
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;
    ~SoundServer() { Kill(); }

    // Empty on success, else what went wrong; returns once every sink is listed.
    QString Start(const QString& folder, const QStringList& sinks);
    // pactl against this server; its standard output, trimmed.
    QString Pactl(const QStringList& args) const;
    void Kill();

private:
    QString socket;
    QProcess server;
};
