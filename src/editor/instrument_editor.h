#pragma once
// The instrument's editor as the plug-in object opens it for a host.
#include <memory>

#include "framework/plugin.h"
#include "korvane/osc_buffer.h"
#include "src/engine/live_values.h"
#include "src/engine/note_input.h"
#include "src/params/instrument_params.h"

namespace plug {
struct EditorWindowState;
struct RedrawFlag;
}  // namespace plug

namespace vorlix {

// What the editor holds of the plug-in while it is open; the handles keep the shared objects alive
// after the plug-in is gone.
struct EditorInitData {
    std::shared_ptr<params::InstrumentParams> params;
    std::shared_ptr<NoteInput> note_input;
    std::shared_ptr<korvane::OscBuffer> scope;
    std::shared_ptr<LiveValues> train_display;
    std::shared_ptr<LiveValues> source_levels;
    std::shared_ptr<LiveValues> mod_offsets;
};

// The zoom an editor opens with: a restored one clamped to the offered range, 1 when it is not a
// positive number.
float restored_zoom(float zoom);

// GUI thread. The window opens at the window state's size and user scale.
std::unique_ptr<plug::Editor> create_instrument_editor(plug::EditorHost& host,
                                                       std::shared_ptr<plug::EditorWindowState> window_state,
                                                       EditorInitData data, std::shared_ptr<plug::RedrawFlag> redraw);

}  // namespace vorlix
