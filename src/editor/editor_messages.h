#pragma once
// The editor's messages: `EditorMessage`, the one message type of the application, and
// `ShellMessage`, the part that concerns the header, the preset browser and the keyboards. Plain
// values, copied freely. GUI thread.
#include <cstdint>
#include <variant>

#include "lumbrel/widgets/param_gesture.h"
#include "src/editor/page_states.h"
#include "src/editor/preset_browser.h"

namespace vorlix {

using lumbrel::ParamGesture;
using lumbrel::ParamRef;

// 0 Main, 1 Mod, anything else FX.
using EditorPage = uint64_t;
inline constexpr EditorPage kMainPage = 0;
inline constexpr EditorPage kModPage = 1;
inline constexpr EditorPage kFxPage = 2;

struct ComputerKeyEvent {
    enum Kind : uint32_t { Down = 0, Up = 1, ReleaseAll = 2 };
    uint32_t kind = Down;
    char32_t key = 0;  // lower-case letter or punctuation; meaningless for ReleaseAll
    friend bool operator==(const ComputerKeyEvent&, const ComputerKeyEvent&) = default;
};

namespace shell {
struct Tick { friend bool operator==(const Tick&, const Tick&) = default; };
struct WindowResized { friend bool operator==(const WindowResized&, const WindowResized&) = default; };
struct SetUiScale { float scale; friend bool operator==(const SetUiScale&, const SetUiScale&) = default; };
struct Browser { PresetBrowserMessage message; friend bool operator==(const Browser&, const Browser&) = default; };
struct KeyPressed { int32_t note; friend bool operator==(const KeyPressed&, const KeyPressed&) = default; };
struct KeyReleased { int32_t note; friend bool operator==(const KeyReleased&, const KeyReleased&) = default; };
struct ComputerKey { ComputerKeyEvent event; friend bool operator==(const ComputerKey&, const ComputerKey&) = default; };
}  // namespace shell

using ShellMessage = std::variant<shell::Tick, shell::WindowResized, shell::SetUiScale, shell::Browser,
                                  shell::KeyPressed, shell::KeyReleased, shell::ComputerKey>;

namespace editor {
struct Shell { ShellMessage message; };
struct Param { ParamGesture gesture; };
struct Copy {};
struct Paste {};
struct SetPage { EditorPage page; };
struct ToggleFormant { uint64_t index; };  // 0..2: F1..F3
struct MaskStepClicked { uint64_t step; };  // 0..15
struct Mod { ModMessage message; };
struct FxPage { FxPageMessage message; };
}  // namespace editor

using EditorMessage = std::variant<editor::Shell, editor::Param, editor::Copy, editor::Paste, editor::SetPage,
                                   editor::ToggleFormant, editor::MaskStepClicked, editor::Mod, editor::FxPage>;

// The wrappers the root view hands to its children.
inline EditorMessage wrap_shell_message(ShellMessage m) { return editor::Shell{std::move(m)}; }
inline EditorMessage wrap_param_gesture(ParamGesture g) { return editor::Param{g}; }
inline EditorMessage wrap_page_select(EditorPage p) { return editor::SetPage{p}; }
inline EditorMessage wrap_mod_message(ModMessage m) { return editor::Mod{std::move(m)}; }
inline EditorMessage wrap_fx_page_message(FxPageMessage m) { return editor::FxPage{std::move(m)}; }
// A browser message as the editor's, built in place (GCC 12 warns falsely about a moved variant
// that may hold a string).
inline EditorMessage wrap_browser_message(PresetBrowserMessage m) {
    return EditorMessage(std::in_place_type<editor::Shell>,
                         editor::Shell{ShellMessage(std::in_place_type<shell::Browser>, shell::Browser{std::move(m)})});
}
inline ShellMessage on_key_pressed(int32_t note) { return shell::KeyPressed{note}; }
inline ShellMessage on_key_released(int32_t note) { return shell::KeyReleased{note}; }
inline ShellMessage on_ui_scale_selected(float scale) { return shell::SetUiScale{scale}; }

}  // namespace vorlix
