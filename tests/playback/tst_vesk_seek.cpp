// Seeking: the audio-only rule, the forward/backward/nearest keyframe rules with their tail
// fallback, end of file and seeking again, on hand-laid containers and on packed media.
#include "playback/VeskReader.h"
#include "support/Files.h"
#include "support/MediaFixtures.h"
#include "support/MemoryInput.h"
#include "support/VeskBuilder.h"

#include <climits>
#include <set>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct PacketHolder {
    AVPacket* p = av_packet_alloc();
    ~PacketHolder() { av_packet_free(&p); }
};

// 150 pairs (audio n at ordinal 2n, video n at 2n + 1), then one more audio packet: 301 packets.
// Keyframes (kind 2) at the video packets listed, so at ordinals 11, 31, 51, 71, 91, 111, 131, 137,
// 151, 171, 191, 201, 231, 251, 271 and 291. 30 s over 151 audio packets: 198675 us per audio
// packet, a seek span of 5 * 5 = 25 packets; the last hundred packets are the ordinals above 201.
VeskBuilder PairLayout(const std::set<int>& keyVideo) {
    VeskBuilder b;
    b.seconds = 30;
    for (int m = 0; m < 150; ++m) {
        b.Audio(VeskBuilder::Payload(8, 2 * m));
        b.Video(keyVideo.count(m) ? 2 : 1, VeskBuilder::Payload(8, 2 * m + 1));
    }
    b.Audio(VeskBuilder::Payload(8, 300));
    return b;
}

const std::set<int> kKeys = {5, 15, 25, 35, 45, 55, 65, 68, 75, 85, 95, 100, 115, 125, 135, 145};

// Opens `b` and reads `cur` packets, so the seek starts from that ordinal.
bool OpenAt(VeskReader& r, MemoryInput& in, int cur) {
    if (r.ReadHeader(in.Context()) != 0)
        return false;
    PacketHolder pkt;
    for (int i = 0; i < cur; ++i)
        if (r.ReadPacket(pkt.p) != 0)
            return false;
    return r.CurrentOrdinal() == cur;
}

// The next packet must be the one at `ordinal`, or the end.
void ExpectNext(VeskReader& r, const VeskBuilder& b, int ordinal) {
    PacketHolder pkt;
    if (ordinal >= int(r.EntryCount())) {
        QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
        return;
    }
    QCOMPARE(r.ReadPacket(pkt.p), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt.p->data), pkt.p->size),
             b.entries[size_t(ordinal)].data.mid(1));
    QCOMPARE(pkt.p->pts, r.EntryAt(uint32_t(ordinal)).timestamp);
}

// A file vesk-pack wrote, read from memory.
struct PackedFile {
    explicit PackedFile(const QString& path) : in(files::ReadAll(path)) {}
    // Reads the header; false when the file is missing or the reader refuses it.
    bool Open() { return reader.ReadHeader(in.Context()) == 0; }

    MemoryInput in;
    VeskReader reader;
};

} // namespace

class TestVeskSeek : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void keyframeRules_data();
    void keyframeRules();
    void audioOnly_data();
    void audioOnly();
    void noKeyframeAnywhere();
    void onlyKeyframeInTail();
    void videoStreamWithoutPackets();
    void endOfFileThenSeek();
    void packedVideoLandsOnKeyframes();
    void packedAudioOnlySetsNextPacket();
};

void TestVeskSeek::keyframeRules_data() {
    QTest::addColumn<int>("cur"); // ordinal before the seek
    QTest::addColumn<int>("n");   // audio packet the timestamp falls in (-1: negative time)
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expect"); // ordinal after the seek

    const int F = VeskReader::SeekForward;
    const int B = VeskReader::SeekBackward;
    // Nearest: measured from the audio packet's ordinal o = 2n; ties go forward.
    QTest::newRow("nearest: before every keyframe, c nearer") << 0 << 0 << 0 << 11;
    QTest::newRow("nearest: before every keyframe, 5 vs 7") << 0 << 2 << 0 << 11;
    QTest::newRow("nearest: before every keyframe, k nearer") << 0 << 4 << 0 << 11;
    QTest::newRow("nearest: c at 9, k at 11") << 0 << 50 << 0 << 91;
    QTest::newRow("nearest: c at 11, k at 9") << 0 << 51 << 0 << 111;
    QTest::newRow("nearest: tie goes forward") << 0 << 67 << 0 << 137;
    QTest::newRow("nearest: c at 1, k at 5") << 0 << 66 << 0 << 131;
    QTest::newRow("nearest: k at total - 100 is kept") << 0 << 100 << 0 << 201;
    QTest::newRow("nearest: c inside the tail") << 0 << 102 << 0 << 201;
    QTest::newRow("nearest: k inside the tail falls back to c") << 0 << 110 << 0 << 201;
    QTest::newRow("nearest: no k falls back to c") << 0 << 149 << 0 << 291;
    QTest::newRow("nearest: last audio packet") << 0 << 150 << 0 << 291;
    QTest::newRow("nearest: past the end") << 0 << 151 << 0 << 291;
    QTest::newRow("nearest: far past the end") << 0 << 100000 << 0 << 291;
    QTest::newRow("nearest: negative time") << 0 << -1 << 0 << 11;
    QTest::newRow("any-frame flag is nearest") << 0 << 51 << AVSEEK_FLAG_ANY << 111;
    QTest::newRow("byte flag is nearest") << 0 << 51 << AVSEEK_FLAG_BYTE << 111;
    QTest::newRow("forward|backward is nearest") << 200 << 51 << (F | B) << 111;
    // Forward: c when it still lies more than a span ahead of the current packet, else k.
    QTest::newRow("forward from 0") << 0 << 50 << F << 91;
    QTest::newRow("forward: 65 + 25 < 91") << 65 << 50 << F << 91;
    QTest::newRow("forward: 66 + 25 not < 91") << 66 << 50 << F << 111;
    QTest::newRow("forward: no keyframe before") << 0 << 2 << F << 11;
    QTest::newRow("forward: c at total - 100") << 0 << 110 << F << 201;
    QTest::newRow("forward: k in the tail falls back") << 180 << 110 << F << 201;
    QTest::newRow("forward: c in the tail") << 0 << 149 << F << 291;
    // Backward: k when it still lies more than a span behind the current packet, else c. The
    // comparison is unsigned, so near the start the difference wraps and k wins.
    QTest::newRow("backward: 175 > 111") << 200 << 50 << B << 111;
    QTest::newRow("backward: 112 > 111") << 137 << 50 << B << 111;
    QTest::newRow("backward: 111 not > 111") << 136 << 50 << B << 91;
    QTest::newRow("backward: wrap near the start") << 10 << 50 << B << 111;
    QTest::newRow("backward: k before the current packet") << 300 << 2 << B << 11;
    QTest::newRow("backward: no keyframe before") << 30 << 2 << B << 11;
    QTest::newRow("backward: after the end") << 301 << 149 << B << 291;
    QTest::newRow("backward: k in the tail falls back") << 290 << 120 << B << 231;
}

void TestVeskSeek::keyframeRules() {
    QFETCH(int, cur);
    QFETCH(int, n);
    QFETCH(int, flags);
    QFETCH(int, expect);
    const VeskBuilder b = PairLayout(kKeys);
    MemoryInput in(b.Build());
    VeskReader r;
    QVERIFY(OpenAt(r, in, cur));
    QCOMPARE(r.AudioPacketDuration(), int64_t(198675));
    QCOMPARE(r.SeekSpan(), int64_t(25));

    // Anywhere inside the audio packet's span picks the same packet.
    const int64_t d = r.AudioPacketDuration();
    const int64_t ts = n < 0 ? -3 * d : n * d + d / 2;
    const int reads = in.Reads();
    const int seeks = in.Seeks();
    QCOMPARE(r.ReadSeek(n % 2, ts, flags), 0);
    // A seek only searches the table.
    QCOMPARE(in.Reads(), reads);
    QCOMPARE(in.Seeks(), seeks);
    QCOMPARE(r.CurrentOrdinal(), expect);
    ExpectNext(r, b, expect);

    if (n >= 0 && n < 151) {
        QVERIFY(OpenAt(r, in, cur));
        QCOMPARE(r.ReadSeek(0, n * d, flags), 0);
        QCOMPARE(r.CurrentOrdinal(), expect);
    }
}

void TestVeskSeek::audioOnly_data() {
    QTest::addColumn<int>("cur");
    QTest::addColumn<qint64>("ts");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expect");
    // 100 packets over 10 s: 100000 us each; the next packet is the one the time falls in.
    for (int flags : {0, VeskReader::SeekBackward, VeskReader::SeekForward}) {
        for (int cur : {0, 60}) {
            const QString tag = QStringLiteral("flags %1, from %2: ").arg(flags).arg(cur);
            QTest::newRow(qPrintable(tag + "0")) << cur << qint64(0) << flags << 0;
            QTest::newRow(qPrintable(tag + "99999")) << cur << qint64(99999) << flags << 0;
            QTest::newRow(qPrintable(tag + "100000")) << cur << qint64(100000) << flags << 1;
            QTest::newRow(qPrintable(tag + "5050000")) << cur << qint64(5050000) << flags << 50;
            QTest::newRow(qPrintable(tag + "9999999")) << cur << qint64(9999999) << flags << 99;
            QTest::newRow(qPrintable(tag + "the end")) << cur << qint64(10000000) << flags << 100;
            QTest::newRow(qPrintable(tag + "far past the end")) << cur << qint64(LLONG_MAX) << flags << 100;
            QTest::newRow(qPrintable(tag + "negative")) << cur << qint64(-5) << flags << 0;
        }
    }
}

void TestVeskSeek::audioOnly() {
    QFETCH(int, cur);
    QFETCH(qint64, ts);
    QFETCH(int, flags);
    QFETCH(int, expect);
    const VeskBuilder b = VeskBuilder::AudioOnly(10, 100, 6);
    MemoryInput in(b.Build());
    VeskReader r;
    QVERIFY(OpenAt(r, in, cur));
    QCOMPARE(r.ReadSeek(0, ts, flags), 0);
    QCOMPARE(r.CurrentOrdinal(), expect);
    ExpectNext(r, b, expect);
    if (expect < 100) {
        QCOMPARE(r.EntryAt(uint32_t(expect)).timestamp, int64_t(expect) * 100000);
    }
}

void TestVeskSeek::noKeyframeAnywhere() {
    // Kind 3 counts as a keyframe for packet flags only, so no seek point exists; the seek then
    // goes to the audio packet itself, as in an audio-only file.
    VeskBuilder b;
    b.seconds = 30;
    for (int m = 0; m < 150; ++m) {
        b.Audio(VeskBuilder::Payload(8, 2 * m));
        b.Video(m % 10 == 0 ? 3 : 1, VeskBuilder::Payload(8, 2 * m + 1));
    }
    MemoryInput in(b.Build());
    for (int flags : {0, VeskReader::SeekBackward, VeskReader::SeekForward}) {
        VeskReader r;
        QVERIFY(OpenAt(r, in, 120));
        const int64_t d = r.AudioPacketDuration();
        QCOMPARE(r.ReadSeek(1, 50 * d, flags), 0);
        QCOMPARE(r.CurrentOrdinal(), 100);
        QCOMPARE(r.ReadSeek(1, 140 * d, flags), 0);
        QCOMPARE(r.CurrentOrdinal(), 280);
        ExpectNext(r, b, 280);
    }
}

void TestVeskSeek::onlyKeyframeInTail() {
    // The only keyframe lies in the last hundred packets (ordinal 281): with none before it, a
    // seek lands on it rather than falling back.
    const VeskBuilder b = PairLayout({140});
    MemoryInput in(b.Build());
    VeskReader r;
    for (int flags : {0, VeskReader::SeekBackward, VeskReader::SeekForward}) {
        for (int n : {0, 120, 140, 141, 150}) {
            QVERIFY(OpenAt(r, in, 0));
            QCOMPARE(r.ReadSeek(0, n * r.AudioPacketDuration(), flags), 0);
            QCOMPARE(r.CurrentOrdinal(), 281);
            ExpectNext(r, b, 281);
        }
    }
}

void TestVeskSeek::videoStreamWithoutPackets() {
    VeskBuilder b;
    b.seconds = 10;
    for (int i = 0; i < 100; ++i)
        b.Audio(VeskBuilder::Payload(6, i));
    MemoryInput in(b.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    QCOMPARE(r.Context()->nb_streams, 2u);
    QCOMPARE(r.ReadSeek(1, 4200000, 0), 0);
    QCOMPARE(r.CurrentOrdinal(), 42);
    ExpectNext(r, b, 42);
}

void TestVeskSeek::endOfFileThenSeek() {
    const VeskBuilder b = PairLayout(kKeys);
    MemoryInput in(b.Build());
    VeskReader r;
    QVERIFY(OpenAt(r, in, 301));
    PacketHolder pkt;
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    QCOMPARE(r.ReadSeek(1, 0, 0), 0);
    QCOMPARE(r.CurrentOrdinal(), 11);
    // Everything from there on reads again, up to the end.
    for (int j = 11; j < 301; ++j)
        ExpectNext(r, b, j);
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    QCOMPARE(r.ReadSeek(1, 50 * r.AudioPacketDuration(), 0), 0);
    ExpectNext(r, b, 91);
}

void TestVeskSeek::packedVideoLandsOnKeyframes() {
    QVERIFY(dir.isValid());
    fixtures::Source s;
    s.seconds = 8;
    s.gop = 25;
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    PackedFile packed(f.vesk);
    QVERIFY(packed.Open());
    VeskReader& r = packed.reader;
    const int total = int(r.EntryCount());
    int keyframes = 0;
    for (int j = 0; j < total; ++j)
        keyframes += r.EntryAt(uint32_t(j)).kind == VeskReader::VideoKey;
    QVERIFY(keyframes >= 8);

    const int64_t d = r.AudioPacketDuration();
    for (int flags : {0, VeskReader::SeekBackward, VeskReader::SeekForward}) {
        for (uint32_t n = 0; n < r.AudioEntryCount(); n += 7) {
            QCOMPARE(r.ReadSeek(1, int64_t(n) * d, flags), 0);
            const int landed = r.CurrentOrdinal();
            QVERIFY(landed < total);
            QCOMPARE(int(r.EntryAt(uint32_t(landed)).kind), int(VeskReader::VideoKey));
            // It is one of the two keyframes around the audio packet.
            const int o = r.AudioEntry(n).distance;
            int c = o;
            while (c >= 0 && r.EntryAt(uint32_t(c)).kind != VeskReader::VideoKey)
                --c;
            int k = o;
            while (k < total && r.EntryAt(uint32_t(k)).kind != VeskReader::VideoKey)
                ++k;
            QVERIFY2(landed == c || landed == k,
                     qPrintable(QStringLiteral("n %1: %2 not in {%3, %4}").arg(n).arg(landed).arg(c).arg(k)));
            if (landed > total - 100)
                QVERIFY(c < 0 || landed == c);
            PacketHolder pkt;
            QCOMPARE(r.ReadPacket(pkt.p), 0);
            QCOMPARE(pkt.p->stream_index, 1);
            QVERIFY(pkt.p->flags & AV_PKT_FLAG_KEY);
        }
    }
}

void TestVeskSeek::packedAudioOnlySetsNextPacket() {
    QVERIFY(dir.isValid());
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), 5, false);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    PackedFile packed(f.vesk);
    QVERIFY(packed.Open());
    VeskReader& r = packed.reader;
    QCOMPARE(r.Context()->nb_streams, 1u);
    const int64_t d = r.AudioPacketDuration();
    PacketHolder pkt;
    for (int64_t ts : {int64_t(0), int64_t(1234567), int64_t(2500000), int64_t(4000000), d * 7 + 1}) {
        QCOMPARE(r.ReadSeek(0, ts, VeskReader::SeekForward), 0);
        QCOMPARE(r.CurrentOrdinal(), int(ts / d));
        QCOMPARE(r.ReadPacket(pkt.p), 0);
        QCOMPARE(pkt.p->stream_index, 0);
        QCOMPARE(pkt.p->pts, ts / d * d);
        QCOMPARE(pkt.p->pos, ts / d);
    }
}

QTEST_GUILESS_MAIN(TestVeskSeek)
#include "tst_vesk_seek.moc"
