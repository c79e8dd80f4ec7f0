// Opening the packet table of a two-hour medium and seeking in it.
#include "playback/VeskReader.h"
#include "support/MemoryInput.h"
#include "support/VeskBuilder.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

// Counts the C++ heap allocations made while `counting` is set, to show that the table is taken
// in one pass without regrowing.
static std::atomic<bool> counting{false};
static std::atomic<long> allocations{0};

void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kSeconds = 2 * 60 * 60;

// Header and table of two hours of 44.1 kHz AAC and 25 fps H.264 with a keyframe every two
// seconds, about 490,000 entries. The data area is not materialised: the input reports the full
// size, as the decoder does for a file that is still arriving.
struct TwoHours {
    QByteArray head;
    qint64 size = 0;
    quint32 entries = 0;

    explicit TwoHours(int keyInterval = 50) {
        VeskBuilder b;
        b.seconds = kSeconds;
        const long audio = long(kSeconds) * 44100 / 1024;
        const long video = long(kSeconds) * 25;
        long a = 0;
        long v = 0;
        qint64 data = 0;
        auto add = [&](quint8 kind, quint32 size) {
            b.entries.push_back({quint8(VeskBuilder::Nibble(size) << 4 | kind), size, {}});
            data += size;
        };
        while (a < audio || v < video) {
            // Video frame v starts at v / 25 s, audio packet a at a * 1024 / 44100 s.
            if (v < video && (a == audio || v * 44100 <= a * 1024 * 25)) {
                const bool key = keyInterval > 0 && v % keyInterval == 0;
                add(key ? 2 : 1, key ? 40000 + quint32(v % 7) * 9000 : 2000 + quint32(v % 13) * 400);
                ++v;
            } else {
                add(0, 300 + quint32(a % 11) * 9);
                ++a;
            }
        }
        head = b.Head();
        size = head.size() + data;
        entries = quint32(b.entries.size());
    }
};

const TwoHours& Medium() {
    static const TwoHours m;
    return m;
}

void BM_OpenTwoHourTable(benchmark::State& state) {
    const TwoHours& m = Medium();
    MemoryInput in(m.head, 1 << 17);
    in.SetReportedSize(m.size);
    VeskReader r;
    long allocs = 0;
    for (auto _ : state) {
        allocations = 0;
        counting = true;
        const int ret = r.ReadHeader(in.Context());
        counting = false;
        allocs = allocations;
        if (ret != 0 || r.EntryCount() != m.entries) {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        r.ReadClose();
        state.ResumeTiming();
    }
    state.counters["entries"] = m.entries;
    state.counters["cpp_allocs_per_open"] = double(allocs);
}
BENCHMARK(BM_OpenTwoHourTable)->Unit(benchmark::kMillisecond);

void BM_Seek(benchmark::State& state) {
    const int flags = int(state.range(0));
    const TwoHours& m = Medium();
    MemoryInput in(m.head, 1 << 17);
    in.SetReportedSize(m.size);
    VeskReader r;
    if (r.ReadHeader(in.Context()) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    const int reads = in.Reads();
    const int seeks = in.Seeks();
    uint64_t x = 88172645463325252ull;
    for (auto _ : state) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const int64_t ts = int64_t(x % (uint64_t(kSeconds) * 1000000));
        r.ReadSeek(1, ts, flags);
        benchmark::DoNotOptimize(r.CurrentOrdinal());
    }
    state.counters["io_calls"] = double(in.Reads() - reads + in.Seeks() - seeks);
}
BENCHMARK(BM_Seek)->Arg(VeskReader::SeekNearest)->Arg(VeskReader::SeekBackward)->Arg(VeskReader::SeekForward);

// No keyframe at all: the search runs through the whole table both ways.
void BM_SeekWithoutKeyframes(benchmark::State& state) {
    static const TwoHours m(0);
    MemoryInput in(m.head, 1 << 17);
    in.SetReportedSize(m.size);
    VeskReader r;
    if (r.ReadHeader(in.Context()) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    int64_t ts = 0;
    for (auto _ : state) {
        ts = (ts + 3600000007) % (int64_t(kSeconds) * 1000000);
        r.ReadSeek(1, ts, 0);
        benchmark::DoNotOptimize(r.CurrentOrdinal());
    }
}
BENCHMARK(BM_SeekWithoutKeyframes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
