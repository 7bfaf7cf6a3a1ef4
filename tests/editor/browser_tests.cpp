/*
 * Checks the preset browser's logic without drawing anything: how a filter picks sounds, in what
 * order they are listed, and what each message does. A test builds a state over the whole bank,
 * edits its filter or sends it messages, and compares the outcome. update_preset_browser changes
 * the state in place and returns a pair: the id of the sound to load, or kNoFactoryPreset, and a
 * task for the interface. The sound now loaded is not part of the state but the last argument of
 * each call. State carries over from one call to the next, so the order of the statements within a
 * test matters.
 */
#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

#include "src/editor/preset_browser.h"

namespace vorlix {
namespace {

using namespace browser;
using presets::FactoryPreset;

// Ids 0 to 149. They fit in a byte and stay clear of 255, the value of kNoFactoryPreset.
std::vector<uint8_t> all_ids() {
    std::vector<uint8_t> ids(150);
    std::iota(ids.begin(), ids.end(), uint8_t(0));
    return ids;
}

// The type as a plain byte, the form in which the filter holds it beside kAnyCategory.
uint8_t category(uint8_t id) { return uint8_t(presets::factory_preset_category(FactoryPreset(id))); }

TEST(PresetFilter, IsClearOnlyWithoutSearchTypeOrTags) {
    EXPECT_TRUE(browser_filter_is_clear({}));
    // The three bytes are U+3000, the ideographic space: blank means Unicode white space, not just
    // ASCII.
    EXPECT_TRUE(browser_filter_is_clear({" \t \xE3\x80\x80", 0, kAnyCategory}));
    EXPECT_FALSE(browser_filter_is_clear({" bell ", 0, kAnyCategory}));
    EXPECT_FALSE(browser_filter_is_clear({"", presets::kShort, kAnyCategory}));
    // Init is a type like the others, so choosing it counts as a filter; only kAnyCategory means
    // no choice.
    EXPECT_FALSE(browser_filter_is_clear({"", 0, uint8_t(presets::PresetCategory::Init)}));
    // A lone 0xFF is never valid UTF-8, yet it counts as search text and not as a blank.
    EXPECT_FALSE(browser_filter_is_clear({"\xFF", 0, kAnyCategory}));
}

TEST(PresetBrowser, OrderGroupsByTypeThenId) {
    PresetBrowserState s = init_preset_browser(all_ids());
    ASSERT_EQ(s.order.size(), 150u);
    EXPECT_EQ(s.order.front(), 0);  // Init
    // Comparing (type, id) pairs with a strict less-than proves both the grouping and that no id
    // appears twice: (2, 9) may come before (3, 1), but (2, 9) may not follow itself.
    for (size_t i = 1; i < s.order.size(); ++i) {
        const auto a = std::pair(category(s.order[i - 1]), s.order[i - 1]);
        const auto b = std::pair(category(s.order[i]), s.order[i]);
        EXPECT_LT(a, b);
    }
    EXPECT_FALSE(s.open);
    EXPECT_EQ(s.id_at_open, kNoFactoryPreset);
    EXPECT_EQ(browser_matches(s), s.order);
}

TEST(PresetBrowser, SearchIsCaseInsensitiveAndNeedsEveryTerm) {
    PresetBrowserState s = init_preset_browser(all_ids());
    s.filter.search = "   ";
    EXPECT_EQ(browser_matches(s).size(), 150u);
    s.filter.search = "BELL";
    auto upper = browser_matches(s);
    s.filter.search = "bell";
    auto lower = browser_matches(s);
    EXPECT_EQ(upper, lower);
    ASSERT_FALSE(lower.empty());
    // Every bell-type sound is found by its type word.
    for (uint8_t id : s.order) {
        if (category(id) == uint8_t(presets::PresetCategory::Bell)) {
            EXPECT_NE(std::find(lower.begin(), lower.end(), id), lower.end());
        }
    }
    // A second term narrows the list; a term that matches nothing empties it.
    s.filter.search = "bell dark";
    auto both = browser_matches(s);
    // Not a strict comparison, since the second term may happen to fit every match of the first;
    // the loop below checks that nothing new came in.
    EXPECT_LE(both.size(), lower.size());
    for (uint8_t id : both) EXPECT_NE(std::find(lower.begin(), lower.end(), id), lower.end());
    s.filter.search = "zzqqxx";
    EXPECT_TRUE(browser_matches(s).empty());
}

TEST(PresetBrowser, TwoTagsShowOnlySoundsWithBoth) {
    PresetBrowserState s = init_preset_browser(all_ids());
    s.filter.characters = presets::kDark | presets::kSustained;
    for (uint8_t id : browser_matches(s)) {
        const uint16_t tags = presets::factory_preset_character(FactoryPreset(id));
        // Comparing with the whole mask demands both bits; a test for non-zero would accept a
        // sound with only one of them.
        EXPECT_EQ(tags & s.filter.characters, s.filter.characters);
    }
}

TEST(PresetBrowser, TypeCountsIgnoreTheChosenType) {
    PresetBrowserState s = init_preset_browser(all_ids());
    s.filter.category = uint8_t(presets::PresetCategory::Bass);
    // The Bass choice is left out here, and with no search or tags set all 150 sounds remain.
    EXPECT_EQ(browser_matches_any_type(s).size(), 150u);
    for (uint8_t id : browser_matches(s)) EXPECT_EQ(category(id), uint8_t(presets::PresetCategory::Bass));
}

TEST(PresetBrowser, LowerCaseCoversEveryAlphabet) {
    struct Case {
        const char* text;
        const char* lower;
    } cases[] = {
        {"ÉCHO Ωmega Ŋ ДРОН", "écho ωmega ŋ дрон"},
        {"already lower 123", "already lower 123"},
        {"\u212Aeys", "keys"},                              // KELVIN SIGN
        {"\u2126HM", "\u03c9hm"},                           // OHM SIGN
        {"\u0130ST", "i\u0307st"},                          // İ: i and a combining dot
        {"ԱՐՓԻ ႠႡ Ꭰ \U00010400 \U0001E900", "արփի ⴀⴁ ꭰ \U00010428 \U0001E922"},  // Armenian, Georgian, Cherokee, Deseret, Adlam
        {"ǅ Ǆ ΣΑΣ", "ǆ ǆ σασ"},                              // titlecase digraph; sigma without context
        {"\xFF\xC3 ok", "\xFF\xC3 ok"},                      // malformed bytes pass unchanged
    };
    // The comparison is byte for byte, and the result may differ in length from the input: the
    // Kelvin sign shrinks from three bytes to one, while İ grows from two to three.
    for (const Case& c : cases) EXPECT_EQ(lower_case(c.text), c.lower) << c.text;

    // A search typed with the Kelvin sign finds the Keys sounds.
    PresetBrowserState s = init_preset_browser(all_ids());
    s.filter.search = "\u212Aeys";
    const auto keys = browser_matches(s);
    ASSERT_FALSE(keys.empty());
    for (uint8_t id : keys) EXPECT_EQ(category(id), uint8_t(presets::PresetCategory::Keys));
}

TEST(PresetBrowser, StepWrapsAndStartsFromTheListWhenCurrentIsOutside) {
    PresetBrowserState s = init_preset_browser(all_ids());
    const uint8_t first = s.order.front(), last = s.order.back();
    struct Case {
        uint8_t current;
        bool next;
        uint8_t expected;
    } cases[] = {{last, true, first}, {first, false, last}, {s.order[3], true, s.order[4]}, {s.order[3], false, s.order[2]}};
    // Sound 149 in the order steps forward to 0, and 0 steps back to 149; places 3 to 4 and 3 to 2
    // are the plain case.
    for (const Case& c : cases) EXPECT_EQ(update_preset_browser(s, Step{c.next}, c.current).first, c.expected);

    s.filter.category = uint8_t(presets::PresetCategory::Bass);
    const auto bass = browser_matches(s);
    ASSERT_FALSE(bass.empty());
    EXPECT_EQ(update_preset_browser(s, Step{true}, 0).first, bass.front());
    // Sound 0 is Init, outside the Bass list, so stepping back also enters at the front and not at
    // the end.
    EXPECT_EQ(update_preset_browser(s, Step{false}, 0).first, bass.front());
    // Nothing matches: the whole browse order.
    s.filter.search = "zzqqxx";
    // The Bass choice is still set as well; both are passed over, and place 5 goes to place 6.
    EXPECT_EQ(update_preset_browser(s, Step{true}, s.order[5]).first, s.order[6]);
}

TEST(PresetBrowser, ToggleRemembersAndFocusesCancelGoesBack) {
    PresetBrowserState s = init_preset_browser(all_ids());
    auto [id, task] = update_preset_browser(s, Toggle{12}, 12);
    EXPECT_EQ(id, kNoFactoryPreset);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.id_at_open, 12);
    ASSERT_EQ(task.focus_requests().size(), 1u);
    EXPECT_EQ(task.focus_requests()[0], kPresetSearchId);
    // Auditioned another sound: Cancel loads the one of the opening.
    EXPECT_EQ(update_preset_browser(s, Pick{40}, 12).first, 40);
    EXPECT_TRUE(s.open);
    // Pick left id_at_open alone, so the answer is 12 from the opening and not the 40 now playing.
    EXPECT_EQ(update_preset_browser(s, Cancel{}, 40).first, 12);
    EXPECT_FALSE(s.open);
    EXPECT_EQ(s.id_at_open, kNoFactoryPreset);
    // Opened while modified (255): Cancel only closes.
    update_preset_browser(s, Toggle{kNoFactoryPreset}, 40);
    EXPECT_EQ(update_preset_browser(s, Cancel{}, 40).first, kNoFactoryPreset);
    // Toggling closed gives no task.
    update_preset_browser(s, Toggle{3}, 3);
    // The first Toggle opened the browser, so this one closes it, and there is no search field to
    // focus.
    EXPECT_TRUE(update_preset_browser(s, Toggle{3}, 3).second.empty());
    EXPECT_FALSE(s.open);
}

TEST(PresetBrowser, ConfirmLoadsTheFirstMatchOnlyWhenCurrentIsNotAmongThem) {
    PresetBrowserState s = init_preset_browser(all_ids());
    EXPECT_EQ(update_preset_browser(s, Confirm{}, 0).first, kNoFactoryPreset);  // closed: nothing
    update_preset_browser(s, Toggle{0}, 0);
    s.filter.category = uint8_t(presets::PresetCategory::Pad);
    const auto pads = browser_matches(s);
    // Sound 0 is not a Pad, so the first Pad is loaded.
    EXPECT_EQ(update_preset_browser(s, Confirm{}, 0).first, pads.front());
    EXPECT_FALSE(s.open);
    update_preset_browser(s, Toggle{pads[1]}, pads[1]);
    // The current sound is among the matches, so the user's choice stays instead of jumping to the
    // first Pad.
    EXPECT_EQ(update_preset_browser(s, Confirm{}, pads[1]).first, kNoFactoryPreset);
    update_preset_browser(s, Toggle{0}, 0);
    s.filter.search = "zzqqxx";
    // With no match there is nothing to load, unlike Step, which falls back to the whole order;
    // the browser closes all the same.
    EXPECT_EQ(update_preset_browser(s, Confirm{}, 0).first, kNoFactoryPreset);
    EXPECT_FALSE(s.open);
}

TEST(PresetBrowser, FilterMessagesChangeOnlyTheFilter) {
    PresetBrowserState s = init_preset_browser(all_ids());
    EXPECT_EQ(update_preset_browser(s, SearchChanged{"pad"}, 0).first, kNoFactoryPreset);
    EXPECT_EQ(update_preset_browser(s, SetCategory{4}, 0).first, kNoFactoryPreset);
    update_preset_browser(s, ToggleCharacter{2}, 0);
    update_preset_browser(s, ToggleCharacter{5}, 0);
    update_preset_browser(s, ToggleCharacter{2}, 0);
    // ToggleCharacter takes a bit number and flips that bit: 2, 5, 2 gives masks 4, 36, 32,
    // leaving only bit 5.
    EXPECT_EQ(s.filter, (PresetFilter{"pad", 1u << 5, 4}));
    EXPECT_EQ(update_preset_browser(s, ClearFilters{}, 0).first, kNoFactoryPreset);
    EXPECT_TRUE(browser_filter_is_clear(s.filter));
    // Picking the current sound loads it again.
    EXPECT_EQ(update_preset_browser(s, Pick{0}, 0).first, 0);
}

TEST(PresetBrowser, TagNamesAndPresence) {
    using Tags = std::vector<std::string_view>;
    EXPECT_EQ(character_tag_names(0x7F), (Tags{"Bright", "Dark", "Short", "Sustained", "Evolving", "Wide", "Inharmonic"}));
    EXPECT_EQ(character_tag_names(presets::kBright | presets::kWide), (Tags{"Bright", "Wide"}));
    // Sounds whose tags the bank's design gives, alone and together.
    const std::pair<std::vector<uint8_t>, Tags> cases[] = {
        {{0}, {}},  // Init
        {{1}, {"Bright"}},
        {{3}, {"Bright", "Sustained", "Wide"}},
        {{23}, {"Dark"}},
        {{70}, {"Short", "Evolving"}},
        {{97}, {"Sustained"}},
        {{137}, {"Bright", "Sustained"}},
        {{23, 70, 97}, {"Dark", "Short", "Sustained", "Evolving"}},
        {{}, {}},
    };
    // Tags of several sounds are joined, and names come in a fixed order whatever the order of the
    // ids: 23, 70 and 97 bring Dark, then Short and Evolving, then Sustained, yet Sustained is
    // listed before Evolving.
    for (const auto& [ids, tags] : cases)
        EXPECT_EQ(character_tag_names(character_tags_present(ids)), tags) << ids.size() << " sounds";
    // Every tag but Inharmonic, which no sound carries: the browser shows six chips.
    EXPECT_EQ(character_tag_names(character_tags_present(all_ids())),
              (Tags{"Bright", "Dark", "Short", "Sustained", "Evolving", "Wide"}));
}

}  // namespace
}  // namespace vorlix
