// The instrument's editor on the handles of a fresh plug-in object that has run no block, on the
// page that "SYNTH_PAGE" names.
#include "registry.h"
#include "src/editor/editor_app.h"
#include "src/editor/instrument_editor.h"
#include "src/engine/instrument_plugin.h"

namespace {

const snapshot::Registration editor{
    "editor", "the instrument's editor, before any audio block", [](plug::EditorContext& context, ui::Size size) {
        auto plugin = vorlix::create_plugin();
        vorlix::EditorInitData data{plugin->params(),        plugin->note_input,     plugin->scope,
                                    plugin->train_display,   plugin->source_levels,  plugin->mod_offsets};
        return snapshot::run<vorlix::VorlixEditor>(size, vorlix::init_editor_state(data, context));
    }};

}  // namespace
