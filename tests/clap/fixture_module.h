/*
 * Loads the built module once for a whole test suite and gives each test its own plug-in instance.
 * Suite setup loads the module and looks up two exported functions, and each test's setup calls
 * the reset one before it creates the instance. A test then calls start() before run(), sends
 * parameter values through set_param() and reads what the plug-in recorded through log(), which
 * asks the module again on each call.
 */
#pragma once
// The CLAP adapter's tests over the shared test plug-in (tests/fixture), loaded through its
// `clap_entry` exactly as a host loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "framework/params/param_map.h"
#include "tests/clap/module_path.h"
#include "tests/fixture/fixture_record.h"
#include "tools/offline_host/clap_host.h"

namespace clap_tests {

using offline_host::EventList;
using offline_host::Instance;
using offline_host::Module;
using plug::hash_param_id;

class FixtureModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = Module::load(beside_program(FIXTURE_CLAP_PATH));
        ASSERT_TRUE(loaded) << loaded.error();
        // The static raw pointer takes ownership here, so TearDownTestSuite has to delete it.
        module_ = loaded->release();
        log_fn_ = reinterpret_cast<fixture::RecordFn>(module_->symbol("fixture_record"));
        reset_fn_ = reinterpret_cast<fixture::ResetFn>(module_->symbol("fixture_reset"));
        ASSERT_NE(log_fn_, nullptr);
        ASSERT_NE(reset_fn_, nullptr);
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }

    void SetUp() override {
        // Comes before the instance is created, so the reset cannot wipe what creation itself
        // records.
        reset_fn_();
        auto created = Instance::create(*module_);
        ASSERT_TRUE(created) << created.error();
        instance_ = std::move(*created);
    }

    Instance& instance() { return *instance_; }
    const fixture::Record& log() const { return *log_fn_(); }

    void start(double rate = 48000.0, uint32_t max_frames = 4096) {
        ASSERT_TRUE(instance().activate(rate, 1, max_frames));
        ASSERT_TRUE(instance().start_processing());
    }

    // Processes `frames` into two channels (or fewer) and returns the channels.
    std::vector<std::vector<float>> run(uint32_t frames, const EventList* events = nullptr, uint32_t channels = 2,
                                        clap_process_status expected = CLAP_PROCESS_CONTINUE) {
        // At least one sample each, so that even 0-frame blocks get real channel pointers.
        std::vector<std::vector<float>> out(channels, std::vector<float>(std::max(frames, 1u), 9.0f));
        std::vector<float*> pointers;
        for (auto& channel : out) pointers.push_back(channel.data());
        EXPECT_EQ(instance().process(pointers, frames, events), expected);
        // Drops the spare sample of a 0-frame block, so each returned channel holds exactly
        // `frames` samples.
        for (auto& channel : out) channel.resize(frames);
        return out;
    }

    void set_param(const char* id, double value) {
        EventList events;
        events.param_value(0, hash_param_id(id), value);
        instance().flush_params(events);
    }

    double value_of(const char* id) {
        const auto value = instance().param_value(hash_param_id(id));
        EXPECT_TRUE(value) << id;
        // A missing value becomes NaN, which equals nothing, so a later comparison fails too
        // instead of reading an empty optional.
        return value.value_or(std::nan(""));
    }

    static inline Module* module_ = nullptr;
    static inline fixture::RecordFn log_fn_ = nullptr;
    static inline fixture::ResetFn reset_fn_ = nullptr;
    std::unique_ptr<Instance> instance_;
};

}  // namespace clap_tests
