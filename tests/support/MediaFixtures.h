#pragma once

#include <QString>
#include <QStringList>

// Media made at test time: ffmpeg renders lavfi test patterns and a sine tone, the packing tool
// turns them into containers. Nothing is downloaded.
namespace fixtures {

struct RunResult {
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects its output.
RunResult Run(const QString& program, const QStringList& args);

// A program built into the build tree's bin directory (TARNEL_BIN_DIR).
QString Tool(const QString& name);

struct Source {
    int seconds = 2;
    bool video = true;
    int width = 320;
    int height = 240;
    int fps = 25;
    int gop = 25;  // frames between keyframes
    int crf = 23;  // x264 quality; lower makes bigger packets
    int noise = 0; // strength of grain added to the pattern (0: none); grain defeats compression
    int sampleRate = 44100;
    int channels = 2;
};

// `seconds` of 640x360 video at high quality under heavy grain: a few MiB, so that a progressive
// download has to wait for data in the middle of the file.
Source Grainy(int seconds);

struct Fixture {
    QString source; // the ffmpeg output (MP4 or M4A)
    QString vesk;   // the packed container
    QString error;  // empty when both were made
    bool Ok() const { return error.isEmpty(); }
};

// Renders the source (H.264 yuv420p + AAC, or AAC alone) into `dir`.
QString MakeSource(const QString& dir, const Source& s, QString* error);

// Source, then vesk-pack; returns both paths.
Fixture MakeFixture(const QString& dir, const Source& s);
Fixture MakeFixture(const QString& dir, int seconds, bool withVideo, int width = 320, int height = 240);

} // namespace fixtures
