// The packing tool against the reader: what comes out of a packed file is what the source held,
// in the order and with the table layout the format prescribes; unsupported inputs are refused.
#include "playback/VeskReader.h"
#include "support/MediaFixtures.h"
#include "support/MediaPackets.h"

#include <cmath>
#include <map>
#include <set>

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

// roundTrip() expects these marks to pass from a source packet to its packed one unchanged. The
// key flag is kept out because it follows another rule: expected on every audio packet, copied
// from the source for video.
constexpr int kPrefixFlags = AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_DISPOSABLE;

// Copies the bytes into an array of its own, so the result can be compared after the parameters it
// came from are gone.
QByteArray Extradata(const AVCodecParameters* par) {
    return QByteArray(reinterpret_cast<const char*>(par->extradata), par->extradata_size);
}

// One table entry as stored: nibble is the high half of the lead byte and picks the width of the
// size field, kind is the low half. size is widened to 32 bits whatever its stored width, and
// counts one byte more than the packet's payload.
struct RawEntry {
    int nibble;
    int kind;
    quint32 size;
};

// The table exactly as written, parsed without the reader.
std::vector<RawEntry> RawTable(const QByteArray& file) {
    // Walks the fixed header first, since the two extradata blocks have variable length and the
    // table begins right after them. Going through VeskReader here would let a mistake shared by
    // writer and reader go unnoticed.
    QDataStream ds(file);
    ds.setByteOrder(QDataStream::BigEndian);
    // Four bytes of magic and one of version, which header() checks separately.
    ds.skipRawData(5);
    quint8 hasVideo;
    // videoCount has to start at 0: an audio-only file has no video block to fill it, and the loop
    // below adds both counts.
    quint32 seconds, audioCount, videoCount = 0;
    quint16 fmt, extra, channels, rate, w, h;
    ds >> hasVideo >> seconds >> audioCount >> fmt >> extra;
    ds.skipRawData(extra);
    ds >> channels >> rate;
    if (hasVideo) {
        ds >> videoCount >> fmt >> extra;
        ds.skipRawData(extra);
        ds >> w >> h;
    }
    std::vector<RawEntry> out;
    for (quint32 i = 0; i < audioCount + videoCount; ++i) {
        quint8 lead;
        ds >> lead;
        // A lead byte of 0x21, for example, gives nibble 2 and kind 1, so a 16-bit size follows.
        RawEntry e{lead >> 4, lead & 0x0F, 0};
        if (e.nibble == 1) {
            quint8 s;
            ds >> s;
            e.size = s;
        } else if (e.nibble == 2) {
            quint16 s;
            ds >> s;
            e.size = s;
        } else if (e.nibble == 3) {
            // QDataStream has no 24-bit type, so the size is read as a high byte and a 16-bit
            // rest: 0x01 and 0x0002 make 65538.
            quint8 hi;
            quint16 lo;
            ds >> hi >> lo;
            e.size = quint32(hi) << 16 | lo;
        } else {
            // Any other nibble is read as a full 32-bit size; Narrowest() uses 0 for that case.
            ds >> e.size;
        }
        out.push_back(e);
    }
    // The stream keeps its first error, so one check at the end covers all the reads above. A
    // truncated file yields an empty table, which the caller has to test for.
    return ds.status() == QDataStream::Ok ? out : std::vector<RawEntry>{};
}

// The nibble the smallest sufficient size field must have: 255 gives 1, 256 gives 2, 65536 gives
// 3, and from 0x1000000 on the result is 0, the 32-bit form.
int Narrowest(quint32 size) {
    return size <= 0xFF ? 1 : size <= 0xFFFF ? 2 : size <= 0xFFFFFF ? 3 : 0;
}

// Turns the "label: value" lines of --info into a map, splitting at the first ": " so that a value
// may hold more of them. Lines without a label are dropped. The tests look labels up with at(), so
// a missing one throws instead of comparing as an empty string.
std::map<QString, QString> InfoLines(const QString& text) {
    std::map<QString, QString> m;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QLatin1String(": "));
        if (colon > 0)
            m[line.left(colon)] = line.mid(colon + 2);
    }
    return m;
}

} // namespace

// Qt Test runs initTestCase() first and then the other slots. The shared video fixture is read by
// several of them, so no test may change its files; tests that need other material build it in the
// same temporary directory, which is deleted along with this object.
class TestVeskPack : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Holds the paths of the encoded source and of the file packed from it, or the error if making
    // them failed.
    fixtures::Fixture video;

private slots:
    void initTestCase();
    void roundTrip();
    void header();
    void tableWidths();
    void audioOnly();
    void info();
    void formatVersion();
    void unsupported_data();
    void unsupported();
    void usage();
};

void TestVeskPack::initTestCase() {
    QVERIFY(dir.isValid());
    fixtures::Source s;
    // The length is repeated as a literal in roundTrip(), header() and info(), so changing it here
    // means changing it there.
    s.seconds = 4;
    video = fixtures::MakeFixture(dir.path(), s);
    // A failure here makes Qt Test skip the remaining tests, so they can rely on both files being
    // present.
    QVERIFY2(video.Ok(), qPrintable(video.error));
}

// Goes through the packed packets once with two cursors, a and v, each pointing at the next source
// packet of its stream. The interleaving is checked by comparing a with the number of audio
// packets that should have come first.
void TestVeskPack::roundTrip() {
    const MediaPackets src = ReadSource(video.source);
    const MediaPackets out = ReadVesk(video.vesk);
    QVERIFY2(src.error.isEmpty(), qPrintable(src.error));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const auto srcAudio = src.Stream(0);
    const auto srcVideo = src.Stream(1);
    // Keeps the loops below from passing on nearly empty input, and keeps the division for apd
    // away from zero.
    QVERIFY(srcAudio.size() > 100);
    QVERIFY(srcVideo.size() > 50);
    QCOMPARE(out.packets.size(), srcAudio.size() + srcVideo.size());

    // Average length of an audio packet in microseconds, rounded down: 174 packets in 4 s would
    // give 22988. Packed timestamps are multiples of this value and not the source's own times.
    const int64_t apd = int64_t(std::llround(4.0 * 1000000)) / int64_t(srcAudio.size());
    size_t a = 0;
    size_t v = 0;
    for (size_t j = 0; j < out.packets.size(); ++j) {
        const MediaPacket& p = out.packets[j];
        if (p.stream == 0) {
            const MediaPacket& s = *srcAudio[a];
            QCOMPARE(p.data, s.data);
            // Audio packets must come out marked as key whether or not the source marked them.
            QCOMPARE(p.flags, (s.flags & kPrefixFlags) | AV_PKT_FLAG_KEY);
            QCOMPARE(p.pts, int64_t(a) * apd);
            QCOMPARE(p.pos, int64_t(j)); // audio packets carry their ordinal
            ++a;
        } else {
            QCOMPARE(p.stream, 1);
            QVERIFY(v < srcVideo.size());
            const MediaPacket& s = *srcVideo[v];
            QCOMPARE(p.data, s.data);
            QCOMPARE(p.flags, (s.flags & kPrefixFlags) | (s.flags & AV_PKT_FLAG_KEY));
            // Placed after exactly the audio packets that start before it, and stamped with the
            // running audio time there.
            size_t before = 0;
            // The two streams count in different time bases, hence av_compare_ts. The comparison
            // is strict, so an audio packet starting at the same moment as the video packet
            // belongs after it.
            while (before < srcAudio.size() &&
                   av_compare_ts(srcAudio[before]->dts, src.audioTimeBase, s.dts, src.videoTimeBase) < 0)
                ++before;
            QCOMPARE(a, before);
            // The same time the next audio packet will get: after three audio packets at 22988
            // each, the video packet is stamped 68964.
            QCOMPARE(p.pts, int64_t(a) * apd);
            ++v;
        }
    }
    // Both cursors at their ends mean that no source packet was dropped or swapped for one of the
    // other stream.
    QCOMPARE(a, srcAudio.size());
    QCOMPARE(v, srcVideo.size());
    // The AAC priming packet keeps its discard mark through the prefix byte.
    QVERIFY(srcAudio[0]->flags & AV_PKT_FLAG_DISCARD);
    QVERIFY(out.Stream(0)[0]->flags & AV_PKT_FLAG_DISCARD);
    // B-frames start the video's decoding clock before the audio's: the first video packets
    // come before any audio and share time 0.
    QCOMPARE(out.packets[0].stream, 1);
    QCOMPARE(out.packets[0].pts, int64_t(0));

    // Video distance field: video packets until the next keyframe.
    const auto outVideo = out.Stream(1);
    // With keyframes at 0 and 12, packet 0 expects 11 and packet 11 expects 0; after the last
    // keyframe the count runs to the end of the stream. The key flags come from the source, so the
    // expected value does not depend on what the tool wrote.
    for (size_t i = 0; i < outVideo.size(); ++i) {
        int64_t until = 0;
        size_t k = i + 1;
        while (k < outVideo.size() && !(srcVideo[k]->flags & AV_PKT_FLAG_KEY)) {
            ++until;
            ++k;
        }
        QCOMPARE(outVideo[i]->pos, until);
    }
}

void TestVeskPack::header() {
    const MediaPackets src = ReadSource(video.source);
    const MediaPackets out = ReadVesk(video.vesk);
    QVERIFY(src.error.isEmpty() && out.error.isEmpty());
    QVERIFY(out.video);
    QCOMPARE(Extradata(out.audio), Extradata(src.audio));
    QCOMPARE(Extradata(out.video), Extradata(src.video));
    QCOMPARE(out.audio->sample_rate, src.audio->sample_rate);
    QCOMPARE(out.audio->ch_layout.nb_channels, 2);
    QCOMPARE(out.audio->format, int(AV_SAMPLE_FMT_FLTP));
    // initTestCase() sets just the length, so the picture size and the channel count are the
    // fixture's defaults.
    QCOMPARE(out.video->width, 320);
    QCOMPARE(out.video->height, 240);
    QCOMPARE(out.video->format, int(AV_PIX_FMT_YUV420P));
    QCOMPARE(Extradata(out.video).at(0), char(1)); // avcC

    QFile f(video.vesk);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Ten bytes reach from the magic over the version and the video flag to the end of the
    // big-endian duration.
    const QByteArray head = f.read(10);
    QCOMPARE(head.left(4), QByteArray("mp4s"));
    QCOMPARE(int(head[4]), 3);
    QCOMPARE(int(head[5]), 1);
    // Whole seconds of audio, rounded: 4 s of tone plus the encoder's priming packet.
    quint32 seconds = quint32(uchar(head[6])) << 24 | quint32(uchar(head[7])) << 16 |
                      quint32(uchar(head[8])) << 8 | uchar(head[9]);
    QCOMPARE(seconds, 4u);
}

void TestVeskPack::tableWidths() {
    // Big keyframes need 24-bit sizes, small audio packets 8-bit, the rest 16-bit.
    fixtures::Source s;
    // Few frames, a large picture, a low crf and added noise all push the keyframes past 65535
    // bytes.
    s.seconds = 1;
    s.width = 640;
    s.height = 480;
    s.fps = 5;
    s.crf = 12;
    s.noise = 40;
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    QFile file(f.vesk);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::vector<RawEntry> table = RawTable(file.readAll());
    QVERIFY(!table.empty());
    const MediaPackets out = ReadVesk(f.vesk);
    QVERIFY(out.error.isEmpty());
    QCOMPARE(table.size(), out.packets.size());
    std::set<int> nibbles;
    for (size_t j = 0; j < table.size(); ++j) {
        const RawEntry& e = table[j];
        // The stored size includes the prefix byte. This matters at the limits: a payload of 255
        // bytes is stored as 256 and needs the 16-bit field.
        QCOMPARE(e.size, quint32(out.packets[j].data.size()) + 1);
        QCOMPARE(e.nibble, Narrowest(e.size));
        const bool key = out.packets[j].flags & AV_PKT_FLAG_KEY;
        // Kind 0 is audio, 1 a dependent video packet, 2 a keyframe. The stream is tested first
        // because audio packets carry the key flag too.
        QCOMPARE(e.kind, out.packets[j].stream == 0 ? 0 : key ? 2 : 1);
        nibbles.insert(e.nibble);
    }
    // Guards the fixture itself: if the encoder made smaller keyframes, the loop would pass
    // without having seen a 24-bit size.
    QVERIFY2(nibbles.count(3), "no packet above 64 KiB in the grainy fixture");
    QVERIFY(nibbles.count(2));
}

void TestVeskPack::audioOnly() {
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), 3, false);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    const MediaPackets src = ReadSource(f.source);
    const MediaPackets out = ReadVesk(f.vesk);
    QVERIFY(src.error.isEmpty() && out.error.isEmpty());
    QVERIFY(!out.video);
    // With a single stream there is nothing to interleave, so packets are compared in source
    // order, index by index.
    QCOMPARE(out.packets.size(), src.packets.size());
    for (size_t i = 0; i < out.packets.size(); ++i) {
        QCOMPARE(out.packets[i].stream, 0);
        QCOMPARE(out.packets[i].data, src.packets[i].data);
        QCOMPARE(out.packets[i].pos, int64_t(i));
    }
    QFile file(f.vesk);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Byte 5 is the video flag, read straight from the file so that the check does not rest on the
    // reader.
    QCOMPARE(int(file.read(6).at(5)), 0);
}

// Compares the printed text with two independent sources: packet and keyframe counts from the
// original media, entry details from VeskReader.
void TestVeskPack::info() {
    const fixtures::RunResult run = fixtures::Run(fixtures::Tool("vesk-pack"), {"--info", video.vesk});
    QCOMPARE(run.exitCode, 0);
    const auto lines = InfoLines(run.out);
    const MediaPackets src = ReadSource(video.source);
    const auto srcVideo = src.Stream(1);
    int keys = 0;
    for (const MediaPacket* p : srcVideo)
        keys += (p->flags & AV_PKT_FLAG_KEY) != 0;

    AVIOContext* pb = nullptr;
    QCOMPARE(avio_open(&pb, QFile::encodeName(video.vesk).constData(), AVIO_FLAG_READ), 0);
    VeskReader r;
    QCOMPARE(r.ReadHeader(pb), 0);
    // Entries and count are copied out before ReadClose(), so the comparisons below no longer need
    // the reader.
    const VeskReader::Entry first = r.EntryAt(0);
    const VeskReader::Entry last = r.EntryAt(r.EntryCount() - 1);
    const uint32_t count = r.EntryCount();
    r.ReadClose();
    avio_closep(&pb);

    QCOMPARE(lines.at("version"), QStringLiteral("3"));
    QCOMPARE(lines.at("has video"), QStringLiteral("1"));
    QCOMPARE(lines.at("duration"), QStringLiteral("4 s"));
    // Start and end of the line are checked separately, which leaves the extradata part in between
    // open; header() compares those bytes.
    QVERIFY2(lines.at("audio").startsWith(
                 QStringLiteral("%1 packets, sample format fltp (8), extradata ").arg(src.Stream(0).size())),
             qPrintable(lines.at("audio")));
    QVERIFY(lines.at("audio").endsWith(QStringLiteral("2 channels, 44100 Hz")));
    QVERIFY2(lines.at("video").startsWith(
                 QStringLiteral("%1 packets, pixel format yuv420p (0)").arg(srcVideo.size())),
             qPrintable(lines.at("video")));
    QVERIFY(lines.at("video").endsWith(QStringLiteral("320x240")));
    QCOMPARE(lines.at("entries"), QString::number(count));
    QCOMPARE(lines.at("keyframes"), QString::number(keys));
    QCOMPARE(lines.at("first entry"), QStringLiteral("#0 %1 size %2 pos %3 time 0 distance %4")
                                          .arg(first.kind == 0 ? "audio" : "video-key")
                                          .arg(first.size)
                                          .arg(first.pos)
                                          .arg(first.distance));
    QCOMPARE(lines.at("last entry"), QStringLiteral("#%1 %2 size %3 pos %4 time %5 distance %6")
                                         .arg(count - 1)
                                         .arg(last.kind == 0   ? "audio"
                                              : last.kind == 2 ? "video-key"
                                                               : "video")
                                         .arg(last.size)
                                         .arg(last.pos)
                                         .arg(last.timestamp)
                                         .arg(last.distance));
    // The last entry must end exactly at the end of the file, so nothing follows the packet data
    // and pos is an offset from the start of the file.
    QCOMPARE(last.pos + last.size, QFileInfo(video.vesk).size());

    // A file that is not a container is refused with the reason.
    const fixtures::RunResult bad = fixtures::Run(fixtures::Tool("vesk-pack"), {"--info", video.source});
    // Exit code 1 stands for input the tool cannot process, 2 for a wrong command line.
    QCOMPARE(bad.exitCode, 1);
    QVERIFY2(bad.err.contains(QStringLiteral("not a readable container")), qPrintable(bad.err));
}

void TestVeskPack::formatVersion() {
    const QString out = dir.filePath("v7.vesk");
    const fixtures::RunResult run =
        fixtures::Run(fixtures::Tool("vesk-pack"), {"--format-version", "7", video.source, out});
    QCOMPARE(run.exitCode, 0);
    const auto lines = InfoLines(fixtures::Run(fixtures::Tool("vesk-pack"), {"--info", out}).out);
    QCOMPARE(lines.at("version"), QStringLiteral("7"));
    // The version is a single header byte, so 300 does not fit and counts as a usage error.
    QCOMPARE(
        fixtures::Run(fixtures::Tool("vesk-pack"), {"--format-version", "300", video.source, out}).exitCode,
        2);
}

// Each row has ffmpeg generate a small file with one unsupported property, from synthetic inputs,
// so no media files are needed. The extension of the name picks the container, which is what
// matters in the ADTS and Annex B rows.
void TestVeskPack::unsupported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ffmpeg"); // inputs and codec options; output name appended
    QTest::addColumn<QString>("message");
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"};
    const QStringList tone2{"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=1"};
    const QStringList pic{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=1"};
    const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};

    QTest::newRow("no audio") << "noaudio.mp4" << (pic + h264) << "has no audio track";
    // Without explicit -map options ffmpeg would keep one stream of each type, and the second
    // track would be missing.
    QTest::newRow("two audio tracks")
        << "twoaudio.m4a" << (tone + tone2 + QStringList{"-map", "0:a", "-map", "1:a", "-c:a", "aac"})
        << "has 2 audio tracks (#0, #1); exactly one is supported";
    QTest::newRow("two video tracks")
        << "twovideo.mp4"
        << (pic + pic + tone + QStringList{"-map", "0:v", "-map", "1:v", "-map", "2:a"} + h264 +
            QStringList{"-c:a", "aac"})
        << "has 2 video tracks (#0, #1); at most one is supported";
    QTest::newRow("mp2 audio") << "mp2.mkv" << (tone + QStringList{"-c:a", "mp2"})
                               << "audio track #0 is mp2; only AAC is supported";
    QTest::newRow("mpeg4 video") << "mpeg4.mp4" << (pic + tone + QStringList{"-c:v", "mpeg4", "-c:a", "aac"})
                                 << "video track #0 is mpeg4; only H.264 is supported";
    // The header stores the rate in 16 bits, so 96000 cannot be represented.
    QTest::newRow("96 kHz audio") << "hirate.m4a"
                                  << QStringList{"-f",   "lavfi", "-i", "sine=sample_rate=96000:duration=1",
                                                 "-c:a", "aac"}
                                  << "sample rate 96000 Hz is above 65535 Hz";
    // A bare ADTS stream describes itself in its frame headers and has no separate configuration
    // to copy as extradata.
    QTest::newRow("ADTS audio") << "adts.aac" << (tone + QStringList{"-c:a", "aac"})
                                << "no AudioSpecificConfig";
    // MPEG-TS carries H.264 with start codes instead of length prefixes. Its AAC is in ADTS form
    // as well, yet the message looked for is the one about video.
    QTest::newRow("Annex B video") << "annexb.ts" << (pic + tone + h264 + QStringList{"-c:a", "aac"})
                                   << "is not in avcC form";
}

void TestVeskPack::unsupported() {
    QFETCH(QString, name);
    QFETCH(QStringList, ffmpeg);
    QFETCH(QString, message);
    const QString input = dir.filePath(name);
    const fixtures::RunResult made =
        fixtures::Run("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + ffmpeg +
                                    QStringList{input});
    // Separates a failed ffmpeg run from a refusal by the tool.
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const QString out = dir.filePath(name + ".vesk");
    const fixtures::RunResult run = fixtures::Run(fixtures::Tool("vesk-pack"), {input, out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused input must leave no output behind. The output name is derived from the row's name,
    // so a file of another row cannot be mistaken for it.
    QVERIFY(!QFileInfo::exists(out));
}

void TestVeskPack::usage() {
    const QString tool = fixtures::Tool("vesk-pack");
    QCOMPARE(fixtures::Run(tool, {}).exitCode, 2);
    QCOMPARE(fixtures::Run(tool, {"--info"}).exitCode, 2);
    QCOMPARE(fixtures::Run(tool, {video.source}).exitCode, 2);
    // The command line is well formed here, so a missing input gives 1 and not 2.
    const fixtures::RunResult missing =
        fixtures::Run(tool, {dir.filePath("missing.mp4"), dir.filePath("x.vesk")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("cannot open"), qPrintable(missing.err));
}

// No widgets are involved, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestVeskPack)
#include "tst_vesk_pack.moc"
