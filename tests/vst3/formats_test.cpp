// The VST3 and the CLAP face of the same Vorlix binary show the same parameters, texts and state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "clap_host.h"
#include "host.h"
#include "instance.h"

namespace {

using namespace vst3_test;

constexpr uint8_t kClassId[16] = {'z', 'u', 'v', 'i', 'm', 'd', 'a', 'r', 'o', '_', 'v', 'o', 'r', 'l', 'i', 'x'};
constexpr int32_t kMidiParams = 8;

class Vst3AndClap : public ::testing::Test {
protected:
    void SetUp() override {
        vst3_ = std::make_unique<Module>(beside_program(VORLIX_MODULE));
        ASSERT_TRUE(vst3_->loaded()) << vst3_->error();
        auto clap_module = offline_host::Module::load(beside_program(VORLIX_MODULE).string());
        ASSERT_TRUE(clap_module.ok()) << clap_module.error();
        clap_module_ = std::move(*clap_module);
        auto clap = offline_host::Instance::create(*clap_module_);
        ASSERT_TRUE(clap.ok()) << clap.error();
        clap_ = std::move(*clap);
        factory_ = vst3_->factory();
        instance_ = std::make_unique<Instance>(factory_, kClassId, ControllerMode::Separate, host_);
        ASSERT_TRUE(instance_->ok());
    }
    void TearDown() override {
        if (instance_) {
            EXPECT_TRUE(instance_->close());
        }
        if (factory_) release(factory_);
    }

    HostContext host_{false};
    std::unique_ptr<Module> vst3_;
    std::unique_ptr<offline_host::Module> clap_module_;
    std::unique_ptr<offline_host::Instance> clap_;
    v3_plugin_factory** factory_ = nullptr;
    std::unique_ptr<Instance> instance_;
};

TEST_F(Vst3AndClap, ListTheSameParametersInTheSameOrderWithTheSameTexts) {
    v3_edit_controller** c = instance_->controller;
    ASSERT_EQ(api(c)->get_parameter_count(c), int32_t(clap_->param_count()) + kMidiParams);
    for (uint32_t i = 0; i < clap_->param_count(); ++i) {
        const auto clap_info = clap_->param_info(i);
        ASSERT_TRUE(clap_info);
        v3_param_info info{};
        ASSERT_EQ(api(c)->get_parameter_info(c, int32_t(i), &info), kOk);
        SCOPED_TRACE(clap_info->name);
        EXPECT_EQ(utf8(info.title), clap_info->name);
        EXPECT_EQ(info.param_id, clap_info->id & 0x7FFFFFFFu);
        EXPECT_EQ(bool(info.flags & V3_PARAM_CAN_AUTOMATE), bool(clap_info->flags & CLAP_PARAM_IS_AUTOMATABLE));
        EXPECT_EQ(bool(info.flags & V3_PARAM_IS_HIDDEN), bool(clap_info->flags & CLAP_PARAM_IS_HIDDEN));

        const auto clap_value = clap_->param_value(clap_info->id);
        ASSERT_TRUE(clap_value);
        const auto clap_text = clap_->value_to_text(clap_info->id, *clap_value);
        ASSERT_TRUE(clap_text);
        v3_str_128 text{};
        ASSERT_EQ(api(c)->get_parameter_string_for_value(c, info.param_id, api(c)->get_parameter_normalised(c, info.param_id),
                                                          text),
                  kOk);
        EXPECT_EQ(utf8(text), *clap_text);
    }
}

TEST_F(Vst3AndClap, SaveTheSameStateBytesAndReadEachOthersState) {
    const auto clap_state = clap_->save_state();
    ASSERT_TRUE(clap_state);
    EXPECT_EQ(instance_->component_state(), *clap_state);

    // Moved on the VST3 side, read on the CLAP side.
    instance_->activate();
    ParamChanges changes;
    v3_param_info info{};
    for (int32_t i : {1, 5, 9}) {
        api(instance_->controller)->get_parameter_info(instance_->controller, i, &info);
        changes.add(info.param_id, {{0, 0.3}});
    }
    Block block(16);
    instance_->process(block, &changes);
    const std::string moved = instance_->component_state();
    ASSERT_NE(moved, *clap_state);
    ASSERT_TRUE(clap_->load_state(moved));
    EXPECT_EQ(clap_->save_state(), moved);
}

}  // namespace
