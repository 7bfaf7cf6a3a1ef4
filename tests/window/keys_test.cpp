// Key codes of both platforms into the toolkit's physical keys.
#include <gtest/gtest.h>

#include "toolkit/window/keys.h"

namespace {

using ui::NamedKey;
using ui::PhysicalKey;

// Checks two translations from raw key codes to the same PhysicalKey values, each driven by a
// table of codes and expected keys. The Linux function needs only the code. The Windows one also
// takes the key's named meaning and whether it is the right-hand key, because there one code can
// stand for several keys. Codes without a mapping must come out as Unknown.
TEST(PhysicalKeys, LinuxKeyCodesNameTheMainBlockAndTheNavigationKeys) {
    // The last three rows have no mapping. Code 71 is a keypad digit here, while the Windows table
    // expects Home for the same number when the meaning says so.
    const std::pair<uint32_t, PhysicalKey> table[] = {
        {1, PhysicalKey::Escape},        {16, PhysicalKey::Q},         {30, PhysicalKey::A},
        {47, PhysicalKey::V},            {28, PhysicalKey::Enter},      {29, PhysicalKey::ControlLeft},
        {97, PhysicalKey::ControlRight}, {100, PhysicalKey::AltRight},  {103, PhysicalKey::ArrowUp},
        {105, PhysicalKey::ArrowLeft},   {111, PhysicalKey::Delete},    {125, PhysicalKey::SuperLeft},
        {0, PhysicalKey::Unknown},       {71, PhysicalKey::Unknown},    {200, PhysicalKey::Unknown},
    };
    for (const auto& [code, key] : table) EXPECT_EQ(ui::physical_key_from_scancode(code), key) << code;
}

TEST(PhysicalKeys, WindowsScanCodesTellTheNavigationKeysFromTheKeypadByTheirMeaning) {
    struct Row {
        uint32_t code;
        NamedKey named;
        bool right_hand;
        PhysicalKey expected;
    };
    // Letters are found by code alone, so their meaning is None. Code 29 is told apart by
    // right_hand, and code 72 by its meaning: ArrowUp gives the arrow, None gives Unknown.
    const Row table[] = {
        {30, NamedKey::None, false, PhysicalKey::A},
        {47, NamedKey::None, false, PhysicalKey::V},
        {28, NamedKey::Enter, false, PhysicalKey::Enter},
        {29, NamedKey::Control, false, PhysicalKey::ControlLeft},
        {29, NamedKey::Control, true, PhysicalKey::ControlRight},
        {56, NamedKey::Alt, true, PhysicalKey::AltRight},
        {91, NamedKey::Super, false, PhysicalKey::SuperLeft},
        // The arrows, Home, End and Delete share codes with keypad digits.
        {72, NamedKey::ArrowUp, false, PhysicalKey::ArrowUp},
        {75, NamedKey::ArrowLeft, false, PhysicalKey::ArrowLeft},
        {71, NamedKey::Home, false, PhysicalKey::Home},
        {83, NamedKey::Delete, false, PhysicalKey::Delete},
        {72, NamedKey::None, false, PhysicalKey::Unknown},  // keypad 8 with Num Lock on
        // Codes that are evdev's navigation keys mean something else here.
        {103, NamedKey::None, false, PhysicalKey::Unknown},
        {111, NamedKey::None, false, PhysicalKey::Unknown},
    };
    for (const Row& row : table)
        EXPECT_EQ(ui::physical_key_from_windows_scancode(row.code, row.named, row.right_hand), row.expected) << row.code;
}

}  // namespace
