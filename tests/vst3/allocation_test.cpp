// The audio path allocates nothing: every allocation of this process is counted while a block is
// processed. (Linux: the module's operator new resolves to the one here; a Windows DLL has its own.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"

namespace {
// Counts the heap allocations made while a plug-in processes audio and expects none. The replaced
// global operator new adds to a counter while a flag is up, and allocations_during() raises the
// flag, runs the work, lowers it and returns the count. The tests build their blocks, parameter
// changes and events before the measured call, so that the harness's own preparations stay out of
// the number. Instances are closed before the factory is released.
std::atomic<bool> counting{false};
// Atomic because operator new may be called from several threads at once. A relaxed addition is
// enough for a plain tally, and it allocates nothing itself.
std::atomic<long> allocations{0};
}  // namespace

// The standard array form calls this one by default, so array allocations are counted too.
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so a request for
    // nothing asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form has to be replaced along with the plain one, so that memory from malloc goes back
// through free whichever the compiler picks.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vst3_test;

// Counts the allocations of `work`.
template <class Work>
long allocations_during(Work&& work) {
    // The count is cleared before the flag goes up and read after it goes down, so just the work
    // in between is in it.
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations.load();
}

TEST(Vst3Allocation, ProcessingAllocatesNothing) {
    Module module(beside_program(FIXTURE_MODULE));
    ASSERT_TRUE(module.loaded()) << module.error();
    v3_plugin_factory** factory = module.factory();
    HostContext host(true);
    ComponentHandler handler;
    for (ControllerMode mode : {ControllerMode::SameObject, ControllerMode::Separate}) {
        SCOPED_TRACE(mode_name(mode));
        Instance instance(factory, kFixtureClassId, mode, host);
        ASSERT_TRUE(instance.ok());
        // The latency change below is announced through this handler, and the end of the loop
        // checks that it arrived.
        api(instance.controller)->set_component_handler(instance.controller, handler.handler());
        instance.activate();

        v3_param_info info{};
        api(instance.controller)->get_parameter_info(instance.controller, 0, &info);
        v3_param_id bend = 0;
        api(instance.midi)->get_midi_controller_assignment(instance.midi, 0, 0, 129, &bend);
        const v3_param_id drive = instance.param_id("Drive");

        // Everything a busy block carries: notes, automation at several offsets, MIDI controllers
        // and a latency change; then a block without samples.
        ParamChanges changes;
        changes.add(info.param_id, {{0, 0.1}, {17, 0.2}, {300, 0.9}});
        changes.add(drive, {{5, 1.0}});
        changes.add(bend, {{3, 0.2}, {400, 0.8}});
        EventList events;
        // Forty notes, at offsets 200 to 395.
        for (int16_t note = 40; note < 80; ++note) events.note_on(note * 5, note, 0.5f);
        events.note_off(450, 40);
        Block block(512);
        Block empty(0);
        v3_process_context context{};
        context.state = V3_PROCESS_CTX_TEMPO_VALID;
        context.bpm = 99.0;
        EXPECT_EQ(allocations_during([&] {
                      instance.process(block, &changes, &events, &context);
                      // The empty block sits between two full ones, so the third call also covers
                      // whatever the second left pending.
                      instance.process(empty, &changes, &events, &context);
                      instance.process(block, &changes, &events, &context);
                  }),
                  0);
        // The count does see the module's own allocations (saving the state allocates).
        MemoryStream saved;
        // Room for 64 KiB up front keeps the stream's own growth out of the count, so the
        // allocations seen come from saving the state.
        saved.bytes.reserve(1 << 16);
        // A control for the zero above: if the module's allocations bypassed this counter, zero
        // would prove nothing.
        EXPECT_GT(allocations_during([&] { api(instance.component)->get_state(instance.component, saved.stream()); }), 0);

        host.run_timers();
        EXPECT_FALSE(handler.restarts.empty());
        handler.restarts.clear();
        EXPECT_TRUE(instance.close());
    }
    release(factory);
}

#ifdef VORLIX_MODULE
TEST(Vst3Allocation, TheInstrumentProcessesWithoutAllocating) {
    constexpr uint8_t vorlix_id[16] = {'z', 'u', 'v', 'i', 'm', 'd', 'a', 'r', 'o', '_', 'v', 'o', 'r', 'l', 'i', 'x'};
    Module module(beside_program(VORLIX_MODULE));
    ASSERT_TRUE(module.loaded()) << module.error();
    v3_plugin_factory** factory = module.factory();
    HostContext host(true);
    {
        Instance instance(factory, vorlix_id, ControllerMode::SameObject, host);
        ASSERT_TRUE(instance.ok());
        instance.activate(48000.0, 256);
        v3_param_id wheel = 0;
        api(instance.midi)->get_midi_controller_assignment(instance.midi, 0, 0, 1, &wheel);
        v3_param_info first{};
        // Takes the parameter at index 1, counting from 0.
        api(instance.controller)->get_parameter_info(instance.controller, 1, &first);

        long counted = 0;
        for (int block = 0; block < 40; ++block) {
            ParamChanges changes;
            changes.add(wheel, {{block % 64, (block % 10) / 10.0}});
            changes.add(first.param_id, {{100, (block % 7) / 7.0}});
            EventList events;
            events.note_on(block % 200, int16_t(48 + block % 24), 0.8f);
            // From block 9 on, the key struck eight blocks earlier goes up: block 9 releases key
            // 49, struck in block 1. Notes therefore overlap while new ones start.
            if (block > 8) events.note_off(210, int16_t(48 + (block - 8) % 24));
            Block audio(256);
            // The changes, events and audio buffers above allocate, so they are built outside the
            // counted call.
            counted += allocations_during([&] { instance.process(audio, &changes, &events); });
        }
        EXPECT_EQ(counted, 0);
        EXPECT_TRUE(instance.close());
    }
    release(factory);
}
#endif

}  // namespace
