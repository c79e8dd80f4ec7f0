#pragma once

#include <QString>
#include <QtGlobal>

// What a successful pack wrote.
struct PackSummary {
    quint32 audioPackets = 0;
    quint32 videoPackets = 0;
    quint32 keyframes = 0;
    quint32 seconds = 0;
    qint64 bytes = 0;
};

// Writes the container for `input` (one AAC track in AudioSpecificConfig form, at most one H.264
// track in avcC form, as MP4/M4A/MOV hold them) to `output`. The output appears only when it is
// complete. Returns an empty string on success, otherwise the reason for the user.
QString Pack(const QString& input, const QString& output, int formatVersion, PackSummary* summary);
