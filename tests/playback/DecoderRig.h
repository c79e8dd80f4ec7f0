#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "playback/Decoder.h"
#include "support/Recorder.h"

class Configs;

// The real decoder and player with a recorder of everything they report, for tests that play
// media through them.
class DecoderRig : public Recorder {
public:
    DecoderRig();
    ~DecoderRig();

    Decoder& D() { return *decoder; }
    Configs& Settings() { return *configs; }

    // Plays `file` (linked under a medium's name into a course folder) from `start` seconds.
    void Play(const QString& file, int start = 0);
    // Plays from a course folder that may not exist, under the given medium.
    void PlayIn(const QString& dir, const Medium& m, int start = 0);

    bool StopAndSettle(int ms = 5000) { return Settle(ms); }

private:
    std::unique_ptr<Configs> configs;
    std::unique_ptr<Decoder> decoder;
    QTemporaryDir folder;
    Medium medium;
    int linked = 0;
};
