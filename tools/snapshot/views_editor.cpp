// The instrument's editor on a fresh parameter set: its three pages and the open preset browser.
#include <functional>
#include <memory>

#include "korvane/osc_buffer.h"
#include "registry.h"
#include "src/editor/editor_app.h"
#include "src/editor/instrument_editor.h"

namespace {

std::unique_ptr<ui::Driver> editor(plug::EditorContext& context, ui::Size size,
                                   const std::function<void(vorlix::VorlixGui&)>& prepare) {
    vorlix::EditorInitData data;
    data.params = vorlix::params::new_instrument_params();
    data.note_input = vorlix::create_note_input();
    data.scope = korvane::create_osc_buffer();
    data.train_display = std::make_shared<vorlix::LiveValues>(3);
    data.source_levels = std::make_shared<vorlix::LiveValues>(13);
    data.mod_offsets = std::make_shared<vorlix::LiveValues>(64);
    auto program = std::make_unique<vorlix::VorlixEditor>(vorlix::init_editor_state(data, context));
    prepare(program->state());
    return std::make_unique<ui::UserInterface<vorlix::EditorMessage>>(std::move(program), size);
}

snapshot::MakeView page(vorlix::EditorPage p) {
    return [p](plug::EditorContext& context, ui::Size size) {
        return editor(context, size, [p](vorlix::VorlixGui& g) { g.page = p; });
    };
}

const snapshot::Registration main_page{"editor-main", "the editor's Main page", page(vorlix::kMainPage)};
const snapshot::Registration mod_page{"editor-mod", "the editor's Mod page", page(vorlix::kModPage)};
const snapshot::Registration fx_page{"editor-fx", "the editor's FX page (rows: @fx-row-Reverb ...)",
                                     page(vorlix::kFxPage)};
const snapshot::Registration browser{"editor-browser", "the editor with the preset browser open",
                                     [](plug::EditorContext& context, ui::Size size) {
                                         return editor(context, size, [](vorlix::VorlixGui& g) { g.shell.browser.open = true; });
                                     }};

}  // namespace
