#pragma once
// The root view: header (title, preset selector, Copy and Paste, page tabs, scope, UI-scale
// picker), the page or the preset browser, the train strip on the Mod and FX pages, the
// modulation overlay and the on-screen keyboard. Rebuilt from the state on every redraw, under
// one UI scale taken from the window's size. GUI thread.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/editor/editor_state.h"
#include "toolkit/ui/ui.h"

namespace vorlix {

using EditorElement = ui::Element<EditorMessage>;

// The user zooms the picker offers.
inline constexpr std::array<float, 5> kUiScaleOptions{0.5f, 0.75f, 0.9f, 1.0f, 1.25f};

struct HeaderSpec {
    std::vector<std::pair<std::string, EditorMessage>> buttons;
    std::optional<std::string> subtitle;
    std::string title;
    std::vector<std::string> tab_labels;
    EditorPage selected_tab = kMainPage;
    float tabs_width = 200.0f;
    std::shared_ptr<korvane::OscBuffer> scope_source;
    float title_width = 200.0f;
    float selector_width = 300.0f;
};

// The whole editor for a window of `window` logical pixels.
EditorElement view_editor(const VorlixGui& state, ui::Size window);
EditorElement view_scaled(const VorlixGui& state, float width, float height);
EditorElement view_root(const VorlixGui& state);
HeaderSpec header_record(const VorlixGui& state);
EditorElement view_header(const ShellState& shell, const HeaderSpec& header, uint8_t current, bool modified);
ui::Element<ShellMessage> view_ui_scale_picker(float current_scale);

}  // namespace vorlix
