#pragma once
// The editor's state: `VorlixGui` and its shell part `ShellState` (header, preset browser,
// keyboards, pending factory sound), built when the host opens the editor. GUI thread only.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/editor/editor.h"
#include "korvane/osc_buffer.h"
#include "korvane/params/param_update.h"
#include "lumbrel/widgets/open_gestures.h"
#include "src/editor/editor_messages.h"
#include "src/editor/preset_browser.h"
#include "src/engine/computer_keyboard.h"
#include "src/engine/editor_link.h"
#include "src/engine/note_input.h"
#include "src/params/instrument_params.h"

namespace vorlix {

struct EditorInitData;

struct ShellState {
    PresetBrowserState browser;
    std::array<bool, 128> held_keys{};
    plug::EditorContext* context = nullptr;
    std::shared_ptr<NoteInput> note_input;
    std::shared_ptr<std::atomic<float>> ui_zoom;
    std::optional<ComputerKeyboard> computer_keyboard;  // standalone only
    float keyboard_height = 64.0f;
    uint8_t pending_preset = kNoFactoryPreset;
    uint8_t pending_ticks = 0;
    std::optional<std::pair<uint8_t, uint8_t>> key_range;
    bool keyboard_alt_colours = false;
    // The notes the on-screen keyboard started and has not released: closing the editor ends them.
    std::array<bool, 128> pressed_keys{};
};

// A sound as the user left it: every value a sound load writes, "Preset" included.
struct EditedSound {
    uint8_t preset = kNoFactoryPreset;  // the factory sound it was made from
    std::vector<korvane::params::ParamUpdate> updates;
    bool replaced = false;  // another sound was loaded over it
};

// What the views read besides the state, as the last reading found it: every parameter's value
// (unmodulated and with host modulation), the live values (source levels, modulation offsets,
// rotor angles), and whether the notice and the target flash still show. A tick that finds these
// and the state unchanged leaves the view as it is. Sized when the editor opens: reading them
// again allocates nothing.
struct ViewSources {
    std::vector<plug::Param*> params;
    std::vector<float> values;
    bool notice = false;
    bool flash = false;
    // A parameter moved since the modified mark was last worked out.
    bool params_moved = true;
};

struct VorlixGui {
    ModUiState modulation;
    FxPageState fx_page;
    ShellState shell;
    std::shared_ptr<params::InstrumentParams> params;
    EditorLink link;  // the editor's end: see editor_link.h for what it may do with each handle
    EditorPage page = kMainPage;
    std::array<float, 3> train_readout{0.0f, -1.0f, 0.0f};  // rate Hz, burst step, mask history
    bool modified = false;
    // The edited sound the preset browser was opened on: Escape brings it back. None while the
    // browser is closed or was opened on an unedited sound.
    std::optional<EditedSound> sound_at_open;
    // The gestures the widgets opened, so that each gets its End whatever happens to them.
    lumbrel::OpenGestures open_gestures;
    ViewSources sources;
};

ShellState init_shell_state(plug::EditorContext& context, std::shared_ptr<NoteInput> note_input,
                            std::shared_ptr<std::atomic<float>> ui_zoom, const std::vector<uint8_t>& factory_ids);
VorlixGui init_editor_state(const EditorInitData& data, plug::EditorContext& context);

// "SYNTH_PAGE" as an unsigned decimal (one leading plus allowed); unset or invalid gives 0.
EditorPage start_page_from_env();
EditorPage parse_start_page(const char* text);

// The factory ids 0..149.
std::vector<uint8_t> factory_ids();

}  // namespace vorlix
