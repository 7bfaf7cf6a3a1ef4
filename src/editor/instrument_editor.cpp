#include "src/editor/instrument_editor.h"

#include <algorithm>
#include <cmath>

#include "framework/editor/editor.h"
#include "src/editor/placeholder.h"
#include "src/editor/root_view.h"

namespace vorlix {

float restored_zoom(float zoom) {
    if (!std::isfinite(zoom) || !(zoom > 0.0f)) return 1.0f;
    return std::clamp(zoom, kUiScaleOptions.front(), kUiScaleOptions.back());
}

std::unique_ptr<plug::Editor> create_instrument_editor(plug::EditorHost& host,
                                                       std::shared_ptr<plug::EditorWindowState> window_state,
                                                       EditorInitData data, std::shared_ptr<plug::RedrawFlag> redraw) {
    return plug::make_editor<PlaceholderMessage>(
        host, std::move(window_state), std::move(redraw),
        [data = std::move(data)](plug::EditorContext& context) -> std::unique_ptr<ui::Program<PlaceholderMessage>> {
            return std::make_unique<PlaceholderEditor>(context, data.params->gain);
        });
}

}  // namespace vorlix
