#pragma once
// What this process puts on the X11 clipboard (the CLIPBOARD selection), held for as long as the
// library is loaded. Linux only; any thread.
//
// An editor's window goes when the editor closes, and its X connection is served only when the
// host's main thread runs the editor's idle. So the text is held by one keeper for the whole
// process instead: a connection and a hidden window of its own own the selection, and a thread of
// its own answers other programs' requests for the text. The text stays on the clipboard whichever
// editors close, other programs get it while the host's main thread is busy, and this process reads
// it directly, without asking the server. When the library is unloaded (or the process ends), a
// clipboard manager, where one runs, is asked to take the text over first (SAVE_TARGETS on the
// CLIPBOARD_MANAGER selection), with a short deadline.
//
// The keeper's connection is XCB's: its errors come back as events of that connection and never
// reach Xlib's process-wide error handler (the host's).
#include <chrono>
#include <optional>
#include <string>

#include "toolkit/ui/result.h"

namespace ui::x11_clipboard_keeper {

// How long a clipboard manager has to take the text over when the keeper goes. A running manager
// takes it in a few milliseconds.
inline constexpr std::chrono::milliseconds kHandoverTimeout{500};

// Takes the clipboard of the display `display_name` (as XOpenDisplay names it) with `text`. The
// keeper is made by the first call (and made again for another display). Fails with a clipboard
// error text when there is no connection or the selection could not be taken.
Result<Ok> hold(const std::string& display_name, std::string text);

// The text held, while the keeper owns the clipboard of `display_name`; nothing otherwise (another
// program took it, or nothing was held). No request to the server.
std::optional<std::string> held_text(const std::string& display_name);

}  // namespace ui::x11_clipboard_keeper
