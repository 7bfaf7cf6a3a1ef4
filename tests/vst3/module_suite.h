#pragma once
// A test suite over one VST3 module, loaded once for the suite as a host loads it (its entry
// called on load, its exit on unload): each test holds a reference to the module's factory and
// makes instances of the module's class.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"

namespace vst3_test {

// `Plugin` names the module: its `path()` and its `class_id`.
template <class Plugin>
class ModuleSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module_ = new Module(Plugin::path()); }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(module_->loaded()) << module_->error();
        factory_ = module_->factory();
        ASSERT_NE(factory_, nullptr);
    }
    void TearDown() override {
        if (factory_) release(factory_);
    }

    std::unique_ptr<Instance> make(ControllerMode mode, HostContext& host) {
        auto instance = std::make_unique<Instance>(factory_, Plugin::class_id, mode, host);
        EXPECT_TRUE(instance->ok()) << mode_name(mode);
        return instance;
    }

    static inline Module* module_ = nullptr;
    v3_plugin_factory** factory_ = nullptr;
};

// The modules, where the test program is told their paths: relative to its folder (as the Windows
// build under wine needs) or absolute.
#ifdef FIXTURE_MODULE
struct FixtureModule {
    static std::filesystem::path path() { return beside_program(FIXTURE_MODULE); }
    static constexpr const uint8_t* class_id = kFixtureClassId;
};
#endif
#ifdef VORLIX_MODULE
struct VorlixModule {
    static std::filesystem::path path() { return beside_program(VORLIX_MODULE); }
    static constexpr const uint8_t* class_id = kVorlixClassId;
};
#endif

}  // namespace vst3_test
