// The Windows clipboard as UTF-8 text, through a window of this program (no display needed).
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

class WindowsClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        owner = CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override { DestroyWindow(owner); }
    uintptr_t handle() const { return reinterpret_cast<uintptr_t>(owner); }

    HWND owner = nullptr;
};

TEST_F(WindowsClipboard, TextRoundTripsExactly) {
    const std::string texts[] = {"vorlix-preset v1\nkey = 1\n", "Grüße, € and 𝄞", "", std::string(70000, 'x')};
    for (const std::string& text : texts) {
        ASSERT_TRUE(ui::write_windows_clipboard(handle(), text).ok());
        auto back = ui::read_windows_clipboard(handle());
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, text);
    }
}

TEST_F(WindowsClipboard, WritesOnlyTheGivenBytesOfAnUnterminatedView) {
    const std::string whole = "first line\nsecond line";
    ASSERT_TRUE(ui::write_windows_clipboard(handle(), std::string_view(whole).substr(0, 10)).ok());
    auto back = ui::read_windows_clipboard(handle());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, "first line");
}

TEST_F(WindowsClipboard, WritingReplacesWhatOtherFormatsHeld) {
    const UINT other = RegisterClipboardFormatW(L"VorlixTestFormat");
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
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
        EmptyClipboard();
        holdings[i]();
        CloseClipboard();
        auto back = ui::read_windows_clipboard(handle());
        ASSERT_FALSE(back.ok()) << i;
        EXPECT_EQ(back.error(), ui::kClipboardEmptyError) << i;
    }
}

}  // namespace
