/*
 * Builds a valid PNG from zero bytes alone: the signature, a header, one data chunk and an empty
 * end chunk, with the same zero row fed to zlib `height` times.
 */
#include "support/SparsePng.h"

#include <QtEndian>

#include <zlib.h>

namespace fixture {

namespace {

// The length field counts `body` alone, while the checksum covers the type as well, hence `typed`.
QByteArray Chunk(const char* type, const QByteArray& body) {
    const QByteArray typed = QByteArray(type) + body;
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), chunk.data());
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc.data());
    return chunk + crc;
}

} // namespace

QByteArray BlackPng(int width, int height) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 1;                             // bits a pixel; colour type 0 (grey), no interlace
    QByteArray row(1 + (width + 7) / 8, '\0'); // filter byte, then the pixels
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    QByteArray packed;
    char out[65536];
    // One pass more than there are rows: the last brings no input and finishes the stream. deflate
    // moves next_in on, so it is set back each time. A full `out` means more output may wait.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            if (deflate(&z, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
                deflateEnd(&z);
                return QByteArray();
            }
            packed.append(out, int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", packed) +
           Chunk("IEND", QByteArray());
}

} // namespace fixture
