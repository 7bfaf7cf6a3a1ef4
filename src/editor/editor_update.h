#pragma once
// The editor's behaviour over time: every message answered, every event turned into messages.
// The editor never writes a parameter: changes travel to the host as begin, set and end gestures.
// GUI thread.
#include <optional>
#include <vector>

#include "korvane/params/param_update.h"
#include "src/editor/editor_state.h"
#include "toolkit/ui/runtime.h"

namespace vorlix {

using korvane::params::ParamUpdate;

// The "Preset" parameter's sound when it is 1..149, else Init.
uint8_t current_factory_id(const params::InstrumentParams& params);

ui::Task update_editor(VorlixGui& state, EditorMessage message);
// The code: 255 after a tick, 254 when there is nothing to load, else the factory id to load.
inline constexpr uint8_t kShellTicked = 255;
inline constexpr uint8_t kShellNothing = 254;
std::pair<uint8_t, ui::Task> update_shell(ShellState& shell, const ShellMessage& message, uint8_t current);

void send_param_gesture(plug::EditorContext& context, const ParamGesture& gesture);
// Sends the Ends that dropped widget states owe for gestures still open.
void settle_open_gestures(VorlixGui& state);
// Reads again what the views read besides the state (`ViewSources`); true when anything differs
// from the last reading. A moved parameter also marks the modified mark for the next tick.
bool refresh_view_sources(VorlixGui& state);
// Ends every gesture still open, those of dropped widget states too (the editor is closing).
void end_open_gestures(VorlixGui& state);
// Releases every note the on-screen and computer keyboards still hold (the editor is closing).
void release_held_keys(ShellState& shell);
// Each update as one complete gesture (begin, set, end), in list order, all in one batch: the
// audio thread takes them in one block.
void send_param_updates(plug::EditorContext& context, const std::vector<ParamUpdate>& updates);
// True when an update's value (stepped as its parameter steps) differs from the parameter's
// unmodulated value by more than 1e-4, normalised.
bool params_differ(const std::vector<ParamUpdate>& updates);

std::vector<ui::Subscription<EditorMessage>> editor_subscriptions(const VorlixGui& state);
std::optional<PresetBrowserMessage> browser_key_filter(const ui::Event& event, ui::Status status);
std::optional<ComputerKeyEvent> computer_key_filter(const ui::Event& event, ui::Status status);

// Clipboard results, as the notice shows them.
inline constexpr const char* kCopiedNotice = "Copied the sound to the clipboard";
inline constexpr const char* kPastedNotice = "Pasted the sound from the clipboard";
inline constexpr double kNoticeMillis = 4000.0;

}  // namespace vorlix
