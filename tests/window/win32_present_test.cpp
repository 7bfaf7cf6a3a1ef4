// Frames drawn on the CPU shown in a real Win32 window (under wine with a display): the window
// holds the pixels presented, a region updates only itself, and a window that is gone gives an
// error.
#include <gtest/gtest.h>

#include "tests/window/present_frame.h"
#include "toolkit/window/software_present.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {
using present_test::kHeight;
using present_test::kWidth;

// Shows frames drawn in memory in a real popup window and reads the window's pixels back to see
// what arrived. Each test draws into the shared canvas, presents a rectangle of it through the
// presenter, and then checks single pixels or the returned result. SetUp creates the window before
// the presenter, which is built on its handle, and TearDown releases them in the reverse order.
class Present : public ::testing::Test {
protected:
    void SetUp() override {
        window = CreateWindowExW(0, L"STATIC", L"present", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        pump();
        auto p = ui::SoftwarePresenter::create(nullptr, reinterpret_cast<uintptr_t>(window));
        ASSERT_TRUE(p.ok()) << p.error();
        presenter = std::move(p.value());
    }
    void TearDown() override {
        presenter.reset();
        // The handle is null when a test has already destroyed the window itself.
        if (window) DestroyWindow(window);
    }
    void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    void draw(ui::Color background, ui::Color box) { present_test::draw_box(frame, background, box); }
    ui::Result<ui::Ok> present(ui::PixelRect r) {
        return presenter->present(frame.pixels(), frame.width(), frame.height(), frame.stride_bytes(), r);
    }
    // The window's pixel as 0xRRGGBB.
    unsigned window_pixel(int x, int y) {
        HDC dc = GetDC(window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        // A COLORREF keeps red in its lowest byte, so the channels are reassembled to put red on
        // top.
        return unsigned(GetRValue(c)) << 16 | unsigned(GetGValue(c)) << 8 | unsigned(GetBValue(c));
    }

    HWND window = nullptr;
    ui::SoftwareCanvas frame;
    std::unique_ptr<ui::SoftwarePresenter> presenter;
};

TEST_F(Present, TheWindowShowsThePixelsPresentedAndARegionUpdatesOnlyItself) {
    draw(ui::rgb(10, 20, 30), ui::rgb(255, 138, 61));
    ASSERT_TRUE(present({0, 0, kWidth, kHeight}).ok());
    EXPECT_EQ(window_pixel(2, 2), 0x0a141eu);
    EXPECT_EQ(window_pixel(30, 20), 0xff8a3du);
    EXPECT_EQ(window_pixel(kWidth - 1, kHeight - 1), 0x0a141eu);
    draw(ui::rgb(200, 200, 200), ui::rgb(0, 0, 255));
    // The region starts inside the box and reaches past the 160 by 100 frame. Pixel (22, 12) is in
    // the box but outside the region and keeps the old orange, while (100, 50) takes the new
    // background.
    ASSERT_TRUE(present({25, 15, 200, 200}).ok());
    EXPECT_EQ(window_pixel(2, 2), 0x0a141eu);
    EXPECT_EQ(window_pixel(22, 12), 0xff8a3du);
    EXPECT_EQ(window_pixel(30, 20), 0x0000ffu);
    EXPECT_EQ(window_pixel(100, 50), 0xc8c8c8u);
}

TEST_F(Present, AWindowThatIsGoneGivesAnError) {
    draw(ui::rgb(10, 20, 30), ui::rgb(255, 138, 61));
    DestroyWindow(window);
    // Clearing the handle keeps TearDown from destroying the window twice; the presenter still
    // holds the old one.
    window = nullptr;
    EXPECT_FALSE(present({0, 0, kWidth, kHeight}).ok());
}

}  // namespace
