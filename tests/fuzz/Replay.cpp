// Runs a fuzz target's entry over its kept corpus once, outside libFuzzer: every file of the
// folder TARNEL_FUZZ_CORPUS names (or of the folders given as arguments), in name order. A
// crash, a sanitizer report or a failed check of the target ends the program, which fails the
// test; so does a missing or empty corpus, which would make the test pass on nothing.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>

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
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++count;
        }
    }
    printf("%d inputs replayed from %s\n", count, qPrintable(folders.join(QStringLiteral(", "))));
    return count > 0 ? 0 : 1;
}
