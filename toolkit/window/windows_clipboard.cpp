/*
 * Carries text between UTF-8 strings and the clipboard's UTF-16 global memory blocks. A read
 * copies the text out while the clipboard is open and reports its result after closing it. A write
 * prepares its whole block before opening, so a failed allocation leaves the previous contents
 * untouched and other programs are kept out only briefly. Both open through the same retry loop,
 * and each successful open is paired with one CloseClipboard.
 */
#include "toolkit/window/windows_clipboard.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace ui {
namespace {

// Another program may hold the clipboard for a moment.
bool open_clipboard(HWND owner) {
    // Sleeps after each failed try, so a clipboard that stays held blocks the calling thread for
    // roughly 20 ms or longer before false is returned.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(2);
    }
    return false;
}

// Bytes that are not UTF-8 become U+FFFD.
std::wstring widen_utf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = int(std::min<size_t>(text.size(), 0x7fffffff));
    // Without an output buffer the call only measures. Given an explicit size, it counts no
    // terminator: the two bytes of "é" give 1, a four-byte emoji gives 2 (a surrogate pair).
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string narrow_utf16(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = int(std::min<size_t>(text.size(), 0x7fffffff));
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

Result<std::string> read_windows_clipboard(uintptr_t window) {
    // Needs no open clipboard. Windows also offers this format when a program placed only CF_TEXT,
    // converting on request.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return Error{std::string(kClipboardEmptyError)};
    if (!open_clipboard(reinterpret_cast<HWND>(window))) return Error{std::string(kClipboardOccupiedError)};
    std::string text;
    bool found = false;
    // The clipboard owns this handle: it is unlocked but not freed, and its text must be copied
    // before CloseClipboard.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Bounded by the block's size: the text's terminator is not taken on trust.
            text = narrow_utf16({wide, wcsnlen(wide, GlobalSize(data) / sizeof(wchar_t))});
            found = true;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // An empty text that is present succeeds as an empty string; only a missing or unlockable
    // block ends here.
    if (!found) return Error{std::string(kClipboardEmptyError)};
    return text;
}

Result<Ok> write_windows_clipboard(uintptr_t window, std::string_view text) {
    const std::wstring wide = widen_utf8(text);
    // SetClipboardData wants movable memory. "abc" takes 4 units (8 bytes) with its terminator,
    // and empty text still gets a 2-byte block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (!block) return Error{unknown_clipboard_error("no memory for the clipboard text")};
    if (auto* out = static_cast<wchar_t*>(GlobalLock(block))) {
        wmemcpy(out, wide.data(), wide.size());
        out[wide.size()] = L'\0';
        GlobalUnlock(block);
    } else {
        GlobalFree(block);
        return Error{unknown_clipboard_error("no memory for the clipboard text")};
    }
    if (!open_clipboard(reinterpret_cast<HWND>(window))) {
        GlobalFree(block);
        return Error{std::string(kClipboardOccupiedError)};
    }
    // Emptying makes the window the owner and drops the previous contents in every format.
    EmptyClipboard();
    // On success the system owns the block, which must then be neither freed nor written to.
    const bool taken = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    if (!taken) {
        GlobalFree(block);  // still ours when the system did not take it
        return Error{unknown_clipboard_error(kClipboardPlaceTextFailure)};
    }
    return Ok{};
}

}  // namespace ui
