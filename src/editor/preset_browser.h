#pragma once
// The preset browser's state, filter and message, and the list operations on the factory bank.
// It never loads a sound: `update_preset_browser` names the sound to load and the shell loads it.
// GUI thread.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/presets/factory_bank.h"
#include "toolkit/ui/runtime.h"

namespace vorlix {

using presets::kAnyCategory;
using presets::kNoFactoryPreset;

// What the browser's list shows.
struct PresetFilter {
    std::string search;               // terms separated by white space
    uint16_t characters = 0;          // required character tags
    uint8_t category = kAnyCategory;  // the one type shown, or any
    friend bool operator==(const PresetFilter&, const PresetFilter&) = default;
};

// True when the search is only white space, no type is chosen and no tag is required.
bool browser_filter_is_clear(const PresetFilter& filter);

struct PresetBrowserState {
    std::vector<uint8_t> order;  // the 150 factory ids by type, then id
    PresetFilter filter;
    bool open = false;
    uint8_t id_at_open = kNoFactoryPreset;  // the sound Cancel goes back to
};

// The browse order: ids grouped by type in type order, ascending within a type.
std::vector<uint8_t> browse_order(const std::vector<uint8_t>& ids);
PresetBrowserState init_preset_browser(const std::vector<uint8_t>& ids);

namespace browser {
struct Toggle { uint8_t id; friend bool operator==(const Toggle&, const Toggle&) = default; };
struct Cancel { friend bool operator==(const Cancel&, const Cancel&) = default; };
struct SearchChanged { std::string text; friend bool operator==(const SearchChanged&, const SearchChanged&) = default; };
struct Confirm { friend bool operator==(const Confirm&, const Confirm&) = default; };
struct Pick { uint8_t id; friend bool operator==(const Pick&, const Pick&) = default; };
struct Step { bool next; friend bool operator==(const Step&, const Step&) = default; };
struct SetCategory { uint8_t category; friend bool operator==(const SetCategory&, const SetCategory&) = default; };
struct ToggleCharacter { uint8_t bit; friend bool operator==(const ToggleCharacter&, const ToggleCharacter&) = default; };
struct ClearFilters { friend bool operator==(const ClearFilters&, const ClearFilters&) = default; };
}  // namespace browser

using PresetBrowserMessage =
    std::variant<browser::Toggle, browser::Cancel, browser::SearchChanged, browser::Confirm, browser::Pick,
                 browser::Step, browser::SetCategory, browser::ToggleCharacter, browser::ClearFilters>;

// The id of the browser's search field, focused when the browser opens.
inline constexpr ui::WidgetId kPresetSearchId{"preset-browser-search"};

// The name of the list's row of a factory sound, scrolled into view when stepping onto it.
ui::WidgetId preset_row_id(uint8_t id);

// The factory id to load (255 for none) and the task (focusing the search on opening, showing the
// row stepped onto while open).
std::pair<uint8_t, ui::Task> update_preset_browser(PresetBrowserState& state, const PresetBrowserMessage& message,
                                                   uint8_t current);

bool preset_matches_filter(const PresetFilter& filter, uint8_t id);
// The ids of the browse order that pass the filter, type included / type ignored.
std::vector<uint8_t> browser_matches(const PresetBrowserState& state);
std::vector<uint8_t> browser_matches_any_type(const PresetBrowserState& state);
// The character words of the tags in `mask`, in tag order.
std::vector<std::string_view> character_tag_names(uint16_t mask);
uint16_t character_tags_present(const std::vector<uint8_t>& ids);

// Full Unicode lower-casing, by the Unicode data; context-free (a final capital sigma becomes σ, so
// that a search term matches it inside a word too). Malformed bytes pass unchanged.
std::string lower_case(std::string_view text);

}  // namespace vorlix
