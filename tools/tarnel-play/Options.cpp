/*
 * Turns the command line into an Options. A table of definitions feeds QCommandLineParser;
 * ParseOptions checks the syntax and the number of files, then Fill converts the values and leaves
 * the two groups of options that belong together to Remote and Queue. Options not given keep the
 * defaults of the struct. On failure the caller gets false and may hold a partly filled Options,
 * so it must not go on with it.
 */
#include "Options.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

struct OptionDef {
    const char* name;
    const char* help;
    const char* value; // null for switches
};

// A row here makes an option known to the parser and the help text; Fill, Remote or Queue must
// still read it by the same name.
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
    {"remote",
     "Fetch the medium from the delivery network while it plays: LID/CID/MID, 24 hexadecimal "
     "digits each (entry, course, content).",
     "ids"},
    {"mask", "Server set of the remote medium (bits 0 to 9).", "mask"},
    {"declared", "Declared size of the remote medium in bytes (0 to 2147483647).", "bytes"},
    {"folder", "Course folder holding the remote medium's file (default: a temporary one).", "dir"},
    {"pcache", "MiB awaited beyond the reader when it waits for data (1 to 100).", "mib"},
    {"queue", "Let the window's download queue fetch LID/CID/MID from the delivery network meanwhile.",
     "ids"},
    {"queue-size", "Size in bytes of the file the queue fetches.", "bytes"},
    {"queue-folder", "Course folder the queue fetches into.", "dir"},
    {"pulse", "Report the longest stall of the event loop's thread (a 5 ms timer's longest gap).", nullptr},
};

// Takes lower-case digits, which is why both callers lower the text before splitting it.
bool Hex24(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{24}$"));
    return hex.match(text).hasMatch();
}

// Sizes are 32-bit: a bigger or negative value is refused instead of wrapping.
bool Remote(const QCommandLineParser& p, Options& o) {
    const QStringList ids = p.value("remote").toLower().split('/');
    if (ids.size() != 3 || !Hex24(ids[0]) || !Hex24(ids[1]) || !Hex24(ids[2])) {
        std::fprintf(stderr, "--remote wants LID/CID/MID, 24 hexadecimal digits each\n");
        return false;
    }
    o.lid = ids[0];
    o.cid = ids[1];
    o.mid = ids[2];
    bool ok = false;
    // A missing --declared gives no number, so ok turns false and --remote is refused without it.
    const qint64 declared = p.value("declared").toLongLong(&ok);
    if (!ok || declared < 0 || declared > 2147483647) {
        std::fprintf(stderr, "--declared must be a size from 0 to 2147483647 bytes, not \"%s\"\n",
                     qPrintable(p.value("declared")));
        return false;
    }
    o.declared = static_cast<int>(declared);
    // The mask and pcache may be left out and then keep 1 and 0. A pcache of 0 cannot be asked for
    // by hand, since the struct uses it to mean that the setting stays as it is.
    if (p.isSet("mask")) {
        o.mask = p.value("mask").toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "--mask must be a whole number\n");
            return false;
        }
    }
    if (p.isSet("pcache")) {
        o.pcache = p.value("pcache").toInt(&ok);
        if (!ok || o.pcache < 1 || o.pcache > 100) {
            std::fprintf(stderr, "--pcache must lie between 1 and 100\n");
            return false;
        }
    }
    o.folder = p.value("folder");
    return true;
}

// The three queue options stand or fall together: a missing size fails to parse and a missing
// folder is empty, and either refuses the whole group.
bool Queue(const QCommandLineParser& p, Options& o) {
    const QStringList ids = p.value("queue").toLower().split('/');
    bool ok = false;
    o.queueSize = p.value("queue-size").toInt(&ok);
    if (ids.size() != 3 || !Hex24(ids[0]) || !Hex24(ids[1]) || !Hex24(ids[2]) || !ok || o.queueSize < 1 ||
        p.value("queue-folder").isEmpty()) {
        std::fprintf(stderr,
                     "--queue wants LID/CID/MID, --queue-size a positive size and --queue-folder a folder\n");
        return false;
    }
    // Joined again in lower case with the slashes that Background splits at.
    o.queue = ids.join('/');
    o.queueFolder = p.value("queue-folder");
    return true;
}

// Reads the first two parts and ignores further ones, which lets --seek carry its flags:
// "3000:60:1" gives a = 3000 and b = 60. A part that is no whole number leaves 0 in its variable
// and makes the result false.
bool Pair(const QString& text, QChar sep, int& a, int& b) {
    const QStringList parts = text.split(sep);
    bool ok1 = false, ok2 = false;
    if (parts.size() < 2)
        return false;
    a = parts[0].toInt(&ok1);
    b = parts[1].toInt(&ok2);
    return ok1 && ok2;
}

bool Fill(const QCommandLineParser& p, Options& o) {
    bool ok = true;
    // Reads the value as a double whatever the field's type, so an int field drops the fraction:
    // --quality 2.7 stores 2. The reference is stripped because decltype(field) is one, and the
    // cast needs the plain type. An option not given leaves its field alone; a bad one clears ok,
    // and the later numbers are still read.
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
        // Once ok is false, Pair and the group readers below are skipped, so their fields keep the
        // defaults.
        ok = ok && Pair(p.value("seek"), ':', o.seekAt, o.seekTo);
        // The flags are the optional third part: 3000:60:1 asks for second 60 with flag 1, while
        // 3000:60 leaves seekFlags at 0.
        const QStringList parts = p.value("seek").split(':');
        if (parts.size() > 2)
            o.seekFlags = parts[2].toInt();
    }
    if (p.isSet("pause"))
        ok = ok && Pair(p.value("pause"), ':', o.pauseAt, o.resumeAt);
    if (p.isSet("size"))
        ok = ok && Pair(p.value("size"), 'x', o.width, o.height);
    o.gpu = p.isSet("gpu");
    o.nullAudio = p.isSet("null-audio");
    o.frames = p.isSet("frames");
    o.mono = p.isSet("mono") ? 1 : 0;
    if (p.isSet("device"))
        o.device = p.value("device");
    if (p.isSet("sample"))
        o.sample = p.value("sample");
    if (p.isSet("remote"))
        ok = ok && Remote(p, o);
    if (p.isSet("queue"))
        ok = ok && Queue(p, o);
    o.pulse = p.isSet("pulse");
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
    p.addPositionalArgument("file", "The .vesk file to play (none with --remote).");
    // parse(), unlike process(), neither prints nor exits on its own, so errors come back here and
    // the caller chooses the exit code.
    const bool parsed = p.parse(args);
    const int files = p.isSet("remote") ? 0 : 1;
    // Fill comes last, so it sees just a command line with sound syntax and the right number of
    // files: none with --remote, otherwise one. A bare --help names no file, fails that count and
    // so gets the help text printed.
    if (!parsed || p.positionalArguments().size() != files || !Fill(p, out)) {
        std::fprintf(stderr, "%s\n%s", qPrintable(p.errorText()), qPrintable(p.helpText()));
        return false;
    }
    if (files)
        out.file = p.positionalArguments().first();
    return true;
}
