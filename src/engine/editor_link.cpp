/*
 * Creates the objects the engine and the editor share, and ties the UI zoom in the parameters to
 * the window state.
 */
#include "src/engine/editor_link.h"

#include "framework/editor/editor.h"
#include "korvane/params/matrix.h"

namespace vorlix {

EditorLink create_editor_link(params::InstrumentParams& params) {
    EditorLink link;
    link.note_input = create_note_input();
    link.scope = korvane::create_osc_buffer();
    link.train_display = std::make_shared<LiveValues>(3);
    link.source_levels = std::make_shared<LiveValues>(korvane::params::kModSourceCount);
    link.mod_offsets = std::make_shared<LiveValues>(korvane::params::kModSumCount);
    link.rotor_phases = params.fx.rotor_phases;
    link.reset_request = std::make_shared<std::atomic<bool>>(false);
    link.redraw_flag = std::make_shared<plug::RedrawFlag>();
    link.window_state = std::make_shared<plug::EditorWindowState>();
    // Until the first block: no voice, so the editor's first tick shows no step playing.
    const float no_voice[3] = {0.0f, -1.0f, 0.0f};
    link.train_display->store(no_voice);
    // Must run before params.ui_zoom is replaced below, or the zoom already set would be lost.
    link.window_state->user_scale.store(params.ui_zoom->load());
    // Points at user_scale but shares ownership of the whole window state, so the atomic lives as
    // long as a holder of either pointer.
    link.ui_zoom = std::shared_ptr<std::atomic<float>>(link.window_state, &link.window_state->user_scale);
    params.ui_zoom = link.ui_zoom;
    return link;
}

}  // namespace vorlix
