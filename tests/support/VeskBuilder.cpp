/*
 * Collects table entries and writes them out as container bytes: header, then table, then the data
 * areas in the same order. Audio and Video derive the size fields from the payload, while Raw
 * takes them as given. Head trusts each entry's lead byte, so a table can contradict its data.
 */
#include "support/VeskBuilder.h"

#include <QDataStream>

quint8 VeskBuilder::Nibble(quint32 size) {
    if (size <= 0xFF)
        return 1;
    if (size <= 0xFFFF)
        return 2;
    if (size <= 0xFFFFFF)
        return 3;
    // Larger sizes get 0, which Head writes as a full four-byte field.
    return 0;
}

void VeskBuilder::Audio(const QByteArray& payload, quint8 prefix) {
    const quint32 size = quint32(payload.size()) + 1;
    entries.push_back({quint8(Nibble(size) << 4), size, char(prefix) + payload});
}

void VeskBuilder::Video(quint8 kind, const QByteArray& payload, quint8 prefix) {
    // The stored size includes the prefix byte: 300 payload bytes of kind 1 give size 301, width 2
    // and lead 0x21.
    const quint32 size = quint32(payload.size()) + 1;
    entries.push_back({quint8(Nibble(size) << 4 | kind), size, char(prefix) + payload});
}

VeskBuilder VeskBuilder::AudioOnly(quint32 seconds, int packets, int size) {
    VeskBuilder b;
    b.hasVideo = 0;
    b.seconds = seconds;
    for (int i = 0; i < packets; ++i)
        b.Audio(Payload(size, i));
    return b;
}

QByteArray VeskBuilder::Payload(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 12345u;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        b[i] = char(x >> 24);
    }
    return b;
}

QByteArray VeskBuilder::Head() const {
    quint32 audio = 0;
    quint32 video = 0;
    // Counted by the low nibble, Raw entries included; a preset count replaces the result in the
    // header.
    for (const Entry& e : entries)
        ((e.lead & 0x0F) == 0 ? audio : video)++;

    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::BigEndian);
    ds.writeRawData(magic.constData(), magic.size());
    ds << version << hasVideo << seconds;
    ds << audioCount.value_or(audio) << sampleFormat << quint16(audioExtradata.size());
    ds.writeRawData(audioExtradata.constData(), audioExtradata.size());
    ds << channels << sampleRate;
    if (hasVideo) {
        ds << videoCount.value_or(video) << pixelFormat << quint16(videoExtradata.size());
        ds.writeRawData(videoExtradata.constData(), videoExtradata.size());
        ds << width << height;
    }
    for (const Entry& e : entries) {
        ds << e.lead;
        // The lead decides the width even when the size does not fit: 0x1234 with width 1 is
        // written as 0x34.
        switch (e.lead >> 4) {
        case 1:
            ds << quint8(e.size);
            break;
        case 2:
            ds << quint16(e.size);
            break;
        case 3:
            // Three bytes, high one first: 0x012345 becomes 01, then 2345.
            ds << quint8(e.size >> 16) << quint16(e.size);
            break;
        default:
            ds << e.size;
            break;
        }
    }
    return out;
}

QByteArray VeskBuilder::Build() const {
    QByteArray out = Head();
    for (const Entry& e : entries)
        out += e.data;
    return out;
}
