#pragma once
// The preset browser, which replaces the page while open, and the preset selector in the header.
// Both emit `PresetBrowserMessage`. GUI thread.
#include <string>
#include <vector>

#include "src/editor/preset_browser.h"
#include "toolkit/ui/ui.h"

namespace vorlix {

using BrowserElement = ui::Element<PresetBrowserMessage>;

BrowserElement view_preset_browser(const PresetBrowserState& state, uint8_t current);
ui::Container<PresetBrowserMessage> view_preset_selector(const PresetBrowserState& state, uint8_t current, bool modified);
BrowserElement view_type_chip(uint8_t chosen, std::string label, size_t count, uint8_t type);
BrowserElement view_preset_row(uint8_t id, uint8_t current);
BrowserElement view_key_hint(const std::vector<std::string>& keys, std::string label);
BrowserElement chip_dot(ui::Color colour);

// The selector's list, the current sound's place in it (1-based, 0 when absent) and its length.
struct SelectorPlace {
    size_t position = 0;
    size_t count = 0;
};
SelectorPlace selector_place(const PresetBrowserState& state, uint8_t current);
// "Pad · 3/12"
std::string selector_place_text(const PresetBrowserState& state, uint8_t current);

ui::ButtonStyle preset_row_style(bool selected, ui::ButtonStatus status);
ui::ButtonStyle type_chip_style(bool selected, ui::ButtonStatus status);
ui::ButtonStyle filter_chip_style(bool selected, ui::ButtonStatus status);
ui::ButtonStyle selector_button_style(ui::ButtonStatus status);
ui::ContainerStyle key_cap_style();

// The names of the selector's buttons.
inline constexpr std::string_view kSelectorPrevId = "preset-selector-prev";
inline constexpr std::string_view kSelectorNameId = "preset-selector-name";
inline constexpr std::string_view kSelectorNextId = "preset-selector-next";
// The browser's scrolling list of sounds.
inline constexpr std::string_view kPresetListId = "preset-browser-list";

inline constexpr const char* kNoMatchText = "No presets match. Clear the filters to see them all.";
inline constexpr const char* kSearchPlaceholder = "Search name, type or character\u2026";

}  // namespace vorlix
