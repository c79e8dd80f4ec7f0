// Feeds arbitrary bytes as a whole media file through the real playback run: the decoder opens it
// from a course folder as a complete local medium, decodes and filters it and hands the sound to
// the output loop with no device behind it, which takes it as fast as it comes. A run ends at the
// medium's end, at an error, or after a short bound; then it is stopped and must settle.
#include "base/Configs.h"
#include "playback/Decoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

Decoder* decoder = nullptr;
QTemporaryDir* folder = nullptr;
QObject* context = nullptr;
int current = 0; // the run being watched
bool finished = false;
int failed = 0;

// Long enough for the seeds (a second or two of sound) to play to their end; a mutated file that
// claims hours is cut off here.
const int kRunMs = 1500;
// Stopping is a matter of the loops noticing a flag; what does not settle by then hangs.
const int kSettleMs = 10000;

void Check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz_pipeline: %s\n", what);
        abort();
    }
}

bool Until(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static auto* app = new QCoreApplication(*argc, *argv);
    (void)app;
    CONFS = new Configs;
    folder = new QTemporaryDir;
    Check(folder->isValid(), "no temporary folder");
    decoder = new Decoder;
    decoder->SetNullAudio(true);
    decoder->SetFolder(folder->path());
    context = new QObject;
    // As the window does: a run that begins is set playing unless a stop is on its way.
    QObject::connect(decoder, &Decoder::Began, context, [](int run) {
        if (run == current && !decoder->StopRequested())
            decoder->SetPlaying(true);
    });
    QObject::connect(decoder, &Decoder::Ended, context, [](int run) {
        if (run == current)
            finished = true;
    });
    QObject::connect(decoder, &Decoder::Error, context, [](int run, int code, int, const QString&) {
        if (run == current) {
            finished = true;
            failed = code;
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static int files = 0;
    Medium medium;
    medium.id =
        QByteArray::fromHex("f0f0f0f0f0f0f0f0") + QByteArray::number(++files % 1000).rightJustified(4, '0');
    medium.size[0] = int(size);
    medium.duration = 1;
    // Both renderers' paths: planar frames as they are, or scaled to RGB for the painter.
    medium.gpu = (size & 1) != 0;
    const QString path = folder->filePath(medium.FileName(false));
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the medium");
        Check(file.write(reinterpret_cast<const char*>(bytes), qint64(size)) == qint64(size),
              "cannot write the medium");
    }
    finished = false;
    failed = 0;
    current = decoder->Start(medium, 0);
    const bool ended = Until([] { return finished; }, kRunMs);
    static const bool verbose = qEnvironmentVariableIsSet("TARNEL_FUZZ_VERBOSE");
    if (verbose)
        fprintf(stderr, "fuzz_pipeline: %zu bytes: %s %d\n", size,
                !ended   ? "cut off"
                : failed ? "failed"
                         : "ended",
                failed);
    Check(failed >= 0, "negative failure code");
    decoder->Stop();
    Check(Until([] { return decoder->Settled(); }, kSettleMs), "the run did not settle after a stop");
    // Reports of this run still queued are dropped by the receivers, which watch only `current`.
    QCoreApplication::processEvents();
    QFile::remove(path);
    return 0;
}
