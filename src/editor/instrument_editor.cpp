/*
 * Opens the instrument's editor: repairs the restored zoom, applies the editor settings, then
 * gives the framework a function that builds the state and the program once it has a context.
 */
#include "src/editor/instrument_editor.h"

#include <algorithm>
#include <cmath>

#include "framework/editor/editor.h"
#include "lumbrel/style/styles.h"
#include "src/editor/editor_app.h"
#include "src/editor/root_view.h"

namespace vorlix {

float restored_zoom(float zoom) {
    // Negating the comparison catches NaN too, so the clamp only meets positive, finite numbers.
    if (!std::isfinite(zoom) || !(zoom > 0.0f)) return 1.0f;
    return std::clamp(zoom, kUiScaleOptions.front(), kUiScaleOptions.back());
}

std::unique_ptr<plug::Editor> create_instrument_editor(plug::EditorHost& host, EditorInitData data) {
    std::shared_ptr<plug::EditorWindowState> window_state = data.link.window_state;
    // A restored zoom outside the offered range must not open an absurd window.
    if (window_state) window_state->user_scale.store(restored_zoom(window_state->user_scale.load()));
    lumbrel::apply_editor_settings(lumbrel::editor_settings());
    // Copied out before the call, because the lambda moves data and arguments have no fixed
    // evaluation order.
    std::shared_ptr<plug::RedrawFlag> redraw = data.link.redraw_flag;
    return plug::make_editor<EditorMessage>(
        host, std::move(window_state), std::move(redraw),
        [data = std::move(data)](plug::EditorContext& context) -> std::unique_ptr<ui::Program<EditorMessage>> {
            return std::make_unique<VorlixEditor>(init_editor_state(data, context));
        });
}

}  // namespace vorlix
