// The instrument's editor on the handles of a fresh plug-in object that has run no block: on the
// page that "SYNTH_PAGE" names, on each of its three pages, and with the preset browser open.
#include <functional>
#include <memory>

#include "src/editor/editor_app.h"
#include "src/editor/instrument_editor.h"
#include "src/engine/instrument_plugin.h"
#include "tools/snapshot/registry.h"

namespace {

// Shared by the registrations below: each call builds a new plug-in object and a new editor state,
// so a change made by one view's prepare is not carried into the next.
std::unique_ptr<ui::Driver> editor(plug::EditorContext& context, ui::Size size,
                                   const std::function<void(vorlix::VorlixGui&)>& prepare = {}) {
    auto plugin = vorlix::create_plugin();
    vorlix::EditorInitData data{plugin->params(), plugin->editor_link()};
    auto program = std::make_unique<vorlix::VorlixEditor>(vorlix::init_editor_state(data, context));
    // Runs before the program is handed to UserInterface, so the interface is built on the
    // adjusted state. The default argument is an empty function, and calling that would throw,
    // hence the test.
    if (prepare) prepare(program->state());
    return std::make_unique<ui::UserInterface<vorlix::EditorMessage>>(std::move(program), size);
}

// The page is captured by value because the returned maker runs long after this call has ended.
snapshot::MakeView page(vorlix::EditorPage p) {
    return [p](plug::EditorContext& context, ui::Size size) {
        return editor(context, size, [p](vorlix::VorlixGui& g) { g.page = p; });
    };
}

// Passes no prepare, so the page stays as init_editor_state left it.
const snapshot::Registration any_page{"editor", "the instrument's editor, before any audio block",
                                      [](plug::EditorContext& context, ui::Size size) { return editor(context, size); }};
const snapshot::Registration main_page{"editor-main", "the editor's Main page", page(vorlix::kMainPage)};
const snapshot::Registration mod_page{"editor-mod", "the editor's Mod page", page(vorlix::kModPage)};
const snapshot::Registration fx_page{"editor-fx", "the editor's FX page (rows: @fx-row-Reverb ...)",
                                     page(vorlix::kFxPage)};
const snapshot::Registration browser{"editor-browser", "the editor with the preset browser open",
                                     [](plug::EditorContext& context, ui::Size size) {
                                         // Only the open flag changes; the page behind the browser
                                         // is the initial one.
                                         return editor(context, size, [](vorlix::VorlixGui& g) { g.shell.browser.open = true; });
                                     }};

}  // namespace
