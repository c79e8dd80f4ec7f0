#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a playback run needs to know about one course medium. The content tree's media items carry
// one; the decoder copies it when a run is queued, so the item may change or go away meanwhile.
struct Medium {
    QByteArray id;        // the content identifier's raw bytes
    int size[2] = {0, 0}; // declared bytes of the normal and the low-complexity file (0: none)
    int cdn[2] = {0, 0};  // server sets of the two files (bit masks)
    int duration = 0;     // seconds, as the course description declares it
    bool audio = false;   // an audio medium (no picture)
    // The renderer the pictures go to: planar YUV frames for OpenGL, scaled RGB for the painter.
    // Unset: as the "vgpu" setting says.
    std::optional<bool> gpu;

    // Lower-case hexadecimal identifier, "L" for the low-complexity version, ".vesk".
    QString FileName(bool low) const {
        return QString::fromLatin1(id.toHex()) + (low ? QStringLiteral("L.vesk") : QStringLiteral(".vesk"));
    }
};
