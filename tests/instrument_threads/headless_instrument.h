#pragma once
// The instrument behind both adapters, linked into the test program (which exports `clap_entry`
// and `GetPluginFactory` like the plug-in binary), with one difference: its editor application
// runs in the toolkit's headless harness instead of a window. The adapter's own EditorHost and
// GuiContext carry its gestures, the adapter's timer ticks it on the redraw flag, and no X server
// is needed. GUI thread.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/editor/editor.h"
#include "framework/plugin.h"
#include "src/editor/editor_app.h"
#include "src/editor/instrument_editor.h"
#include "toolkit/ui/testing/harness.h"

namespace instrument_threads {

class HeadlessEditor final : public plug::Editor, private plug::EditorContext {
public:
    static constexpr plug::EditorSize kSize{plug::EditorWindowState::kDefaultWidth,
                                            plug::EditorWindowState::kDefaultHeight};

    HeadlessEditor(plug::EditorHost& host, vorlix::EditorInitData data, const plug::ParamMap& map);
    ~HeadlessEditor() override;
    // The editor an adapter attached last, while it lives; null when none is open.
    static HeadlessEditor* open();

    // --- plug::Editor: the application starts when the adapter attaches it
    bool attach(uintptr_t parent) override;
    plug::EditorSize size() const override { return kSize; }
    bool can_resize() const override { return false; }
    plug::EditorSize adjust_size(plug::EditorSize) const override { return kSize; }
    bool set_size(plug::EditorSize size) override { return size == kSize; }
    bool set_scale(double scale) override { return scale > 0.0; }
    void set_visible(bool) override {}
    // As the window does: a tick when the audio thread ran a block since, then the frame.
    void idle() override;

    // --- For the test, once attached
    ui::testing::Harness<vorlix::EditorMessage>& harness() { return *harness_; }
    vorlix::VorlixGui& state() { return app_->state(); }
    // The map of the instance whose parameters and link the editor was given.
    const plug::ParamMap& map() const { return map_; }
    // Each value the editor sent, in order, and the count of them so far.
    size_t sent_count() const { return sent_.size(); }
    // The last value the editor sent for each parameter, of those it sent from the `from`th on.
    std::map<const plug::Param*, float> last_sent(size_t from = 0) const;
    int ticks() const { return ticks_; }
    // Gestures begun and not ended, over every parameter.
    int open_gestures() const { return open_; }

private:
    // --- plug::EditorContext: what the application sends goes to the adapter's GuiContext
    plug::PluginApi plugin_api() const override { return host_.api(); }
    void begin_gesture(const plug::Param& param) override;
    void set_normalized(const plug::Param& param, float normalized) override;
    void end_gesture(const plug::Param& param) override;
    void begin_batch() override { host_.gui_context().begin_batch(); }
    void end_batch() override { host_.gui_context().end_batch(); }
    float user_scale() const override { return 1.0f; }
    void set_user_scale(float) override {}
    void record_window_size() override {}
    const ui::Clock& clock() const override { return clock_; }

    plug::EditorHost& host_;
    vorlix::EditorInitData data_;
    const plug::ParamMap& map_;
    ui::ManualClock clock_;
    std::unique_ptr<ui::testing::Harness<vorlix::EditorMessage>> harness_;
    vorlix::VorlixEditor* app_ = nullptr;
    std::vector<std::pair<const plug::Param*, float>> sent_;
    int ticks_ = 0;
    int open_ = 0;
};

}  // namespace instrument_threads
