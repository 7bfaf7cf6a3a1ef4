#pragma once
// Copy and paste of the current sound through the system clipboard, as preset text. Editor thread;
// both block while the clipboard is open. The clipboard itself sits behind `Clipboard`: the editor
// window supplies the real one.
#include <string>
#include <string_view>

#include "framework/params/result.h"
#include "src/presets/sound.h"

namespace vorlix::presets {

// The clipboard's own error texts, which reach the user inside the copy and paste messages.
inline constexpr std::string_view kClipboardEmptyError =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
inline constexpr std::string_view kClipboardOccupiedError =
    "The native clipboard is not accessible due to being held by another party.";
inline constexpr std::string_view kClipboardConversionError =
    "The image or the text that was about the be transferred to/from the clipboard could not be converted to the "
    "appropriate format.";
inline constexpr std::string_view kClipboardNotSupportedError =
    "The selected clipboard is not supported with the current system configuration.";
inline constexpr std::string_view kClipboardPlaceTextFailure = "Could not place the specified text to the clipboard";
// Any other failure, with the platform's description.
std::string unknown_clipboard_error(std::string_view description);

// A system clipboard for plain text. Errors are the clipboard's error texts above.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the content with `text` as plain Unicode text.
    virtual plug::Result<plug::Ok> set_text(std::string text) = 0;
    // The plain Unicode text as UTF-8.
    virtual plug::Result<std::string> get_text() = 0;
};

// The only two places that touch the clipboard: "clipboard write failed: " or "clipboard read
// failed: " and the clipboard's error text on failure.
plug::Result<plug::Ok> set_clipboard_text(Clipboard& clipboard, std::string text);
plug::Result<std::string> get_clipboard_text(Clipboard& clipboard);

// Captures the parameters, writes the preset text and puts it on the clipboard. Changes no parameter.
plug::Result<plug::Ok> copy_sound_to_clipboard(const params::InstrumentParams& params, Clipboard& clipboard);
// Reads the clipboard's preset text; every reader message passes through unchanged. Changes nothing.
plug::Result<SoundSnapshot> paste_sound_from_clipboard(Clipboard& clipboard);

}  // namespace vorlix::presets
