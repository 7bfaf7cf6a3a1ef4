// The Windows clipboard as UTF-8 text, through windows of this program (no display needed).
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "toolkit/window/windows_clipboard.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Runs the clipboard read and write functions against the real system clipboard, giving each test
// a fresh window whose handle is passed to them as an integer. The clipboard outlives a test, so
// each one writes or empties it before checking what it holds.
class WindowsClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        owner = make_window();
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        // Null when creation failed or when a test has already destroyed the window itself.
        if (owner) DestroyWindow(owner);
    }
    static HWND make_window() {
        // A parent of HWND_MESSAGE makes a message-only window, which is never shown; STATIC is a
        // system class, so nothing has to be registered first.
        return CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    uintptr_t handle() const { return reinterpret_cast<uintptr_t>(owner); }

    HWND owner = nullptr;
};

TEST_F(WindowsClipboard, TextRoundTripsExactly) {
    // The clef lies outside the 16-bit range and needs a surrogate pair in UTF-16, the empty text
    // must read back as a success rather than as an empty clipboard, and 70000 characters exceed a
    // 16-bit length.
    const std::string texts[] = {"vorlix-preset v1\nkey = 1\n", "Grüße, € and 𝄞", "", std::string(70000, 'x')};
    for (const std::string& text : texts) {
        ASSERT_TRUE(ui::write_windows_clipboard(handle(), text).ok());
        auto back = ui::read_windows_clipboard(handle());
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, text);
    }
}

// Two windows of one process, as two instances' editors: what one writes the other reads, also
// once the writer's window is gone (the text was handed to the system, not promised for later).
TEST_F(WindowsClipboard, WhatOneWindowWritesAnotherReadsAlsoOnceTheWriterIsGone) {
    const HWND other = make_window();
    ASSERT_NE(other, nullptr);
    const std::string text = "vorlix-preset v1\ncycles = 3\n";
    ASSERT_TRUE(ui::write_windows_clipboard(handle(), text).ok());
    for (const bool writer_gone : {false, true}) {
        if (writer_gone) {
            DestroyWindow(owner);
            // Keeps TearDown from destroying the same window twice.
            owner = nullptr;
        }
        auto back = ui::read_windows_clipboard(reinterpret_cast<uintptr_t>(other));
        ASSERT_TRUE(back.ok()) << writer_gone << ": " << back.error();
        EXPECT_EQ(*back, text) << writer_gone;
    }
    DestroyWindow(other);
}

TEST_F(WindowsClipboard, WritesOnlyTheGivenBytesOfAnUnterminatedView) {
    const std::string whole = "first line\nsecond line";
    // The ten bytes are followed by a newline, not a terminator, so a writer that looked for the
    // end itself would also take "second line".
    ASSERT_TRUE(ui::write_windows_clipboard(handle(), std::string_view(whole).substr(0, 10)).ok());
    auto back = ui::read_windows_clipboard(handle());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, "first line");
}

TEST_F(WindowsClipboard, WritingReplacesWhatOtherFormatsHeld) {
    const UINT other = RegisterClipboardFormatW(L"VorlixTestFormat");
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // The clipboard takes movable memory and owns the block once SetClipboardData succeeds, so the
    // test does not free it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(SetClipboardData(other, block), nullptr);
    CloseClipboard();
    ASSERT_TRUE(IsClipboardFormatAvailable(other));

    ASSERT_TRUE(ui::write_windows_clipboard(handle(), "text").ok());
    EXPECT_FALSE(IsClipboardFormatAvailable(other)) << "a paste elsewhere would take the old data";
}

TEST_F(WindowsClipboard, AClipboardWithoutTextIsAnError) {
    const UINT other = RegisterClipboardFormatW(L"VorlixTestFormat");
    // What the clipboard holds: nothing; only another program's format; text promised for later
    // that its owner never renders.
    const std::function<void()> holdings[] = {
        [] {},
        [&] { SetClipboardData(other, GlobalAlloc(GMEM_MOVEABLE, 4)); },
        [] { SetClipboardData(CF_UNICODETEXT, nullptr); },
    };
    for (size_t i = 0; i < std::size(holdings); ++i) {
        ASSERT_TRUE(OpenClipboard(owner));
        // Drops the previous round's holding and makes this window the clipboard's owner, which a
        // promise of later text needs.
        EmptyClipboard();
        holdings[i]();
        CloseClipboard();
        auto back = ui::read_windows_clipboard(handle());
        ASSERT_FALSE(back.ok()) << i;
        // In the last round the text format is listed but yields no data, and that must give the
        // same error as an empty clipboard.
        EXPECT_EQ(back.error(), ui::kClipboardEmptyError) << i;
    }
}

}  // namespace
