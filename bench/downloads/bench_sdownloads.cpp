// bench-sdownloads LID/CID/MID SIZE FOLDER: queues the delivery network's file MID.vesk of course CID
// in entry LID (reached as the edition of TARNEL_EDITION says) on the real download queue, with the
// window open all day, and lets the background downloader fetch it into FOLDER. Prints the bytes,
// the milliseconds from the queue's start to the file's removal from the list, the rate, the
// longest stall of the GUI thread's event loop meanwhile (a 5 ms timer's longest gap, less the
// 5 ms), how many progress reports reached the GUI thread, and when the last byte and the second
// report came.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include "base/Configs.h"
#include "base/Database.h"
#include "base/Edition.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"
#include "downloads/WDownload.h"

// The pulse of the GUI thread is a timer of this period; a stall is its longest gap less the period.
constexpr int PulseMs = 5;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tarnel);
    const QStringList args = QCoreApplication::arguments();
    const QStringList ids = args.value(1).split('/');
    bool ok = false;
    const int size = args.value(2).toInt(&ok);
    if (args.size() != 4 || ids.size() != 3 || !ok || size < 1) {
        std::fprintf(stderr, "usage: bench-sdownloads LID/CID/MID SIZE FOLDER\n");
        return 2;
    }
    QTemporaryDir data;
    qputenv("TARNEL_DATA_DIR", data.path().toUtf8());
    if (!data.isValid() || !Database::Open()) {
        std::fprintf(stderr, "no database\n");
        return 2;
    }
    Database::Schema();
    Configs configs;
    CONFS = &configs;
    const QByteArray lid = QByteArray::fromHex(ids[0].toLatin1());
    const QByteArray cid = QByteArray::fromHex(ids[1].toLatin1());
    QSqlQuery course;
    course.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, '{}', ?)"));
    course.addBindValue(lid);
    course.addBindValue(cid);
    course.addBindValue(QDir(args[3]).absolutePath());
    QSqlQuery row;
    row.prepare(QStringLiteral(
        "INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, ?, 'bench')"));
    row.addBindValue(lid);
    row.addBindValue(cid);
    row.addBindValue(QByteArray::fromHex(ids[2].toLatin1()));
    row.addBindValue(size);
    if (!course.exec() || !row.exec()) {
        std::fprintf(stderr, "cannot queue the file\n");
        return 2;
    }

    int rc = 0;
    {
        SDownloads queue;
        // The downloader's thread sets up its network client (proxy, trusted certificates) once,
        // as it does when the window opens; waiting for that keeps the clock on the fetch alone.
        queue.Downloader()->Configure(Edition::Current());
        int reports = 0;
        double secondReport = 0;
        double lastByte = 0; // ms from the start until the report of the file's last byte
        QElapsedTimer clock;
        QEventLoop loop;
        QObject::connect(queue.Downloader(), &SDownloader::Reported, &queue,
                         [&](int, double progress, int code) {
                             if (++reports == 2)
                                 secondReport = clock.nsecsElapsed() / 1e6;
                             if (progress >= 1 && code == 0 && lastByte == 0)
                                 lastByte = clock.nsecsElapsed() / 1e6;
                             // The queue heard the report first and has taken the row off.
                             if (queue.Entries().isEmpty())
                                 loop.quit();
                         });
        // The GUI thread's pulse: the longest gap between two ticks of a 5 ms timer.
        QElapsedTimer pulse;
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = pulse.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        pulse.start();
        tick.start(PulseMs);
        queue.Set(0, 24);
        // A real event loop, as the window's: a loop of processEvents calls would spin the GUI
        // thread and take a core from the downloader.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (clock.elapsed() >= 600000)
                loop.quit();
        });
        watch.start(100);
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        tick.stop();
        if (!queue.Entries().isEmpty()) {
            std::printf("error %d\n", queue.Entries().first()->error);
            rc = 1;
        } else {
            std::printf("sdownloads bytes %d ms %.1f MB/s %.1f stall_ms %.1f reports %d last_byte_ms %.1f "
                        "second_report_ms %.1f\n",
                        size, ms, size / ms / 1000.0, longest / 1e6 - PulseMs, reports, lastByte,
                        secondReport);
        }
    }
    CONFS = nullptr;
    Database::Close();
    return rc;
}
