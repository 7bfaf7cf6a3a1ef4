// Copy and paste of the sound through a clipboard that the test controls.
#include "src/presets/clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/params/instrument_params.h"
#include "src/presets/apply_sound.h"
#include "src/presets/factory_bank.h"
#include "src/presets/preset_format.h"

namespace {

using namespace vorlix::presets;
using vorlix::params::InstrumentParams;

// Holds one text; each operation can be told to fail with a clipboard error text.
using FakeClipboard = ui::MemoryClipboard;

void apply(const std::vector<ParamUpdate>& updates) {
    for (const ParamUpdate& u : updates) u.target->set_normalized(u.normalized);
}

TEST(Clipboard, CopyThenPasteGivesTheCapturedSound) {
    for (int n : {0, 3, 70, 125, 144}) {
        InstrumentParams params;
        // Goes through the parameters first, so the copy starts from their state as a user would
        // have it after loading a preset.
        apply(sound_param_updates(params, factory_sound(factory_preset(n)), uint8_t(n)));
        FakeClipboard clipboard;
        ASSERT_TRUE(copy_sound_to_clipboard(params, clipboard).ok());
        // The clipboard holds the plain preset text, the same that is written elsewhere, with
        // nothing added.
        EXPECT_EQ(clipboard.text, write_preset_text(capture_sound(params)));
        const auto pasted = paste_sound_from_clipboard(clipboard);
        ASSERT_TRUE(pasted.ok()) << pasted.error();
        // Compared with the capture and not with the factory sound, whose numbers may have been
        // rounded by the parameters. The equality is exact, so the text must carry the floats
        // without loss.
        EXPECT_EQ(*pasted, capture_sound(params)) << n;
    }
}

TEST(Clipboard, CopyChangesNoParameter) {
    InstrumentParams params;
    params.cycles.set_plain(7.5f);
    const SoundSnapshot before = capture_sound(params);
    FakeClipboard clipboard;
    ASSERT_TRUE(copy_sound_to_clipboard(params, clipboard).ok());
    EXPECT_EQ(capture_sound(params), before);
    // Checks the parameter itself too, since two captures could agree on a value that both
    // misread.
    EXPECT_EQ(params.cycles.value(), 7.5f);
}

TEST(Clipboard, ReportsItsFailuresWithTheClipboardsText) {
    struct Case {
        std::string error;
        std::string copy_message;
        std::string paste_message;
    };
    const std::string occupied(kClipboardOccupiedError);
    const std::string conversion(kClipboardConversionError);
    const std::string unsupported(kClipboardNotSupportedError);
    // An unknown error wraps a reason in a longer sentence; the literal at the end of this test
    // fixes that sentence in full.
    const std::string unknown = unknown_clipboard_error(kClipboardPlaceTextFailure);
    const Case cases[] = {
        {occupied, "clipboard write failed: " + occupied, "clipboard read failed: " + occupied},
        {conversion, "clipboard write failed: " + conversion, "clipboard read failed: " + conversion},
        {unsupported, "clipboard write failed: " + unsupported, "clipboard read failed: " + unsupported},
        {unknown, "clipboard write failed: " + unknown, "clipboard read failed: " + unknown},
    };
    for (const Case& c : cases) {
        InstrumentParams params;
        FakeClipboard clipboard;
        // Sets the same error for both directions, so the two messages may differ only in their
        // prefix.
        clipboard.write_error = c.error;
        clipboard.read_error = c.error;
        const auto copied = copy_sound_to_clipboard(params, clipboard);
        ASSERT_FALSE(copied.ok());
        EXPECT_EQ(copied.error(), c.copy_message);
        const auto pasted = paste_sound_from_clipboard(clipboard);
        ASSERT_FALSE(pasted.ok());
        EXPECT_EQ(pasted.error(), c.paste_message);
    }
    EXPECT_EQ(unknown, "Unknown error while interacting with the clipboard: Could not place the specified text to the "
                       "clipboard");
}

// A clipboard that was never given a text fails on reading. An empty text is another case: it is
// read, and the preset reader rejects it as "empty preset".
TEST(Clipboard, PasteOfAnEmptyClipboardSaysSo) {
    FakeClipboard clipboard;
    const auto pasted = paste_sound_from_clipboard(clipboard);
    ASSERT_FALSE(pasted.ok());
    EXPECT_EQ(pasted.error(),
              "clipboard read failed: The clipboard contents were not available in the requested format or the "
              "clipboard is empty.");
    // One attempt only: a failed read is not repeated.
    EXPECT_EQ(clipboard.reads, 1);
}

TEST(Clipboard, PassesTheReadersMessagesThrough) {
    struct Case {
        std::string content;
        std::string message;
    };
    // Messages of the preset reader carry no "clipboard read failed" prefix, because the read
    // itself succeeded. For a bad header only the first line is quoted. In the last row the header
    // takes bytes 0 to 15 and the newline 16, so the lead byte 0xC3, not followed by a
    // continuation byte, is at offset 17.
    const Case cases[] = {
        {"Dear all,\nthe meeting moves to Friday.\n",
         "bad header: expected vorlix-preset v1, got Dear all,"},
        {"", "empty preset"},
        {"vorlix-preset v1\n", "missing key: attack"},
        {"vorlix-preset v1\n\xC3\x28\n", "not UTF-8 text: invalid byte at offset 17"},
    };
    for (const Case& c : cases) {
        FakeClipboard clipboard;
        clipboard.text = c.content;
        const auto pasted = paste_sound_from_clipboard(clipboard);
        ASSERT_FALSE(pasted.ok());
        EXPECT_EQ(pasted.error(), c.message);
        // A rejected paste must leave the content in place for other uses.
        EXPECT_EQ(clipboard.text, c.content);
    }
}

TEST(Clipboard, PastesAHandEditedPreset) {
    // Keys reordered, comments added, optional effect keys removed.
    const std::string written = write_preset_text(factory_sound(factory_preset(97)));
    std::string edited = "vorlix-preset v1\r\n# my vowel\r\n";
    std::string rest = written.substr(written.find('\n') + 1);
    std::vector<std::string> lines;
    // Splits at newlines and relies on the written text ending in one. Without it, find would
    // return npos and end + 1 would wrap to 0, starting over from the beginning.
    for (size_t start = 0; start < rest.size();) {
        const size_t end = rest.find('\n', start);
        lines.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    // Walking backwards reverses the keys, so the reader cannot depend on their order.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // rfind with position 0 tests only whether the line starts with the prefix.
        if (it->rfind("eq_", 0) == 0 || it->rfind("rotary_", 0) == 0 || it->rfind("flanger_", 0) == 0) continue;
        // Adds indentation, a trailing comment and a Windows line end, none of which may become
        // part of the value.
        edited += "  " + *it + "   # kept\r\n";
    }
    FakeClipboard clipboard;
    clipboard.text = edited;
    const auto pasted = paste_sound_from_clipboard(clipboard);
    ASSERT_TRUE(pasted.ok()) << pasted.error();
    EXPECT_EQ(*pasted, factory_sound(factory_preset(97)));  // the removed keys hold Init's values
}

TEST(Clipboard, NeverSendsANonFiniteValueFromAPastedSound) {
    std::string text = write_preset_text(factory_sound(FactoryPreset::Init));
    // Searching from the preceding newline matches whole keys, so "rate" does not hit a longer key
    // that ends in it. The key has to be in the text: for a missing one, npos + 1 is 0 and the
    // header line would be overwritten.
    const auto replace = [&](const std::string& key, const std::string& value) {
        const size_t at = text.find("\n" + key + " = ") + 1;
        const size_t end = text.find('\n', at);
        text.replace(at, end - at, key + " = " + value);
    };
    replace("cycles", "nan");
    replace("rate", "inf");
    replace("reverb_mix", "NaN");
    replace("mod3.amt", "-inf");
    replace("gain_db", "nan");
    FakeClipboard clipboard;
    clipboard.text = text;
    const auto pasted = paste_sound_from_clipboard(clipboard);
    // The reader accepts these numbers as they are; making them finite is left to
    // sound_param_updates.
    ASSERT_TRUE(pasted.ok()) << pasted.error();
    InstrumentParams params;
    const auto updates = sound_param_updates(params, *pasted, kNoFactoryPreset);
    for (const ParamUpdate& u : updates) {
        EXPECT_TRUE(std::isfinite(u.normalized)) << u.target->name();
        EXPECT_GE(u.normalized, 0.0f);
        EXPECT_LE(u.normalized, 1.0f);
    }
    apply(updates);
    // Each value ends differently: NaN cycles take the default, an infinite rate the maximum, and
    // a NaN gain the minimum. The NaN reverb mix becomes 0, so the reverb stays off as well.
    EXPECT_EQ(params.cycles.value(), params.cycles.default_value());
    EXPECT_EQ(params.rate.value(), params.rate.range().max);
    EXPECT_EQ(params.fx.reverb.mix->value(), 0.0f);
    EXPECT_FALSE(params.fx.reverb.on->value());
    // Text keys count slots from 1, so mod3 is slots[2]; minus infinity stops at the lower end,
    // -1.
    EXPECT_EQ(params.mod.slots[2].amt->value(), -1.0f);
    EXPECT_EQ(params.gain.value(), params.gain.range().min);
}

TEST(Clipboard, ReadsAHugePasteWithoutTrouble) {
    std::string text = write_preset_text(factory_sound(FactoryPreset::Init));
    // A single comment line of 4 MiB tests long lines, and the 20000 unknown keys after it test
    // many lines.
    text += "# " + std::string(4u * 1024u * 1024u, 'z') + "\n";
    for (int i = 0; i < 20000; ++i) text += "unknown_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    FakeClipboard clipboard;
    clipboard.text = text;
    const auto pasted = paste_sound_from_clipboard(clipboard);
    ASSERT_TRUE(pasted.ok()) << pasted.error();
    // Neither the comment nor the unknown keys may change the sound or cause an error.
    EXPECT_EQ(*pasted, factory_sound(FactoryPreset::Init));
}

}  // namespace
