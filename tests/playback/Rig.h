#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "base/Edition.h"
#include "playback/Decoder.h"
#include "support/Recorder.h"
#include "support/SimWorld.h"
#include "tools/tarnel-remote/Simulator.h"

class Configs;

// The real decoder, player and downloader, fetching from the delivery hosts of the simulator on a
// loopback port, with a recorder of what the engine reports. The simulator lives on the test's
// thread, so waits run its events (Until).
class Rig : public Recorder {
public:
    static const char* const kLid;
    static const char* const kCid;
    static const char* const kMid;

    Rig();
    ~Rig();

    bool Ok() const { return problem.isEmpty(); }
    QString Problem() const { return problem; }

    Decoder& D() { return *decoder; }
    Configs& Settings() { return *configs; }
    remote::Simulator& Sim() { return *net.sim; }

    // Puts `source` on the delivery network as the medium; false on failure.
    bool Publish(const QString& source);
    // The local file of the medium, in the course folder (a different folder when `folder` is set).
    QString LocalPath() const;
    bool WriteLocal(const QByteArray& bytes);
    // Another course folder for the following runs; empty: the rig's own.
    void SetFolder(const QString& other) { courseFolder = other.isEmpty() ? folder.path() : other; }

    // Starts a run of the medium with the given server set and declared size.
    void Play(int mask, int declared, bool nullAudio = true, int start = 0);
    bool StopAndSettle(int ms = 10000) { return Settle(ms); }
    void Clear();

    // Requests that reached a delivery host, in order.
    QVector<remote::Request> Delivery() const;
    // The delivery URL the downloader builds for request `r` of the current medium.
    QString Url(int host, qint64 bytes, int r) const;
    void Script(const QByteArray& json);

private:
    // The hosts through the simulator's proxy, in plain http: no CA of its own to trust.
    Edition Hosts() const;

    QString problem;
    QTemporaryDir folder; // the course folder
    QString courseFolder;
    SimWorld net;
    std::unique_ptr<Configs> configs;
    std::unique_ptr<Decoder> decoder;
    Medium medium;
};

QByteArray FileHash(const QString& path);
QByteArray ReadAll(const QString& path);
