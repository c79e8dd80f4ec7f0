#include "Options.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace {

struct OptionDef {
    const char* name;
    const char* help;
    const char* value; // null for switches
};

const OptionDef definitions[] = {
    {"rate", "Playback rate (0.5 to 4).", "rate"},
    {"volume", "Volume factor 0 to 1.", "gain"},
    {"start", "Start position in seconds.", "seconds"},
    {"seek", "Seek to SECONDS at MS wall-clock milliseconds after the start: MS:SECONDS[:FLAGS].", "when"},
    {"pause", "Pause at MS and resume at MS2: MS:MS2.", "when"},
    {"stop", "Stop at MS wall-clock milliseconds after the start.", "ms"},
    {"gpu", "Deliver planar YUV frames (OpenGL renderer) instead of scaled RGB.", nullptr},
    {"size", "Target size of the painter path, WxH.", "size"},
    {"quality", "Scaler quality 1 bicubic, 2 bilinear, 3 neighbour.", "n"},
    {"null-audio", "Consume audio as fast as it comes, without a device.", nullptr},
    {"frames", "Print a line for every painted frame.", nullptr},
    {"device", "Output device name (realm \"default\").", "name"},
    {"amp", "Amplification setting (volume x (amp + 1)).", "n"},
    {"arate", "Output sample rate (0: the device's).", "hz"},
    {"mono", "Mix down to one channel.", nullptr},
    {"sample", "Sample type: Auto, Int16, Int32, Float, UInt8.", "type"},
};

bool Pair(const QString& text, QChar sep, int& a, int& b) {
    const QStringList parts = text.split(sep);
    bool ok1 = false, ok2 = false;
    if (parts.size() < 2) return false;
    a = parts[0].toInt(&ok1);
    b = parts[1].toInt(&ok2);
    return ok1 && ok2;
}

bool Fill(const QCommandLineParser& p, Options& o) {
    bool ok = true;
    auto number = [&](const char* name, auto& field) {
        if (p.isSet(name)) {
            bool good = false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(p.value(name).toDouble(&good));
            ok = ok && good;
        }
    };
    number("rate", o.rate);
    number("volume", o.volume);
    number("start", o.start);
    number("stop", o.stopAt);
    number("quality", o.quality);
    number("amp", o.amp);
    number("arate", o.arate);
    if (p.isSet("seek")) {
        ok = ok && Pair(p.value("seek"), ':', o.seekAt, o.seekTo);
        const QStringList parts = p.value("seek").split(':');
        if (parts.size() > 2) o.seekFlags = parts[2].toInt();
    }
    if (p.isSet("pause")) ok = ok && Pair(p.value("pause"), ':', o.pauseAt, o.resumeAt);
    if (p.isSet("size")) ok = ok && Pair(p.value("size"), 'x', o.width, o.height);
    o.gpu = p.isSet("gpu");
    o.nullAudio = p.isSet("null-audio");
    o.frames = p.isSet("frames");
    o.mono = p.isSet("mono") ? 1 : 0;
    if (p.isSet("device")) o.device = p.value("device");
    if (p.isSet("sample")) o.sample = p.value("sample");
    return ok;
}

} // namespace

bool ParseOptions(const QStringList& args, Options& out) {
    QCommandLineParser p;
    p.setApplicationDescription("Plays a course media file with the player's engine, without a window.");
    p.addHelpOption();
    for (const OptionDef& s : definitions)
        p.addOption(s.value ? QCommandLineOption(s.name, s.help, s.value)
                            : QCommandLineOption(s.name, s.help));
    p.addPositionalArgument("file", "The .vesk file to play.");
    if (!p.parse(args) || p.positionalArguments().size() != 1 || !Fill(p, out)) {
        std::fprintf(stderr, "%s\n%s", qPrintable(p.errorText()), qPrintable(p.helpText()));
        return false;
    }
    out.file = p.positionalArguments().first();
    return true;
}
