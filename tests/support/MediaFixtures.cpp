/*
 * Produces media files by running external programs and checking what they leave behind.
 * `MakeSource` translates a `Source` into an ffmpeg command line, and `MakeFixture` feeds the
 * result to the packing tool. Both go through `Run`, which blocks until the program ends. Failures
 * travel back as text in `error`, not as exceptions.
 */
#include "support/MediaFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace fixtures {

Source Grainy(int seconds) {
    Source s;
    s.seconds = seconds;
    s.width = 640;
    s.height = 360;
    s.noise = 30;
    s.crf = 16;
    return s;
}

RunResult Run(const QString& program, const QStringList& args) {
    RunResult r;
    QProcess p;
    p.start(program, args);
    r.started = p.waitForStarted();
    if (!r.started) {
        r.err = p.errorString();
        return r;
    }
    // Closes the program's standard input, so that one reading from it sees the end instead of
    // waiting forever.
    p.closeWriteChannel();
    p.waitForFinished(-1); // the test's own time-out bounds a hang
    // A crash has no meaningful exit code and is reported as -1, which callers treat like any
    // other non-zero code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString Tool(const QString& name) {
    const QString dir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TARNEL_BIN_DIR"));
    return QDir(dir.isEmpty() ? QStringLiteral(".") : dir).filePath(name);
}

QString MakeSource(const QString& dir, const Source& s, QString* error) {
    // The name spells out the settings, so different sources can share a folder. The defaults give
    // `src_2s_320x240_r25_g25_q23_n0_44100hz_2ch.mp4`; without video, the picture settings are
    // left out.
    const QString name =
        s.video ? QStringLiteral("src_%1s_%2x%3_r%4_g%5_q%6_n%7_%8hz_%9ch.mp4")
                      .arg(s.seconds)
                      .arg(s.width)
                      .arg(s.height)
                      .arg(s.fps)
                      .arg(s.gop)
                      .arg(s.crf)
                      .arg(s.noise)
                      .arg(s.sampleRate)
                      .arg(s.channels)
                : QStringLiteral("src_%1s_%2hz_%3ch.m4a").arg(s.seconds).arg(s.sampleRate).arg(s.channels);
    const QString path = QDir(dir).filePath(name);
    // `-y` overwrites an existing file, so a source is rendered anew on each call. The log level
    // keeps `err` down to actual errors.
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    // The pattern has to be the first input and the tone the second: the `0:v` and `1:a` maps
    // below refer to them by position.
    if (s.video)
        args << "-f"
             << "lavfi"
             << "-i"
             << QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                    .arg(s.width)
                    .arg(s.height)
                    .arg(s.fps)
                    .arg(s.seconds);
    args << "-f"
         << "lavfi"
         << "-i"
         << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(s.sampleRate).arg(s.seconds);
    if (s.video)
        args << "-map"
             << "0:v"
             << "-map"
             << "1:a"
             << "-c:v"
             << "libx264"
             << "-preset"
             << "veryfast"
             << "-pix_fmt"
             << "yuv420p"
             << "-g" << QString::number(s.gop) << "-crf" << QString::number(s.crf);
    // The `t` flag changes the grain from frame to frame, so prediction from earlier frames gains
    // little and the packets stay big.
    if (s.video && s.noise > 0)
        args << "-vf" << QStringLiteral("noise=alls=%1:allf=t+u").arg(s.noise);
    // The tone source is mono; `-ac` spreads it over the requested number of channels.
    args << "-c:a"
         << "aac"
         << "-ac" << QString::number(s.channels) << "-b:a"
         << "96k" << path;
    const RunResult r = Run(QStringLiteral("ffmpeg"), args);
    if (!r.started || r.exitCode != 0 || !QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("ffmpeg failed (%1): %2").arg(r.exitCode).arg(r.err);
        return {};
    }
    return path;
}

Fixture MakeFixture(const QString& dir, const Source& s) {
    Fixture f;
    f.source = MakeSource(dir, s, &f.error);
    if (f.source.isEmpty())
        return f;
    // Same base name beside the source, with the last suffix replaced: `src_2s_44100hz_2ch.m4a`
    // becomes `src_2s_44100hz_2ch.vesk`.
    f.vesk = QFileInfo(f.source).completeBaseName().prepend(dir + QLatin1Char('/')) + QStringLiteral(".vesk");
    const RunResult r = Run(Tool(QStringLiteral("vesk-pack")), {f.source, f.vesk});
    // `vesk` stays filled in when packing fails, so callers have to ask `Ok()` and not look at the
    // path.
    if (!r.started || r.exitCode != 0 || !QFileInfo::exists(f.vesk))
        f.error = QStringLiteral("vesk-pack failed (%1): %2").arg(r.exitCode).arg(r.err);
    return f;
}

Fixture MakeFixture(const QString& dir, int seconds, bool withVideo, int width, int height) {
    Source s;
    s.seconds = seconds;
    s.video = withVideo;
    s.width = width;
    s.height = height;
    return MakeFixture(dir, s);
}

} // namespace fixtures
