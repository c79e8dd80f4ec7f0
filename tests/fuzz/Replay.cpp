// Runs a fuzz target's entry over its kept corpus once, outside libFuzzer: every file of the
// folder TARNEL_FUZZ_CORPUS names (or of the folders given as arguments), in name order. A
// crash, a sanitizer report or a failed check of the target ends the program, which fails the
// test; so does a missing or empty corpus, which would make the test pass on nothing.
//
// As under libFuzzer, an input that hangs or swells is a finding too: one that runs past
// TARNEL_FUZZ_INPUT_SECONDS, or after which the process's peak resident memory is above
// TARNEL_FUZZ_RSS_MB, ends the program with its name. The bounds are far above what any input
// needs (milliseconds, a few tens of MiB beyond the program's own), so that a loaded machine never
// trips them; what they catch is a layout that never ends or a picture decoded at full size.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "support/Memory.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr unsigned DefaultInputSeconds = 20;
constexpr long DefaultRssMb = 1024;

// The input being run, for the alarm's message (a signal handler may only write what is ready).
char current[4096] = "";

void TooSlow(int) {
    static const char what[] = "input ran past its time limit: ";
    (void)!write(STDERR_FILENO, what, sizeof what - 1);
    (void)!write(STDERR_FILENO, current, strlen(current));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

long Setting(const char* name, long fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const long n = value.toLong(&ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
    if (folders.isEmpty() && qEnvironmentVariableIsSet("TARNEL_FUZZ_CORPUS"))
        folders << qEnvironmentVariable("TARNEL_FUZZ_CORPUS");
    if (folders.isEmpty() || folders.contains(QString())) {
        fprintf(stderr, "usage: %s <corpus folder>... (or TARNEL_FUZZ_CORPUS)\n", argv[0]);
        return 2;
    }
    const unsigned seconds = static_cast<unsigned>(Setting("TARNEL_FUZZ_INPUT_SECONDS", DefaultInputSeconds));
    const long rssMb = Setting("TARNEL_FUZZ_RSS_MB", DefaultRssMb);
    signal(SIGALRM, TooSlow);
    int count = 0;
    for (const QString& name : folders) {
        const QDir dir(name);
        if (!dir.exists()) {
            fprintf(stderr, "no corpus folder %s\n", qPrintable(name));
            return 1;
        }
        for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(entry));
            if (!file.open(QIODevice::ReadOnly)) {
                fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            qstrncpy(current, QFile::encodeName(file.fileName()).constData(), sizeof current);
            alarm(seconds);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            alarm(0);
            const long peak = static_cast<long>(memory::PeakKb() / 1024);
            if (peak > rssMb) {
                fprintf(stderr, "input swelled the process to %ld MiB (limit %ld): %s\n", peak, rssMb,
                        current);
                return 1;
            }
            ++count;
        }
    }
    printf("%d inputs replayed from %s\n", count, qPrintable(folders.join(QStringLiteral(", "))));
    return count > 0 ? 0 : 1;
}
