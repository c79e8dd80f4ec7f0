/*
 * Turns the command line into one call: PrintInfo for --info, Pack otherwise. A version option is
 * stripped from the front of the argument list, so what stays must be exactly input and output.
 * Problems go to stderr and the summary to stdout; when packing, exit code 2 means bad arguments,
 * 1 a failed pack and 0 success.
 */
#include "base/Build.h"
#include "tools/vesk-pack/Info.h"
#include "tools/vesk-pack/Packer.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int kDefaultFormatVersion = build::FormatVersion;

int Usage(QTextStream& err) {
    err << "usage: vesk-pack [--format-version N] INPUT OUTPUT\n"
           "       vesk-pack --info FILE\n"
           "INPUT holds one AAC audio track and at most one H.264 video track (MP4, M4A, MOV).\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);

    if (!args.isEmpty() && args.front() == QLatin1String("--info")) {
        if (args.size() != 2)
            return Usage(err);
        return PrintInfo(args[1]);
    }

    int version = kDefaultFormatVersion;
    if (!args.isEmpty() && args.front() == QLatin1String("--format-version")) {
        bool ok = false;
        // With no number after the option, ok stays false, so the -1 never reaches Pack; 256
        // parses but fails the range test.
        version = args.size() > 1 ? args[1].toInt(&ok) : -1;
        if (!ok || version < 0 || version > 255) {
            err << "vesk-pack: --format-version takes a number from 0 to 255\n";
            return 2;
        }
        args = args.mid(2);
    }
    // A leading -- at this point is an unknown option or a second one, as in --format-version 1
    // --info FILE.
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--")))
        return Usage(err);

    PackSummary s;
    const QString problem = Pack(args[0], args[1], version, &s);
    if (!problem.isEmpty()) {
        err << "vesk-pack: " << problem << "\n";
        return 1;
    }
    QTextStream(stdout) << args[1] << ": " << s.audioPackets << " audio and " << s.videoPackets
                        << " video packets (" << s.keyframes << " keyframes), " << s.seconds << " s, "
                        << s.bytes << " bytes\n";
    return 0;
}
