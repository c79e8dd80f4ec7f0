#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

// Writes container bytes field by field, independently of the packing tool, so reader tests can
// state exact layouts, including malformed ones (wrong counts, odd size widths, zero sizes).
struct VeskBuilder {
    struct Entry {
        quint8 lead;     // high nibble: size width; low nibble: kind (0 audio)
        quint32 size;    // stored size as written in the table
        QByteArray data; // bytes placed in the data area (prefix byte first)
    };

    QByteArray magic = "mp4s";
    quint8 version = 3;
    quint8 hasVideo = 1;
    quint32 seconds = 10;
    std::optional<quint32> audioCount;                       // default: the audio entries added
    std::optional<quint32> videoCount;                       // default: the video entries added
    quint16 sampleFormat = 8;                                // AV_SAMPLE_FMT_FLTP
    QByteArray audioExtradata = QByteArray::fromHex("1210"); // AAC LC, 44100 Hz, stereo
    quint16 channels = 2;
    quint16 sampleRate = 44100;
    quint16 pixelFormat = 0; // AV_PIX_FMT_YUV420P
    QByteArray videoExtradata = QByteArray::fromHex("0164000dffe1000467640d00");
    quint16 width = 320;
    quint16 height = 240;
    std::vector<Entry> entries;

    // Narrowest size width, stored size = payload + 1.
    void Audio(const QByteArray& payload, quint8 prefix = 0);
    void Video(quint8 kind, const QByteArray& payload, quint8 prefix = 0);
    // Exactly these table fields and data bytes.
    void Raw(quint8 lead, quint32 size, const QByteArray& data) { entries.push_back({lead, size, data}); }

    // Header and table only, or the whole file.
    QByteArray Head() const;
    QByteArray Build() const;

    // An audio-only file of `seconds` with `packets` audio packets of `size` bytes, each its
    // index's payload.
    static VeskBuilder AudioOnly(quint32 seconds, int packets, int size);
    // Deterministic payload bytes, distinct per seed.
    static QByteArray Payload(int size, int seed);
    static quint8 Nibble(quint32 size);
};
