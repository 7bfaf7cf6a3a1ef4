// Nothing allocates on the audio thread: the global operator new is replaced by a counter that is
// armed only while the plug-in's process runs, and many blocks with notes, MIDI and parameter
// changes go through the built modules.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#ifdef _WIN32
#include <malloc.h>
#endif

#include "framework/params/param_map.h"
#include "tests/clap/module_path.h"
#include "tools/offline_host/clap_host.h"

namespace {

// Every operator new below tests this flag, but only the calls made while it is set are counted.
// The counter is atomic so that allocations from several threads at once are not lost.
std::atomic<bool> g_armed{false};
std::atomic<uint64_t> g_allocations{0};

// The C runtime of Windows has no aligned_alloc, and what _aligned_malloc returns needs _aligned_free.
void* aligned_allocate(std::size_t size, std::size_t align) {
#ifdef _WIN32
    return _aligned_malloc(size, align);
#else
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at 64 become (100 + 63) / 64 * 64 = 128.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
#endif
}
void aligned_release(void* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// Shared by the forms of new below; plain new passes 0 as alignment and so gets malloc. A request
// for 0 bytes is raised to 1, because malloc(0) may return null and that would be thrown here as
// bad_alloc.
void* counted_alloc(std::size_t size, std::size_t align) {
    if (g_armed.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = align > alignof(std::max_align_t) ? aligned_allocate(size, align) : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size, 0); }
void* operator new[](std::size_t size) { return counted_alloc(size, 0); }
void* operator new(std::size_t size, std::align_val_t align) { return counted_alloc(size, std::size_t(align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted_alloc(size, std::size_t(align)); }
// The nothrow form must report failure as null, so the exception is caught here; leaving a
// noexcept function by exception would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_alloc(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_alloc(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
namespace {
// Aligned news use malloc for alignments malloc already gives, so the deletes choose by alignment too.
void aligned_delete(void* p, std::align_val_t align) noexcept {
    // The same threshold as in counted_alloc, and the two have to stay in step: memory must go
    // back through the function that matches the one it came from.
    if (std::size_t(align) > alignof(std::max_align_t)) {
        aligned_release(p);
    } else {
        std::free(p);
    }
}
}  // namespace
void operator delete(void* p, std::align_val_t align) noexcept { aligned_delete(p, align); }
void operator delete[](void* p, std::align_val_t align) noexcept { aligned_delete(p, align); }
void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { aligned_delete(p, align); }
void operator delete[](void* p, std::size_t, std::align_val_t align) noexcept { aligned_delete(p, align); }

namespace {

using offline_host::EventList;
using offline_host::Instance;
using offline_host::Module;

void arm() { g_armed.store(true); }
void disarm() { g_armed.store(false); }

// Loads the module, checks that the counter sees the module's own allocations, then runs many
// blocks of events through it with the counter armed only inside process.
void expect_no_allocation_while_processing(const char* path) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows module links its own allocator; this executable cannot count its allocations";
#endif
    auto module = Module::load(clap_tests::beside_program(path));
    ASSERT_TRUE(module) << module.error();

    g_allocations = 0;
    // Creation is counted to prove that the module's allocations reach this counter. Without that,
    // the 0 expected at the end would also come from a module the counter cannot see.
    arm();
    auto created = Instance::create(**module);
    disarm();
    ASSERT_TRUE(created) << created.error();
    ASSERT_GT(g_allocations.load(), 0u) << "the counter must see allocations made inside the module";
    Instance& instance = **created;

    std::vector<clap_id> ids;
    std::vector<double> maxima;
    for (uint32_t i = 0; i < instance.param_count(); ++i) {
        const auto info = instance.param_info(i);
        ids.push_back(info->id);
        maxima.push_back(info->max_value);
    }
    ASSERT_TRUE(instance.activate(48000.0, 1, 512));
    ASSERT_TRUE(instance.start_processing());
    // Installed after activation and start, so what those two allocate is not counted.
    instance.set_process_hooks({arm, disarm});

    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    clap_event_transport_t transport{};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 128.0;
    EventList events(256);

    g_allocations = 0;
    // A xorshift generator with a fixed seed, so each run sends the same events. The seed must not
    // be 0, from which it would never move.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int block = 0; block < 1500; ++block) {
        const uint32_t frames = block % 7 == 0 ? 512 : 1 + next() % 512;
        events.clear();
        // Keys run from 36 to 95, so the MIDI note seven keys higher stays at 102 or below, inside
        // the 0 to 127 range.
        const auto key = int16_t(36 + next() % 60);
        events.note_on(0, key, 0.2 + (next() % 80) / 100.0);
        events.midi(frames / 3, 0x90, uint8_t(key + 7), 100);
        events.midi(frames / 3, 0xB0, uint8_t(block % 2 ? 1 : 64), uint8_t(next() % 128));
        events.midi(frames / 2, 0xE0, uint8_t(next() % 128), uint8_t(next() % 128));
        events.midi(frames / 2, 0xD0, uint8_t(next() % 128), 0);
        const size_t p = next() % ids.size();
        events.param_value(frames / 2, ids[p], maxima[p] * (next() % 1000) / 1000.0);
        events.param_mod(frames / 2, ids[next() % ids.size()], 0.1);
        // Only one block in three releases its key, so notes overlap from block to block.
        if (block % 3 == 0) events.note_off(frames - 1, key);
        if (block % 5 == 0) events.midi(frames - 1, 0x80, uint8_t(key + 7), 0);
        // Added after events at the last frame but timed one frame earlier, so the list is out of
        // time order here. A one-frame block uses 0, as frames - 2 would wrap round.
        if (block % 50 == 0) events.choke(frames > 1 ? frames - 2 : 0, -1);
        if (block % 11 == 0) events.note_on(frames + 10, key, 0.5);  // carried to the next block
        instance.process(channels, frames, &events, block % 4 ? &transport : nullptr);
        if (block % 97 == 0) instance.process(channels, 0, &events);
        // Runs outside the hooks, so allocations made in the main-thread callback are not counted.
        instance.run_main_thread_callback();
    }
    instance.set_process_hooks({});
    EXPECT_EQ(g_allocations.load(), 0u) << "allocations while processing";
}

TEST(AudioThread, TheAdapterAllocatesNothingWhileProcessing) { expect_no_allocation_while_processing(FIXTURE_CLAP_PATH); }

#ifdef VORLIX_CLAP_PATH
TEST(AudioThread, VorlixAllocatesNothingWhileProcessing) { expect_no_allocation_while_processing(VORLIX_CLAP_PATH); }
#endif

}  // namespace
