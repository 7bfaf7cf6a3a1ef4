/*
 * Decides which factory sounds the preset browser lists and which one a browser message selects.
 * update_preset_browser changes the state and returns an id to load, or kNoFactoryPreset for none;
 * it sends nothing itself. Confirm and Step work on the same filtered list, which keeps the browse
 * order made at the start. Search text and preset words go through the same lower-casing before
 * they are compared.
 */
#include "src/editor/preset_browser.h"

#include <algorithm>

#include "framework/params/utf8.h"
#include "korvane/presets/preset_text.h"
#include "src/editor/unicode_lower_table.h"

namespace vorlix {

using presets::FactoryPreset;

namespace {

using plug::append_utf8;
using korvane::presets::is_white_space;

// Decodes the code point at `i` and moves past it; a malformed byte reads as itself.
char32_t next_code_point(std::string_view s, size_t& i) {
    const size_t n = plug::utf8_sequence_length(s.substr(i));
    if (n == 0) return char32_t(uint8_t(s[i++]));
    const char32_t c = plug::decode_utf8(s.substr(i), n);
    i += n;
    return c;
}

// Appends the lower case of `c`: one code point, or several (U+0130 İ gives i and a combining dot).
void append_lower(std::string& out, char32_t c) {
    using namespace unicode;
    // Expansions are looked up first, since a single mapping could not hold their several code
    // points. Zeros fill the unused places and are skipped.
    auto e = std::find_if(kLowerExpansions.begin(), kLowerExpansions.end(),
                          [c](const LowerExpansion& x) { return x.from == c; });
    if (e != kLowerExpansions.end()) {
        for (char32_t to : e->to)
            if (to != 0) append_utf8(out, to);
        return;
    }
    // The binary search needs the table sorted by its from field; a code point without an entry is
    // kept unchanged.
    auto m = std::lower_bound(kLowerMappings.begin(), kLowerMappings.end(), c,
                              [](const LowerMapping& x, char32_t v) { return x.from < v; });
    append_utf8(out, m != kLowerMappings.end() && m->from == c ? m->to : c);
}

// Splits at white space, with runs of it giving no empty terms: " warm  pad" gives "warm" and
// "pad".
std::vector<std::string> search_terms(std::string_view lowered) {
    std::vector<std::string> terms;
    std::string term;
    for (size_t i = 0; i < lowered.size();) {
        const size_t start = i;
        const char32_t c = next_code_point(lowered, i);
        if (is_white_space(c)) {
            if (!term.empty()) terms.push_back(std::move(term));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // term.
            term.clear();
        } else {
            term.append(lowered.substr(start, i - start));
        }
    }
    if (!term.empty()) terms.push_back(std::move(term));
    return terms;
}

uint8_t category_of(uint8_t id) { return uint8_t(presets::factory_preset_category(FactoryPreset(id))); }

// With by_type false the category is passed over, while tags and search text still count.
std::vector<uint8_t> matches(const PresetBrowserState& state, bool by_type) {
    std::vector<uint8_t> out;
    for (uint8_t id : state.order) {
        if (by_type && state.filter.category != kAnyCategory && category_of(id) != state.filter.category) continue;
        if (preset_matches_filter(state.filter, id)) out.push_back(id);
    }
    return out;
}

}  // namespace

std::string lower_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = next_code_point(text, i);
        // ASCII takes the short way: 'A' (65) becomes 'a' (97). A malformed byte is copied as it
        // is below, since encoding it as a code point would turn it into two bytes.
        if (c < 0x80) out += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        else if (plug::utf8_sequence_length(text.substr(start)) == 0) out.append(text.substr(start, i - start));
        else append_lower(out, c);
    }
    return out;
}

// A search of spaces alone counts as clear, because it yields no terms and so excludes nothing.
bool browser_filter_is_clear(const PresetFilter& filter) {
    return korvane::presets::trim_white_space(filter.search).empty() && filter.category == kAnyCategory &&
           filter.characters == 0;
}

std::vector<uint8_t> browse_order(const std::vector<uint8_t>& ids) {
    std::vector<uint8_t> order = ids;
    // Sorts by category, then by id within a category.
    std::stable_sort(order.begin(), order.end(), [](uint8_t a, uint8_t b) {
        return std::pair(category_of(a), a) < std::pair(category_of(b), b);
    });
    return order;
}

PresetBrowserState init_preset_browser(const std::vector<uint8_t>& ids) {
    PresetBrowserState s;
    s.order = browse_order(ids);
    return s;
}

bool preset_matches_filter(const PresetFilter& filter, uint8_t id) {
    const uint16_t tags = presets::factory_preset_character(FactoryPreset(id));
    // Each tag asked for must be present: asking for bits 0 and 2 of a sound that has only bit 2
    // leaves bit 0 over, and the sound is refused.
    if ((filter.characters & ~tags) != 0) return false;
    const std::vector<std::string> terms = search_terms(lower_case(filter.search));
    if (terms.empty()) return true;
    std::string hay(presets::factory_preset_name(FactoryPreset(id)));
    hay += ' ';
    hay += presets::preset_category_word(presets::factory_preset_category(FactoryPreset(id)));
    // The spaces keep neighbouring words apart. As terms hold no white space, none can match
    // across two words.
    for (std::string_view word : character_tag_names(tags)) {
        hay += ' ';
        hay += word;
    }
    hay = lower_case(hay);
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& t) { return hay.find(t) != std::string::npos; });
}

std::vector<uint8_t> browser_matches(const PresetBrowserState& state) { return matches(state, true); }
std::vector<uint8_t> browser_matches_any_type(const PresetBrowserState& state) { return matches(state, false); }

std::vector<std::string_view> character_tag_names(uint16_t mask) {
    std::vector<std::string_view> names;
    for (int bit = 0; bit < presets::kPresetCharacterCount; ++bit)
        if (mask & (1u << bit)) names.push_back(presets::preset_character_word(bit));
    return names;
}

uint16_t character_tags_present(const std::vector<uint8_t>& ids) {
    uint16_t tags = 0;
    for (uint8_t id : ids) tags |= presets::factory_preset_character(FactoryPreset(id));
    // Keeps bits 0 to 6 of the joined tags.
    return tags & 0x7F;
}

ui::WidgetId preset_row_id(uint8_t id) { return ui::WidgetId("preset-row-" + std::to_string(id)); }

std::pair<uint8_t, ui::Task> update_preset_browser(PresetBrowserState& state, const PresetBrowserMessage& message,
                                                   uint8_t current) {
    using namespace browser;
    auto contains = [](const std::vector<uint8_t>& list, uint8_t id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    if (auto* m = std::get_if<Toggle>(&message)) {
        // Closing by Toggle restores nothing; that is left to Cancel.
        state.open = !state.open;
        if (state.open) {
            state.id_at_open = m->id;
            return {kNoFactoryPreset, ui::Task::focus(kPresetSearchId)};
        }
        return {kNoFactoryPreset, ui::Task::none()};
    }
    if (std::holds_alternative<Cancel>(message)) {
        // Read before id_at_open is cleared. If the sound from the opening is still current, there
        // is nothing to load.
        const uint8_t result = state.id_at_open == current ? kNoFactoryPreset : state.id_at_open;
        state.open = false;
        state.id_at_open = kNoFactoryPreset;
        return {result, ui::Task::none()};
    }
    if (auto* m = std::get_if<SearchChanged>(&message)) {
        state.filter.search = m->text;
        return {kNoFactoryPreset, ui::Task::none()};
    }
    if (std::holds_alternative<Confirm>(message)) {
        if (!state.open) return {kNoFactoryPreset, ui::Task::none()};
        state.open = false;
        // A current sound that passes the filter is kept; otherwise the first match is chosen, and
        // with no match nothing is loaded.
        const std::vector<uint8_t> m = browser_matches(state);
        if (m.empty() || contains(m, current)) return {kNoFactoryPreset, ui::Task::none()};
        return {m.front(), ui::Task::none()};
    }
    if (auto* m = std::get_if<Pick>(&message)) return {m->id, ui::Task::none()};
    if (auto* m = std::get_if<Step>(&message)) {
        // Stepping while open keeps the row of the new sound in view.
        auto step_to = [&](uint8_t id) -> std::pair<uint8_t, ui::Task> {
            return {id, state.open ? ui::Task::scroll_into_view(preset_row_id(id)) : ui::Task::none()};
        };
        std::vector<uint8_t> list = browser_matches(state);
        // When the filter matches nothing, stepping goes through the whole order instead.
        if (list.empty()) list = state.order;
        if (list.empty()) return {kNoFactoryPreset, ui::Task::none()};
        auto it = std::find(list.begin(), list.end(), current);
        // A current sound outside the list starts at the front in both directions.
        if (it == list.end()) return step_to(list.front());
        const size_t i = size_t(it - list.begin());
        const size_t n = list.size();
        // Wraps at both ends: among five, next from 4 gives 0 and previous from 0 gives 4. Adding
        // n first keeps the unsigned index from going below zero.
        return step_to(list[m->next ? (i + 1) % n : (i + n - 1) % n]);
    }
    if (auto* m = std::get_if<SetCategory>(&message)) {
        state.filter.category = m->category;
        return {kNoFactoryPreset, ui::Task::none()};
    }
    if (auto* m = std::get_if<ToggleCharacter>(&message)) {
        // The mask keeps the shift within the 16 bits of the field; a second toggle takes the tag
        // out again.
        state.filter.characters ^= uint16_t(1u << (m->bit & 15));
        return {kNoFactoryPreset, ui::Task::none()};
    }
    // Reached by whatever the tests above let through, so a new message type needs its own branch
    // before this line or it would clear the filters.
    state.filter = PresetFilter{};  // ClearFilters
    return {kNoFactoryPreset, ui::Task::none()};
}

}  // namespace vorlix
