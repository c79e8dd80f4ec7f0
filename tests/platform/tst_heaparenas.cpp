// The heaps the C library keeps for the program's threads: however many threads allocate at once,
// they share HeapArenas::Most of them, so that what one frees the others reuse.
#include "platform/HeapArenas.h"

#include <QtTest>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The heaps the C library reports, counted from its own description of them.
int Heaps() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray xml(text, static_cast<int>(size));
    std::free(text);
    return xml.count("<heap nr=");
}

// Threads that each hold memory at the same time, so that none can borrow another's heap.
void AllocateTogether(int threads) {
    std::atomic<int> holding{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> running;
    for (int n = 0; n < threads; ++n)
        running.emplace_back([&] {
            std::vector<void*> blocks;
            for (int b = 0; b < 64; ++b)
                blocks.push_back(std::malloc(4096));
            ++holding;
            while (!release)
                std::this_thread::yield();
            for (void* block : blocks)
                std::free(block);
        });
    while (holding < threads)
        std::this_thread::yield();
    release = true;
    for (std::thread& t : running)
        t.join();
}

} // namespace

class TestHeapArenas : public QObject {
    Q_OBJECT
private slots:
    void threadsShareTheHeaps() {
        QVERIFY(!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"));
        HeapArenas::Limit();
        AllocateTogether(12);
        const int heaps = Heaps();
        QVERIFY2(heaps >= 1 && heaps <= HeapArenas::Most, qPrintable(QString::number(heaps)));
    }
};

QTEST_APPLESS_MAIN(TestHeapArenas)
#include "tst_heaparenas.moc"
