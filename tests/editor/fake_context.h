#pragma once
// What the editor's tests give it in place of a host: a context that records every gesture, a
// clipboard in memory and a clock moved by hand.
#include <string>
#include <utility>
#include <vector>

#include "framework/editor/editor.h"
#include "src/editor/editor_state.h"
#include "src/editor/instrument_editor.h"
#include "src/presets/clipboard.h"
#include "toolkit/ui/click.h"

namespace vorlix::testing {

struct GestureRecord {
    enum Kind { Begin, Set, End } kind;
    const plug::Param* param;
    float value = 0.0f;
    friend bool operator==(const GestureRecord&, const GestureRecord&) = default;
};

class FakeClipboard final : public ui::Clipboard {
public:
    ui::Result<ui::Ok> write(std::string_view t) override {
        if (fail) return ui::Error{std::string(presets::kClipboardOccupiedError)};
        text = std::string(t);
        return ui::Ok{};
    }
    ui::Result<std::string> read() override {
        if (fail) return ui::Error{std::string(presets::kClipboardEmptyError)};
        return text;
    }
    std::string text;
    bool fail = false;
};

class RecordingContext final : public plug::EditorContext {
public:
    plug::PluginApi plugin_api() const override { return api; }
    void begin_gesture(const plug::Param& p) override { log.push_back({GestureRecord::Begin, &p}); }
    // Like a host, sets the parameter too.
    void set_normalized(const plug::Param& p, float v) override {
        log.push_back({GestureRecord::Set, &p, v});
        if (apply) const_cast<plug::Param&>(p).set_normalized(v);
    }
    void end_gesture(const plug::Param& p) override { log.push_back({GestureRecord::End, &p}); }
    void begin_batch() override {
        if (batch_depth++ == 0) batches.push_back({log.size(), log.size()});
    }
    void end_batch() override {
        if (batch_depth > 0 && --batch_depth == 0) batches.back().second = log.size();
    }
    ui::Clipboard& clipboard() override { return fake_clipboard; }
    const ui::Clock& clock() const override { return manual_clock; }
    float user_scale() const override { return scale; }
    void set_user_scale(float s) override { scale = s; }
    void record_window_size() override { ++size_records; }

    plug::PluginApi api = plug::PluginApi::Clap;
    std::vector<GestureRecord> log;
    // Each outermost batch as the entries [first, second) of `log`.
    std::vector<std::pair<size_t, size_t>> batches;
    int batch_depth = 0;
    bool apply = true;
    float scale = 1.0f;
    int size_records = 0;
    FakeClipboard fake_clipboard;
    ui::ManualClock manual_clock;
};

// The parameters and the link of a plug-in, as it hands them to its editor.
inline EditorInitData make_init_data() {
    EditorInitData d;
    d.params = params::new_instrument_params();
    d.link = create_editor_link(*d.params);
    return d;
}

}  // namespace vorlix::testing
