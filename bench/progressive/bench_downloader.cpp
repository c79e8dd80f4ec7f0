// bench-downloader LID/CID/NAME SIZE FILE: fetches the delivery network's file NAME of course CID in
// entry LID (reached as the edition of TARNEL_EDITION says) into FILE with the player's downloader,
// and prints the bytes, the milliseconds from the start of the fetch to its last byte on disk, and
// the rate.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include "base/Configs.h"
#include "base/Edition.h"
#include "playback/Decoder.h"
#include "playback/Downloader.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QStringList ids = args.value(1).split('/');
    bool ok = false;
    const qint64 size = args.value(2).toLongLong(&ok);
    if (args.size() != 4 || ids.size() != 3 || !ok || size < 1 || size > Downloader::MaxSize) {
        std::fprintf(stderr, "usage: bench-downloader LID/CID/NAME SIZE FILE\n");
        return 2;
    }
    Configs configs;
    CONFS = &configs;
    QFile file(args[3]);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
        return 2;
    }
    // The decoder is only told of each write; with nothing open it answers at once, as before a run
    // has opened its container.
    Decoder decoder;
    int rc = 0;
    {
        Downloader downloader(&file, [&decoder] { decoder.DlTimeEmit(); });
        // The thread sets up its network client (proxy, trusted certificates) once, as the player
        // does when its window opens; the clock covers the fetch alone.
        downloader.Configure(Edition::Current());
        const QString path = QLatin1Char('.') + Edition::Current().cdnDomain + QLatin1Char('/') + ids[0] +
                             QLatin1Char('/') + ids[1] + QLatin1Char('/') + ids[2];
        downloader.Reset(0, size);
        downloader.SetServers(1);
        QElapsedTimer clock;
        clock.start();
        downloader.Start(path, 0, 3);
        while (downloader.Written() < size && downloader.Error() == 0)
            QThread::usleep(500);
        const double ms = clock.nsecsElapsed() / 1e6;
        downloader.End();
        if (downloader.Error() != 0) {
            std::printf("error %d\n", downloader.Error());
            rc = 1;
        } else {
            std::printf("downloader bytes %d ms %.1f MB/s %.1f\n", downloader.Written(), ms,
                        downloader.Written() / ms / 1000.0);
        }
    }
    file.close();
    CONFS = nullptr;
    return rc;
}
