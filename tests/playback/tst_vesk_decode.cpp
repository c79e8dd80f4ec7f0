// Packets from the reader, handed to libavcodec, decode into the same pictures and samples as
// the source file's packets; after a seek, decoding starts cleanly at the keyframe.
#include "playback/VeskReader.h"
#include "support/MediaFixtures.h"
#include "support/MediaPackets.h"

#include <map>
#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct IoCloser {
    void operator()(AVIOContext* pb) const { avio_closep(&pb); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

} // namespace

class TestVeskDecode : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void matchesSource_data();
    void matchesSource();
    void decodesFromSeekPoint();
};

void TestVeskDecode::matchesSource_data() {
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<int>("channels");
    QTest::newRow("video and stereo audio") << true << 2;
    QTest::newRow("audio only, mono") << false << 1;
}

void TestVeskDecode::matchesSource() {
    QFETCH(bool, withVideo);
    QFETCH(int, channels);
    QVERIFY(dir.isValid());
    fixtures::Source s;
    s.seconds = 3;
    s.video = withVideo;
    s.channels = channels;
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(f.Ok(), qPrintable(f.error));
    const MediaPackets src = ReadSource(f.source);
    const MediaPackets out = ReadVesk(f.vesk);
    QVERIFY2(src.error.isEmpty() && out.error.isEmpty(), qPrintable(src.error + out.error));

    QString err;
    // The decoders are set up from the container's parameters alone: its AudioSpecificConfig
    // and avcC have to be right for anything to come out.
    const auto audio = DecodeHashes(out.audio, out.Stream(0), &err);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const auto audioRef = DecodeHashes(src.audio, src.Stream(0), &err);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // Every packet but the discarded priming one gives a frame.
    QCOMPARE(audio.size(), out.Stream(0).size() - 1);
    QVERIFY(audio == audioRef);

    if (!withVideo) {
        QVERIFY(!out.video);
        return;
    }
    QVERIFY(out.video);
    std::vector<int64_t> pts;
    const auto pictures = DecodeHashes(out.video, out.Stream(1), &err, &pts);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const auto picturesRef = DecodeHashes(src.video, src.Stream(1), &err);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(pictures.size(), out.Stream(1).size());
    QCOMPARE(pictures.size(), size_t(s.seconds * s.fps));
    QVERIFY(pictures == picturesRef);
    // A moving test pattern: consecutive pictures differ.
    QVERIFY(pictures.front() != pictures.back());
}

void TestVeskDecode::decodesFromSeekPoint() {
    QVERIFY(dir.isValid());
    fixtures::Source s;
    s.seconds = 6;
    s.gop = 25;
    const fixtures::Fixture f = fixtures::MakeFixture(dir.path(), s);
    QVERIFY2(f.Ok(), qPrintable(f.error));

    // Reference: every picture decoded from the start. The moving pattern makes each one
    // distinct, so a picture's hash tells its place.
    const MediaPackets all = ReadVesk(f.vesk);
    QVERIFY(all.error.isEmpty());
    QString err;
    const auto hashes = DecodeHashes(all.video, all.Stream(1), &err);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    std::map<QByteArray, size_t> place;
    for (size_t i = 0; i < hashes.size(); ++i)
        place[hashes[i]] = i;
    QCOMPARE(place.size(), hashes.size());

    AVIOContext* raw = nullptr;
    QCOMPARE(avio_open(&raw, QFile::encodeName(f.vesk).constData(), AVIO_FLAG_READ), 0);
    std::unique_ptr<AVIOContext, IoCloser> pb(raw);
    VeskReader r;
    QCOMPARE(r.ReadHeader(pb.get()), 0);
    const AVCodecParameters* par = r.Context()->streams[1]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    std::unique_ptr<AVCodecContext, CodecFreer> dec(avcodec_alloc_context3(codec));
    QVERIFY(dec);
    QCOMPARE(avcodec_parameters_to_context(dec.get(), par), 0);
    QCOMPARE(avcodec_open2(dec.get(), codec, nullptr), 0);
    std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());

    for (int flags : {0, VeskReader::SeekBackward, VeskReader::SeekForward}) {
        for (int64_t ts : {int64_t(1500000), int64_t(3200000), int64_t(400000)}) {
            QCOMPARE(r.ReadSeek(1, ts, flags), 0);
            avcodec_flush_buffers(dec.get());
            int frames = 0;
            size_t start = 0;
            bool first = true;
            while (frames < 12) {
                QCOMPARE(r.ReadPacket(pkt.get()), 0);
                if (pkt->stream_index != 1) {
                    av_packet_unref(pkt.get());
                    continue;
                }
                if (first)
                    QVERIFY(pkt->flags & AV_PKT_FLAG_KEY); // the seek landed on a keyframe
                first = false;
                QCOMPARE(avcodec_send_packet(dec.get(), pkt.get()), 0);
                av_packet_unref(pkt.get());
                int ret;
                while ((ret = avcodec_receive_frame(dec.get(), frame.get())) >= 0) {
                    // A clean start: no broken references, every picture as from the start.
                    QVERIFY(!(frame->flags & AV_FRAME_FLAG_CORRUPT));
                    QVERIFY(frame->decode_error_flags == 0);
                    const QByteArray hash = FrameHash(frame.get(), true);
                    if (frames == 0) {
                        QVERIFY(frame->key_frame);
                        QVERIFY(place.count(hash));
                        start = place[hash];
                    }
                    // The pictures from there on are the ones decoding from the start gave.
                    QVERIFY(start + size_t(frames) < hashes.size());
                    QCOMPARE(hash, hashes[start + size_t(frames)]);
                    av_frame_unref(frame.get());
                    ++frames;
                }
                QCOMPARE(ret, AVERROR(EAGAIN));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestVeskDecode)
#include "tst_vesk_decode.moc"
