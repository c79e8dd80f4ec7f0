/*
 * Resets and reads the kernel's peak resident size through two proc files, reporting failure by
 * return value.
 */
#include "support/Memory.h"

#include <QFile>

namespace memory {

bool Telling() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

bool ResetPeak() {
    // QFile buffers the byte, so a refusal by the kernel shows only in flush().
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak resident size to the resident size now (Linux 4.0 on).
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

qint64 PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "VmHWM:  1234 kB" loses its label, then its padding, and the first field gives 1234.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace memory
