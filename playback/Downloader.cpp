#include "playback/Downloader.h"

#include <QMutexLocker>
#include <QThread>

void Downloader::Reset(int length) {
    QMutexLocker control(&controlLock);
    error = 0;
    stop = false;
    written = length;
    QMutexLocker text(&statusLock);
    status.clear();
}

qint64 Downloader::ReadAt(qint64 pos, char* buf, qint64 size, int* fileError) {
    QMutexLocker lock(&fileLock);
    if (!file->seek(pos)) {
        *fileError = file->error();
        return -1;
    }
    const qint64 n = file->read(buf, size);
    if (n < 0) *fileError = file->error();
    return n;
}

void Downloader::End() {
    {
        QMutexLocker control(&controlLock);
        stop = true;
    }
    while (Busy())
        QThread::msleep(50);
}

int Downloader::FileError() const {
    return file->error();
}

QString Downloader::Status() const {
    QMutexLocker lock(&statusLock);
    return status;
}
