#pragma once
// The X11 clipboard (the CLIPBOARD selection) as UTF-8 text, failing with the clipboard error texts
// of ui/services.h. Linux only; GUI thread.
//
// What this process writes is held by the process's clipboard keeper (x11_clipboard_keeper.h),
// not by the window that wrote it, and read back from there directly. Any other owner of the
// selection is another program that answers a request with an event. Nothing answers for it when
// it hangs, so the read waits for the answer with a deadline, and the host's main thread is held
// for at most that long. An answer that it has no text ends the wait at once.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/ui/result.h"
#include "toolkit/ui/services.h"

typedef struct _XDisplay Display;

namespace ui {

// How long another program has to answer. Clipboard owners answer in well under a millisecond
// when they answer at all.
inline constexpr std::chrono::milliseconds kX11ClipboardTimeout{200};

// The largest text read from another program: a preset text takes a few kilobytes, and a larger
// one is refused rather than held in memory.
inline constexpr size_t kX11ClipboardLargestText = size_t(1) << 20;

// Asks the owner of the clipboard for its text on behalf of `window` (a window of `display`'s).
// When this process owns the clipboard, the answer is what it put there, at once. A text sent in
// parts (INCR) is read up to kX11ClipboardLargestText, all of it within `timeout`. Any X error is
// caught (see x11_error_trap.h).
Result<std::string> read_x11_clipboard(Display* display, unsigned long window,
                                       std::chrono::milliseconds timeout = kX11ClipboardTimeout);

// Puts `text` on the clipboard of `display`'s server, where it stays while the library is loaded.
Result<Ok> write_x11_clipboard(Display* display, std::string_view text);

}  // namespace ui
