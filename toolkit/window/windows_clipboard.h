#pragma once
// The Windows clipboard as UTF-8 text (CF_UNICODETEXT underneath), failing with the clipboard
// error texts of ui/services.h. Windows only; GUI thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/ui/result.h"
#include "toolkit/ui/services.h"

namespace ui {

// `window`: the HWND that owns what is written.
Result<std::string> read_windows_clipboard(uintptr_t window);
Result<Ok> write_windows_clipboard(uintptr_t window, std::string_view text);

}  // namespace ui
