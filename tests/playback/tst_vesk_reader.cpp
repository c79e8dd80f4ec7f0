// The reader against containers written byte by byte: header fields, table widths, packet fields,
// partial input, and every malformed file it has to refuse.
#include "playback/VeskReader.h"
#include "support/MemoryInput.h"
#include "support/VeskBuilder.h"

#include <QtTest>

namespace {

// The destructor frees the packet and its payload even when a QCOMPARE fails, since a failing
// check returns from the test function at once.
struct PacketHolder {
    AVPacket* p = av_packet_alloc();
    ~PacketHolder() { av_packet_free(&p); }
};

// The layout whose derived fields are worked out by hand in tableFields():
// ordinal: 0 A, 1 V2, 2 A, 3 V1, 4 V1, 5 A, 6 V3, 7 V1, 8 A, 9 V2, 10 V1.
VeskBuilder SmallLayout() {
    // Payload lengths climb by 7, from 10 for the first packet to 80 for the last, and each is
    // stored with one leading flag byte, giving sizes 11 to 81. As no two entries share a size, an
    // entry read from the wrong place shows up in tableFields() and packetFields().
    VeskBuilder b;
    b.seconds = 2;
    const quint8 kinds[] = {0, 2, 0, 1, 1, 0, 3, 1, 0, 2, 1};
    int seed = 0;
    for (quint8 k : kinds) {
        const QByteArray payload = VeskBuilder::Payload(10 + seed * 7, seed);
        if (k == 0)
            b.Audio(payload);
        else
            b.Video(k, payload);
        ++seed;
    }
    return b;
}

} // namespace

// Qt Test runs the private slots as test cases and feeds each one the rows of the slot with the
// same name plus _data, if there is one. Renaming one of a pair without the other breaks that
// link. No reader is kept between tests; each builds its own input in memory.
class TestVeskReader : public QObject {
    Q_OBJECT

private slots:
    void probe_data();
    void probe();
    void headerStreams();
    void audioOnlyHasOneStream();
    void sizeWidths_data();
    void sizeWidths();
    void tableFields();
    void packetFields();
    void packetFlags_data();
    void packetFlags();
    void shortReadRetriesSamePacket_data();
    void shortReadRetriesSamePacket();
    void failedSeekRetriesSamePacket();
    void truncatedTable_data();
    void truncatedTable();
    void invalidFiles_data();
    void invalidFiles();
    void closeAndReopen();
};

// A full score needs the four magic bytes at offset 0 in lower case; the other rows expect 0.
// There is no score in between.
void TestVeskReader::probe_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("score");
    QTest::newRow("magic and more") << QByteArray("mp4s\x03\x01", 6) << AVPROBE_SCORE_MAX;
    QTest::newRow("magic only") << QByteArray("mp4s") << AVPROBE_SCORE_MAX;
    QTest::newRow("three bytes") << QByteArray("mp4") << 0;
    QTest::newRow("upper case") << QByteArray("MP4S\x03") << 0;
    QTest::newRow("shifted") << QByteArray("xmp4s") << 0;
    // The length 12 must be given because the literal starts with a zero byte, where a plain
    // QByteArray constructor would stop and leave it empty. The literal is split after \x20
    // because the f of ftyp is a hex digit and would be taken into the escape.
    QTest::newRow("mp4 box") << QByteArray("\x00\x00\x00\x20"
                                           "ftypisom",
                                           12)
                             << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestVeskReader::probe() {
    QFETCH(QByteArray, head);
    QFETCH(int, score);
    // The prober hands over padded buffers; keep the padding so a reader looking past buf_size
    // would read zeros rather than garbage, and fail the case that needs four real bytes.
    QByteArray buf = head + QByteArray(AVPROBE_PADDING_SIZE, '\0');
    AVProbeData pd{};
    pd.buf = reinterpret_cast<unsigned char*>(buf.data());
    // The size counts the real bytes without the padding, so the "three bytes" row offers 3 and
    // "empty" offers 0.
    pd.buf_size = head.size();
    QCOMPARE(VeskReader::Probe(&pd), score);
}

// Fills in the header fields by hand and checks that each arrives in the right stream's
// parameters. The two streams get different packet counts, 6 and 3 over 4 seconds, so rates taken
// from the wrong stream would not match.
void TestVeskReader::headerStreams() {
    VeskBuilder b;
    b.version = 7;
    b.seconds = 4;
    // The format must come through as the header states it. FFmpeg's own AAC decoder produces
    // planar float, so a reader that filled in the codec's usual format would fail here.
    b.sampleFormat = AV_SAMPLE_FMT_S16;
    b.audioExtradata = QByteArray::fromHex("1190");
    b.channels = 6;
    b.sampleRate = 48000;
    b.pixelFormat = AV_PIX_FMT_YUV420P10LE;
    // With 300 bytes, the length does not fit in a single byte, so a reader that kept only its low
    // byte would fail the extradata comparison.
    b.videoExtradata = VeskBuilder::Payload(300, 9);
    b.width = 1920;
    b.height = 1080;
    for (int i = 0; i < 6; ++i)
        b.Audio(VeskBuilder::Payload(5, i));
    for (int i = 0; i < 3; ++i)
        b.Video(i == 0 ? 2 : 1, VeskBuilder::Payload(5, 100 + i));

    MemoryInput in(b.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    const AVFormatContext* ctx = r.Context();
    QVERIFY(ctx);
    QCOMPARE(ctx->nb_streams, 2u);
    QCOMPARE(ctx->start_time, int64_t(0));
    // Context durations are in microseconds (AV_TIME_BASE), so 4 seconds become 4000000.
    QCOMPARE(ctx->duration, int64_t(4000000));
    QCOMPARE(r.Version(), 7);
    QVERIFY(r.HasVideo());
    // Integer division drops the remainder: 4000000 / 6 is 666666 microseconds.
    QCOMPARE(r.AudioPacketDuration(), int64_t(4000000 / 6));
    // The division comes first and is truncated: 6 / 4 is 1, times 5 gives 5 packets. Multiplying
    // first would give 30 / 4 = 7.
    QCOMPARE(r.SeekSpan(), int64_t(6 / 4 * 5));

    const AVStream* a = ctx->streams[0];
    const AVCodecParameters* ap = a->codecpar;
    QCOMPARE(ap->codec_type, AVMEDIA_TYPE_AUDIO);
    QCOMPARE(ap->codec_id, AV_CODEC_ID_AAC);
    QCOMPARE(ap->codec_tag, uint32_t(MKTAG('m', 'p', '4', 'a')));
    QCOMPARE(ap->format, int(AV_SAMPLE_FMT_S16));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(ap->extradata), ap->extradata_size), b.audioExtradata);
    QCOMPARE(ap->ch_layout.nb_channels, 6);
    QCOMPARE(ap->sample_rate, 48000);

    const AVStream* v = ctx->streams[1];
    const AVCodecParameters* vp = v->codecpar;
    QCOMPARE(vp->codec_type, AVMEDIA_TYPE_VIDEO);
    QCOMPARE(vp->codec_id, AV_CODEC_ID_H264);
    QCOMPARE(vp->codec_tag, uint32_t(MKTAG('a', 'v', 'c', '1')));
    QCOMPARE(vp->format, int(AV_PIX_FMT_YUV420P10LE));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(vp->extradata), vp->extradata_size), b.videoExtradata);
    QCOMPARE(vp->width, 1920);
    QCOMPARE(vp->height, 1080);

    // Decoders and bitstream readers may read past the end of extradata by up to the padding.
    for (const AVCodecParameters* p : {ap, vp})
        for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; ++i)
            QCOMPARE(int(p->extradata[p->extradata_size + i]), 0);

    // Both streams tick in microseconds, so packet timestamps and seek targets need no rescaling
    // between the streams or against the context's duration.
    for (const AVStream* st : {a, v}) {
        QCOMPARE(st->time_base.num, 1);
        QCOMPARE(st->time_base.den, 1000000);
        QCOMPARE(st->start_time, int64_t(0));
        QCOMPARE(st->duration, int64_t(4000000));
    }
    // Packet counts over seconds, as exact fractions.
    QCOMPARE(av_cmp_q(a->avg_frame_rate, AVRational{6, 4}), 0);
    QCOMPARE(av_cmp_q(a->r_frame_rate, AVRational{6, 4}), 0);
    // av_cmp_q compares values rather than fields, so a rate stored in lowest terms passes too:
    // 6/4 may be kept as 3/2.
    QCOMPARE(av_cmp_q(v->avg_frame_rate, AVRational{3, 4}), 0);
    QCOMPARE(av_cmp_q(v->r_frame_rate, AVRational{3, 4}), 0);
}

// Nine packets over 3 seconds, with no video stream. Besides the missing second stream, the rate
// must come out as 9 / 3 = 3 packets a second.
void TestVeskReader::audioOnlyHasOneStream() {
    const VeskBuilder b = VeskBuilder::AudioOnly(3, 9, 20);
    MemoryInput in(b.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    QCOMPARE(r.Context()->nb_streams, 1u);
    QVERIFY(!r.HasVideo());
    QCOMPARE(r.EntryCount(), 9u);
    QCOMPARE(r.VideoEntryCount(), 0u);
    QCOMPARE(av_cmp_q(r.Context()->streams[0]->avg_frame_rate, AVRational{3, 1}), 0);
}

// The high nibble of an entry's lead byte selects how many bytes hold its size. The values are
// picked so that reading too few bytes gives another number: 0x012345 cut to 16 bits would be
// 0x2345.
void TestVeskReader::sizeWidths_data() {
    QTest::addColumn<int>("nibble");
    QTest::addColumn<quint32>("size");
    // 0xC8 is 200, above 127, so a size byte read as a signed char would turn negative.
    QTest::newRow("1: u8") << 1 << quint32(0xC8);
    // The two bytes differ, so reading them in the wrong order would give 0x3412.
    QTest::newRow("2: u16") << 2 << quint32(0x1234);
    // A small value in a wide field must still use up both bytes. A reader that judged the width
    // by the value would leave one byte behind and misread the next entry.
    QTest::newRow("2: u16, small value") << 2 << quint32(3);
    QTest::newRow("3: u24") << 3 << quint32(0x012345);
    QTest::newRow("0: u32") << 0 << quint32(0x0001E240);
    // Every other nibble means a 32-bit size as well.
    for (int n = 4; n < 16; ++n)
        QTest::newRow(qPrintable(QStringLiteral("%1: u32").arg(n))) << n << quint32(0x00000102 + n);
}

// Writes one entry with the width under test and a plain audio entry behind it, then checks both
// through the table and through the packets. The second entry is what proves that the first used
// up the right number of table bytes.
void TestVeskReader::sizeWidths() {
    QFETCH(int, nibble);
    QFETCH(quint32, size);
    VeskBuilder b;
    b.hasVideo = 0;
    b.seconds = 1;
    const QByteArray first = VeskBuilder::Payload(int(size), 1);
    const QByteArray second = VeskBuilder::Payload(7, 2);
    // Shifting the nibble up leaves the low four bits at 0, so the entry stays audio whichever
    // width is tested.
    b.Raw(quint8(nibble << 4), size, first);
    // The first byte goes in as the flag byte and the rest as payload, so the stored entry equals
    // `second` byte for byte and its size is 7, not 8.
    b.Audio(second.mid(1), second[0]);

    MemoryInput in(b.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    QCOMPARE(r.EntryCount(), 2u);
    QCOMPARE(r.EntryAt(0).size, size);
    QCOMPARE(r.EntryAt(0).kind, uint8_t(0));
    // Packet data starts right behind the head, which includes the entry table, so the first
    // entry's position is the head's length.
    QCOMPARE(r.EntryAt(0).pos, int64_t(b.Head().size()));
    // A misread width would shift the second entry and every position after it.
    QCOMPARE(r.EntryAt(1).size, 7u);
    QCOMPARE(r.EntryAt(1).pos, int64_t(b.Head().size()) + size);

    PacketHolder pkt;
    QCOMPARE(r.ReadPacket(pkt.p), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt.p->data), pkt.p->size), first.mid(1));
    QCOMPARE(r.ReadPacket(pkt.p), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt.p->data), pkt.p->size), second.mid(1));
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
}

// Checks the derived fields against the values worked out by hand below. The layout has keyframes
// at ordinals 1 and 9 only, so it covers entries between keyframes as well as those after the last
// one.
void TestVeskReader::tableFields() {
    const VeskBuilder b = SmallLayout();
    MemoryInput in(b.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    QCOMPARE(r.EntryCount(), 11u);
    QCOMPARE(r.AudioEntryCount(), 4u);
    QCOMPARE(r.VideoEntryCount(), 7u);
    QCOMPARE(r.AudioPacketDuration(), int64_t(500000)); // 2 s over 4 audio packets
    QCOMPARE(r.SeekSpan(), int64_t(10));                // 4 / 2 * 5

    // Video entries carry the running audio time at their place; audio entries their ordinal,
    // video entries the number of video entries before the next keyframe (kind 3 is not one).
    const int64_t time[] = {0,       500000,  500000,  1000000, 1000000, 1000000,
                            1500000, 1500000, 1500000, 2000000, 2000000};
    // Entry 1 is video, and the next keyframe is entry 9; the video entries 3, 4, 6 and 7 lie
    // between, so it holds 4. With no keyframe ahead the count runs to the end of the table: entry
    // 9 has one video entry behind it and entry 10 none. Audio entries 2, 5 and 8 simply hold
    // their own ordinals.
    const int32_t distance[] = {0, 4, 2, 3, 2, 5, 1, 0, 8, 1, 0};
    const uint8_t kind[] = {0, 2, 0, 1, 1, 0, 3, 1, 0, 2, 1};
    // Positions are not compared with a fixed list but summed up from the stored sizes, flag byte
    // included, because packets lie back to back in table order.
    int64_t pos = b.Head().size();
    for (uint32_t j = 0; j < 11; ++j) {
        const VeskReader::Entry& e = r.EntryAt(j);
        QCOMPARE(e.timestamp, time[j]);
        QCOMPARE(e.distance, distance[j]);
        QCOMPARE(e.kind, kind[j]);
        QCOMPARE(e.size, quint32(b.entries[j].data.size()));
        QCOMPARE(e.pos, pos);
        pos += e.size;
    }
    // The n-th audio entry must be the very object in the main table, hence the comparison of
    // addresses: audio packet 2 is entry 5.
    const uint32_t audioOrdinals[] = {0, 2, 5, 8};
    for (uint32_t n = 0; n < 4; ++n)
        QCOMPARE(&r.AudioEntry(n), &r.EntryAt(audioOrdinals[n]));
}

// Reads the small layout from start to end and compares each packet with its table entry. Packets
// come out in file order, and CurrentOrdinal() names the packet the next read will return.
void TestVeskReader::packetFields() {
    const VeskBuilder b = SmallLayout();
    MemoryInput in(b.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    PacketHolder pkt;
    for (uint32_t j = 0; j < r.EntryCount(); ++j) {
        QCOMPARE(r.CurrentOrdinal(), int(j));
        QCOMPARE(r.ReadPacket(pkt.p), 0);
        const VeskReader::Entry& e = r.EntryAt(j);
        QCOMPARE(pkt.p->stream_index, e.kind == 0 ? 0 : 1);
        QCOMPARE(pkt.p->pts, e.timestamp);
        QCOMPARE(pkt.p->dts, e.timestamp);
        // The packet's pos field carries the entry's distance, not a byte offset as is usual in
        // FFmpeg. Code that takes it for a file position will go wrong.
        QCOMPARE(pkt.p->pos, int64_t(e.distance));
        // The stored size counts the leading flag byte, which is taken off before the payload is
        // handed out.
        QCOMPARE(pkt.p->size, int(e.size) - 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt.p->data), pkt.p->size),
                 b.entries[j].data.mid(1));
        // Decoders may read past the end of the payload, so the padding behind it has to be
        // allocated and zeroed.
        for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; ++i)
            QCOMPARE(int(pkt.p->data[pkt.p->size + i]), 0);
    }
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    // The end is stable: a second read returns the same code and leaves the ordinal at 11, the
    // entry count.
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    QCOMPARE(r.CurrentOrdinal(), 11);
}

// The expected flags are the packet's prefix byte combined with the key flag, which the reader
// adds for kinds 0, 2 and 3. Kind 1 gets the key flag only when the prefix has it.
void TestVeskReader::packetFlags_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<int>("flags");
    QTest::newRow("audio") << 0 << 0 << AV_PKT_FLAG_KEY;
    QTest::newRow("audio, discard") << 0 << AV_PKT_FLAG_DISCARD << (AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISCARD);
    QTest::newRow("delta") << 1 << 0 << 0;
    QTest::newRow("delta, prefix key") << 1 << AV_PKT_FLAG_KEY << AV_PKT_FLAG_KEY;
    QTest::newRow("delta, corrupt") << 1 << AV_PKT_FLAG_CORRUPT << AV_PKT_FLAG_CORRUPT;
    QTest::newRow("delta, disposable") << 1 << AV_PKT_FLAG_DISPOSABLE << AV_PKT_FLAG_DISPOSABLE;
    QTest::newRow("keyframe") << 2 << 0 << AV_PKT_FLAG_KEY;
    QTest::newRow("keyframe, all bits") << 2 << 0xFF << 0xFF;
    QTest::newRow("kind 3") << 3 << 0 << AV_PKT_FLAG_KEY;
    QTest::newRow("kind 3, discard") << 3 << AV_PKT_FLAG_DISCARD << (AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISCARD);
    // Bits above the kind in the low nibble still mean video of the kind in the low two bits.
    QTest::newRow("kind 2 with bit 2") << 6 << 0 << AV_PKT_FLAG_KEY;
    // 9 is binary 1001, whose low two bits give kind 1, so no key flag is added.
    QTest::newRow("kind 1 with bit 3") << 9 << 0 << 0;
}

void TestVeskReader::packetFlags() {
    QFETCH(int, kind);
    QFETCH(int, prefix);
    QFETCH(int, flags);
    VeskBuilder b;
    b.seconds = 1;
    // A file without audio packets is refused, as invalidFiles() checks, so the video rows need
    // this packet in front. The first read below skips it.
    b.Audio(VeskBuilder::Payload(4, 1));
    if (kind == 0)
        b.Audio(VeskBuilder::Payload(4, 2), quint8(prefix));
    else
        b.Video(quint8(kind), VeskBuilder::Payload(4, 2), quint8(prefix));
    MemoryInput in(b.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    PacketHolder pkt;
    QCOMPARE(r.ReadPacket(pkt.p), 0);
    QCOMPARE(r.ReadPacket(pkt.p), 0);
    QCOMPARE(pkt.p->flags, flags);
    QCOMPARE(pkt.p->stream_index, kind == 0 ? 0 : 1);
    // The table keeps just the low two bits as the kind: 6 is stored as 2 and 9 as 1.
    QCOMPARE(int(r.EntryAt(1).kind), kind & 3);
}

void TestVeskReader::shortReadRetriesSamePacket_data() {
    // AVIOContext reads packets larger than its buffer directly and smaller ones through the
    // buffer, which remembers an end of file until the next seek.
    QTest::addColumn<int>("buffer");
    QTest::newRow("packets larger than the I/O buffer") << 64;
    QTest::newRow("packets smaller than the I/O buffer") << 4096;
}

// Simulates a file that is still arriving. A packet that is there in part gives TryAgain, one of
// which nothing has arrived gives the end of file, and in both cases the ordinal stays put so that
// a later call returns the whole packet.
void TestVeskReader::shortReadRetriesSamePacket() {
    QFETCH(int, buffer);
    const VeskBuilder b = VeskBuilder::AudioOnly(1, 3, 400);
    const QByteArray file = b.Build();
    // Each stored packet takes 401 bytes: the flag byte and 400 bytes of payload.
    const int64_t second = b.Head().size() + 401;
    const int64_t third = second + 401;
    PacketHolder pkt;
    {
        // The file has arrived up to half of the second packet: a partial read asks to try again.
        MemoryInput in(file, buffer);
        in.SetAvailable(second + 200);
        VeskReader r;
        QCOMPARE(r.ReadHeader(in.Context()), 0);
        QCOMPARE(r.EntryAt(1).pos, second);
        QCOMPARE(r.ReadPacket(pkt.p), 0);
        QCOMPARE(r.ReadPacket(pkt.p), VeskReader::TryAgain);
        QCOMPARE(r.CurrentOrdinal(), 1);
        QCOMPARE(pkt.p->size, 0); // nothing half-read is handed out
        // A second try with no new data must give the same answer. If the first try had left the
        // input in the middle of the packet, this one or the read after the data arrives would
        // start at the wrong byte.
        QCOMPARE(r.ReadPacket(pkt.p), VeskReader::TryAgain);
        in.SetAvailable(file.size());
        QCOMPARE(r.ReadPacket(pkt.p), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt.p->data), pkt.p->size),
                 b.entries[1].data.mid(1));
        QCOMPARE(r.CurrentOrdinal(), 2);
    }
    {
        // Nothing of the third packet yet: the input's end of file, then the packet once it arrives.
        MemoryInput in(file, buffer);
        // The input stops exactly where the third packet starts, so there is not one byte of it to
        // read.
        in.SetAvailable(third);
        VeskReader r;
        QCOMPARE(r.ReadHeader(in.Context()), 0);
        QCOMPARE(r.ReadPacket(pkt.p), 0);
        QCOMPARE(r.ReadPacket(pkt.p), 0);
        QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
        QCOMPARE(r.CurrentOrdinal(), 2);
        QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
        in.SetAvailable(file.size());
        // The earlier end of file must not stick, neither in the reader nor in the I/O buffer, or
        // this packet would never be delivered.
        QCOMPARE(r.ReadPacket(pkt.p), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt.p->data), pkt.p->size),
                 b.entries[2].data.mid(1));
        QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    }
}

// ReadSeek() only picks the next packet; the input is moved by the ReadPacket() that follows. A
// failure to move it therefore surfaces there, and must leave the ordinal unchanged so that the
// read can be repeated.
void TestVeskReader::failedSeekRetriesSamePacket() {
    const VeskBuilder b = VeskBuilder::AudioOnly(1, 40, 1000);
    // The buffer is kept small against the file. After 30 packets of 1001 bytes the input is about
    // 30000 bytes further on, so the first packet is long gone from a 4096-byte buffer and a real
    // seek is needed.
    MemoryInput in(b.Build(), 4096);
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), 0);
    PacketHolder pkt;
    for (int i = 0; i < 30; ++i)
        QCOMPARE(r.ReadPacket(pkt.p), 0);
    // Back to the first packet, far behind what the I/O buffer still holds.
    QCOMPARE(r.ReadSeek(0, 0, 0), 0);
    QCOMPARE(r.CurrentOrdinal(), 0);
    in.SetFailSeeks(true);
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR(EIO));
    QCOMPARE(r.CurrentOrdinal(), 0);
    in.SetFailSeeks(false);
    QCOMPARE(r.ReadPacket(pkt.p), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pkt.p->data), pkt.p->size), b.entries[0].data.mid(1));
    QCOMPARE(r.CurrentOrdinal(), 1);
}

void TestVeskReader::truncatedTable_data() {
    QTest::addColumn<int>("keep"); // bytes of the table kept
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("error");
    // truncatedTable() compares these values as the plain numbers 0 and 1 and takes the rest as
    // Actual, so their order must not change.
    enum { Unknown, Declared, Actual };
    // The decoder reports the declared size of a file that is still arriving; a pipe has none.
    for (int keep : {0, 1, 2, 150, 299}) {
        // The same cut table gives different errors depending on the size the input reports. With
        // no size, or one big enough for the whole file, the reader gets as far as the missing
        // bytes and returns AVERROR_EXIT.
        QTest::newRow(qPrintable(QStringLiteral("keep %1, size unknown").arg(keep)))
            << keep << int(Unknown) << AVERROR_EXIT;
        QTest::newRow(qPrintable(QStringLiteral("keep %1, declared size").arg(keep)))
            << keep << int(Declared) << AVERROR_EXIT;
        // Its real size cannot hold the declared table: refused before anything is allocated.
        QTest::newRow(qPrintable(QStringLiteral("keep %1, real size").arg(keep)))
            << keep << int(Actual) << AVERROR_INVALIDDATA;
    }
}

void TestVeskReader::truncatedTable() {
    QFETCH(int, keep);
    QFETCH(int, reported);
    QFETCH(int, error);
    VeskBuilder b;
    b.seconds = 5;
    for (int i = 0; i < 100; ++i) {
        // The stored size is 301, which needs two bytes, plus the lead byte.
        b.Audio(VeskBuilder::Payload(300, i)); // 3 table bytes each
        if (i % 2 == 0)
            b.Video(i % 10 == 0 ? 2 : 1, VeskBuilder::Payload(60, 1000 + i)); // 2 table bytes each
    }
    const QByteArray file = b.Build();
    // The table closes the head, and it is 100 * 3 + 50 * 2 = 400 bytes long, so it starts 400
    // bytes before the head's end.
    const int tableStart = b.Head().size() - 400;
    QVERIFY(keep < 400);
    MemoryInput in(file.left(tableStart + keep));
    in.SetReportedSize(reported == 0   ? MemoryInput::UnknownSize
                       : reported == 1 ? file.size()
                                       : tableStart + keep);
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), error);
    // After a failed open the reader must look like a closed one: no context, no entries, reads at
    // the end of file, and a seek that succeeds without doing anything.
    QVERIFY(!r.Context());
    QCOMPARE(r.EntryCount(), 0u);
    PacketHolder pkt;
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    QCOMPARE(r.ReadSeek(0, 1000000, 0), 0);

    // The same reader opens the whole file afterwards.
    MemoryInput whole(file);
    QCOMPARE(r.ReadHeader(whole.Context()), 0);
    QCOMPARE(r.EntryCount(), 150u);
}

// Each row is a file to refuse, the size the input reports, and the expected error.
// AVERROR_INVALIDDATA stands for content that contradicts itself or the known size, AVERROR_EXIT
// for an input that ended too early.
void TestVeskReader::invalidFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<int>("error");
    const qint64 unknown = MemoryInput::UnknownSize;
    const qint64 actual = -2; // the file's own size

    // A valid file to start from, which most blocks spoil in one respect. Audio and video
    // alternate, so even entries are audio and odd ones video: entries[2] is the second audio
    // packet and entries[3] the second video packet.
    auto base = [] {
        VeskBuilder b;
        b.seconds = 2;
        for (int i = 0; i < 4; ++i) {
            b.Audio(VeskBuilder::Payload(20, i));
            b.Video(i == 0 ? 2 : 1, VeskBuilder::Payload(30, 10 + i));
        }
        return b;
    };

    {
        VeskBuilder b = base();
        b.magic = "mp4t";
        QTest::newRow("wrong magic") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.seconds = 0;
        QTest::newRow("duration 0") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.hasVideo = 1;
        // The audio packet duration is the length divided by the number of audio packets, so a
        // count of 0 would leave nothing to divide by.
        b.entries.clear();
        b.Video(2, VeskBuilder::Payload(5, 1));
        QTest::newRow("no audio packets") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        // Two million packets in one second: under a microsecond each. Without a size to compare
        // with, only the duration check can refuse it before the table runs out.
        VeskBuilder b = base();
        b.seconds = 1;
        b.audioCount = 2000000;
        QTest::newRow("audio packet duration 0") << b.Build() << unknown << AVERROR_INVALIDDATA;
    }
    {
        // The counts add up to the table's length, but one stream has more entries than it declares.
        VeskBuilder b = base();
        // 3 + 5 is 8, the same total as the real 4 + 4, so a check of the sum alone would let this
        // through.
        b.audioCount = 3;
        b.videoCount = 5;
        QTest::newRow("more audio entries than declared") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.audioCount = 5;
        b.videoCount = 3;
        QTest::newRow("more video entries than declared") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.videoCount = 0;
        QTest::newRow("video entries, none declared") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.hasVideo = 0;
        QTest::newRow("video entries in an audio-only file") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        // Lead 0x10 is audio with a one-byte size. A stored size includes the flag byte, so the
        // smallest possible value is 1 and 0 cannot be a packet.
        b.entries[2] = {0x10, 0, {}};
        QTest::newRow("audio stored size 0") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.entries[3] = {0x21, 0, {}};
        QTest::newRow("video stored size 0") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.entries[3].lead = 0x14; // video by its nibble, kind 0 by its low bits
        QTest::newRow("video entry of kind 0") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        // Lead 0x01 is a video entry with a 32-bit size. The size is just 15 below the largest
        // int, which leaves no room for the padding a packet needs.
        b.entries[3] = {0x01, 0x7FFFFFF0u, {}};
        QTest::newRow("stored size beyond a packet") << b.Build() << unknown << AVERROR_INVALIDDATA;
    }
    {
        // Three packets of almost 2 GiB each: the running offset would pass 4 GiB.
        VeskBuilder b = base();
        // Each size alone is 255 below the largest int. Two of them add up to 4294966784, still
        // 512 short of 4 GiB, so it takes the third to go over.
        for (int i : {1, 3, 5})
            b.entries[size_t(i)] = {0x01, 0x7FFFFF00u, {}};
        QTest::newRow("packet data beyond 4 GiB") << b.Build() << unknown << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        // 100000 does not fit in 16 bits, so the lead changes to 0x31 for a three-byte size. The
        // data behind it stays as short as before, and the input's real size gives that away.
        b.entries[7].size = 100000;
        b.entries[7].lead = 0x31;
        QTest::newRow("packet data beyond the input") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.audioCount = 1000000;
        // A million packets over 100000 seconds is 10 a second, so the duration check passes and
        // the size check has to do the refusing.
        b.seconds = 100000; // a duration that could carry them
        QTest::newRow("counts larger than the input") << b.Build() << actual << AVERROR_INVALIDDATA;
        // Through an input without a size the same table simply runs out.
        QTest::newRow("counts larger, size unknown") << b.Head() << unknown << AVERROR_EXIT;
    }
    {
        // Ten seconds at 44.1 kHz carry at most 506 audio frames, and 3300 pictures.
        VeskBuilder b = base();
        b.seconds = 10;
        b.audioCount = 507;
        QTest::newRow("more audio packets than the duration holds")
            << b.Head() << unknown << AVERROR_INVALIDDATA;
        b.audioCount = 506;
        // At the limit the count is accepted, and the reader goes on into a table that holds only
        // eight entries. AVERROR_EXIT shows that it got past the check which stops 507.
        QTest::newRow("as many audio packets as the duration holds") << b.Head() << unknown << AVERROR_EXIT;
        // The audio count is still the accepted 506, so only the video count can cause the
        // refusal.
        b.videoCount = 3301;
        QTest::newRow("more video packets than the duration holds")
            << b.Head() << unknown << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        // Ordinals are ints, and 0x80000000 is one more than the largest int. The longest possible
        // duration keeps the rate at about half a packet a second, so the duration check has no
        // reason to refuse it first.
        b.audioCount = 0x80000000u;
        b.seconds = 0xFFFFFFFFu;
        QTest::newRow("more packets than ordinals") << b.Build() << unknown << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.videoExtradata = VeskBuilder::Payload(60000, 3);
        // The cut leaves 200 bytes of a file that declares 60000 bytes of extradata. A known size
        // allows refusal up front; without one the read runs out.
        const QByteArray cut = b.Build().left(200);
        QTest::newRow("extradata larger than the input") << cut << actual << AVERROR_INVALIDDATA;
        QTest::newRow("extradata cut, size unknown") << cut << unknown << AVERROR_EXIT;
    }
    {
        VeskBuilder b = base();
        b.sampleFormat = 200;
        QTest::newRow("unknown sample format") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        VeskBuilder b = base();
        b.pixelFormat = 9999;
        QTest::newRow("unknown pixel format") << b.Build() << actual << AVERROR_INVALIDDATA;
    }
    {
        const QByteArray whole = base().Build();
        // Three bytes that match the magic so far count as a short input, not as a wrong magic.
        QTest::newRow("cut in the magic") << whole.left(3) << unknown << AVERROR_EXIT;
        QTest::newRow("cut in the duration") << whole.left(8) << unknown << AVERROR_EXIT;
        QTest::newRow("cut in the audio description") << whole.left(20) << unknown << AVERROR_EXIT;
        QTest::newRow("empty") << QByteArray() << unknown << AVERROR_EXIT;
    }
}

void TestVeskReader::invalidFiles() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, reported);
    QFETCH(int, error);
    MemoryInput in(file);
    // The -2 from the data rows is resolved here, as the file's length is known only once the row
    // is fetched.
    in.SetReportedSize(reported == -2 ? file.size() : reported);
    VeskReader r;
    QCOMPARE(r.ReadHeader(in.Context()), error);
    QVERIFY(!r.Context());
    QCOMPARE(r.EntryCount(), 0u);
    QCOMPARE(r.AudioEntryCount(), 0u);
    PacketHolder pkt;
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    // Seeking must be harmless without an open file, even on stream 1, and the read after it still
    // has to report the end.
    QCOMPARE(r.ReadSeek(1, 500000, VeskReader::SeekForward), 0);
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
}

// Takes one reader through open, close, open and open again, with a file with video and an
// audio-only one. Stream count, entry count and ordinal must come from the latest file, with
// nothing left over from the one before.
void TestVeskReader::closeAndReopen() {
    const VeskBuilder small = SmallLayout();
    VeskBuilder audio;
    audio.hasVideo = 0;
    audio.Audio(VeskBuilder::Payload(3, 1));
    MemoryInput a(small.Build());
    MemoryInput c(audio.Build());
    VeskReader r;
    QCOMPARE(r.ReadHeader(a.Context()), 0);
    PacketHolder pkt;
    QCOMPARE(r.ReadPacket(pkt.p), 0);
    r.ReadClose();
    QVERIFY(!r.Context());
    QCOMPARE(r.ReadPacket(pkt.p), AVERROR_EOF);
    QCOMPARE(r.ReadHeader(c.Context()), 0);
    QCOMPARE(r.Context()->nb_streams, 1u);
    // One packet of the first file had been read before the close, so a leftover position would be
    // 1 here.
    QCOMPARE(r.CurrentOrdinal(), 0);
    // Opening again without closing replaces the previous container.
    QCOMPARE(r.ReadHeader(a.Context()), 0);
    QCOMPARE(r.EntryCount(), 11u);
}

QTEST_GUILESS_MAIN(TestVeskReader)
#include "tst_vesk_reader.moc"
