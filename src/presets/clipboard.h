#pragma once
// Copy and paste of the current sound through the system clipboard, as preset text. Editor thread;
// both block while the clipboard is open. The clipboard is the toolkit's (`ui::Clipboard`): the
// editor window supplies the real one through the editor context.
#include <string>
#include <string_view>

#include "framework/params/result.h"
#include "src/presets/sound.h"
#include "toolkit/ui/services.h"

namespace vorlix::presets {

using ui::Clipboard;
// The clipboard's own error texts, which reach the user inside the copy and paste messages.
using ui::kClipboardConversionError;
using ui::kClipboardEmptyError;
using ui::kClipboardNotSupportedError;
using ui::kClipboardOccupiedError;
using ui::kClipboardPlaceTextFailure;
using ui::unknown_clipboard_error;

// The only two places that touch the clipboard, and so the only ones where the toolkit's
// `ui::Result` becomes a `plug::Result`: "clipboard write failed: " or "clipboard read failed: "
// and the clipboard's error text on failure.
plug::Result<plug::Ok> set_clipboard_text(Clipboard& clipboard, std::string text);
plug::Result<std::string> get_clipboard_text(Clipboard& clipboard);

// Captures the parameters, writes the preset text and puts it on the clipboard. Changes no parameter.
plug::Result<plug::Ok> copy_sound_to_clipboard(const params::InstrumentParams& params, Clipboard& clipboard);
// Reads the clipboard's preset text; every reader message passes through unchanged. Changes nothing.
plug::Result<SoundSnapshot> paste_sound_from_clipboard(Clipboard& clipboard);

}  // namespace vorlix::presets
