/*
 * Assembles the editor's initial state from the plugin's data and the host context, and picks the
 * first page from an environment variable. The state keeps a pointer to the context and its clock,
 * so the context must outlive it.
 */
#include "src/editor/editor_state.h"

#include <cstdlib>
#include <numeric>

#include "lumbrel/modulation/live_floats.h"
#include "src/editor/editor_update.h"
#include "src/editor/instrument_editor.h"

namespace vorlix {

std::vector<uint8_t> factory_ids() {
    // The ids run from 0 and are 8 bits wide, so more than 256 presets would wrap round to
    // repeated ids.
    std::vector<uint8_t> ids(presets::kFactoryPresetCount);
    std::iota(ids.begin(), ids.end(), uint8_t(0));
    return ids;
}

ShellState init_shell_state(plug::EditorContext& context, std::shared_ptr<NoteInput> note_input,
                            std::shared_ptr<std::atomic<float>> ui_zoom, const std::vector<uint8_t>& ids) {
    ShellState s;
    // The computer keyboard state exists only in the standalone application; in a plugin it stays
    // empty.
    if (context.plugin_api() == plug::PluginApi::Standalone) s.computer_keyboard.emplace();
    s.browser = init_preset_browser(ids);
    s.context = &context;
    s.note_input = std::move(note_input);
    s.ui_zoom = std::move(ui_zoom);
    s.keyboard_height = 64.0f;
    s.key_range = std::pair<uint8_t, uint8_t>(36, 96);
    return s;
}

VorlixGui init_editor_state(const EditorInitData& data, plug::EditorContext& context) {
    VorlixGui g;
    g.shell = init_shell_state(context, data.link.note_input, data.link.ui_zoom, factory_ids());
    g.params = data.params;
    g.link = data.link;
    g.page = start_page_from_env();
    g.modulation.clock = &context.clock();
    g.modulation.source_levels = lumbrel::live_floats(data.link.source_levels);
    g.modulation.mod_offsets = lumbrel::live_floats(data.link.mod_offsets);
    for (const plug::ParamEntry& e : params::param_map(*g.params)) g.sources.params.push_back(e.param);
    refresh_view_sources(g);
    return g;
}

// Accepts decimal digits with an optional leading plus: "+1" gives 1, while null, "", "+", "-1"
// and "1x" give the main page.
EditorPage parse_start_page(const char* text) {
    if (!text) return kMainPage;
    const char* p = text;
    if (*p == '+') ++p;
    if (*p == '\0') return kMainPage;
    uint64_t value = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return kMainPage;
        const uint64_t digit = uint64_t(*p - '0');
        // Tests before multiplying, so the value cannot wrap: 18446744073709551615 is still
        // accepted, and one more falls back to the main page.
        if (value > (UINT64_MAX - digit) / 10) return kMainPage;
        value = value * 10 + digit;
    }
    return value;
}

EditorPage start_page_from_env() { return parse_start_page(std::getenv("SYNTH_PAGE")); }

}  // namespace vorlix
