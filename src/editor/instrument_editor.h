#pragma once
// The instrument's editor as the plug-in object opens it for a host.
#include <memory>

#include "framework/plugin.h"
#include "src/engine/editor_link.h"
#include "src/params/instrument_params.h"

namespace vorlix {

// What the editor holds of the plug-in while it is open: the parameters and the link, never the
// plug-in itself. The handles keep the shared objects alive after the plug-in is gone.
struct EditorInitData {
    std::shared_ptr<params::InstrumentParams> params;
    EditorLink link;
};

// The zoom an editor opens with: a restored one clamped to the offered range, 1 when it is not a
// positive number.
float restored_zoom(float zoom);

// GUI thread. The window opens at the link's window state's size and user scale, and ticks on its
// redraw flag.
std::unique_ptr<plug::Editor> create_instrument_editor(plug::EditorHost& host, EditorInitData data);

}  // namespace vorlix
