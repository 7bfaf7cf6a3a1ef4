/*
 * Moves a sound through the clipboard as preset text: copying captures, writes and stores, pasting
 * reads and parses. A failed step returns its error at once, so a paste never parses text it did
 * not get.
 */
#include "src/presets/clipboard.h"

#include "src/presets/preset_format.h"

namespace vorlix::presets {

plug::Result<plug::Ok> set_clipboard_text(Clipboard& clipboard, std::string text) {
    auto result = clipboard.write(text);
    if (!result) return plug::Error{"clipboard write failed: " + result.error()};
    return plug::Ok{};
}

plug::Result<std::string> get_clipboard_text(Clipboard& clipboard) {
    auto result = clipboard.read();
    if (!result) return plug::Error{"clipboard read failed: " + result.error()};
    // The result is a local object, so its string can be moved out instead of copied.
    return std::move(*result);
}

plug::Result<plug::Ok> copy_sound_to_clipboard(const params::InstrumentParams& params, Clipboard& clipboard) {
    return set_clipboard_text(clipboard, write_preset_text(capture_sound(params)));
}

plug::Result<SoundSnapshot> paste_sound_from_clipboard(Clipboard& clipboard) {
    auto text = get_clipboard_text(clipboard);
    if (!text) return plug::Error{text.error()};
    return parse_preset_text(*text);
}

}  // namespace vorlix::presets
