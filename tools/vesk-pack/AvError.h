#pragma once

#include <QString>

extern "C" {
#include <libavutil/error.h>
}

// FFmpeg's words for one of its error codes.
inline QString AvError(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return QString::fromUtf8(buf);
}
