#include "src/editor/instrument_editor.h"

#include "framework/editor/editor.h"
#include "src/editor/gallery.h"

namespace vorlix {

std::unique_ptr<plug::Editor> create_instrument_editor(plug::EditorHost& host,
                                                       std::shared_ptr<plug::EditorWindowState> window_state,
                                                       EditorInitData data, std::shared_ptr<plug::RedrawFlag> redraw) {
    return plug::make_editor<GalleryMessage>(
        host, std::move(window_state), std::move(redraw),
        [data = std::move(data)](plug::EditorContext& context) -> std::unique_ptr<ui::Program<GalleryMessage>> {
            return std::make_unique<GalleryEditor>(context, data);
        });
}

}  // namespace vorlix
