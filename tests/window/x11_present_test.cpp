// Frames drawn on the CPU shown in a real X11 window under Xvfb: with shared memory and with plain
// XPutImage, the window holds exactly the pixels presented, a region updates only itself, a window
// that is gone gives an error rather than an X error, and on servers of 16 and 30 bits a pixel the
// frame arrives in the server's own format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/window/present_frame.h"
#include "toolkit/window/software_present.h"

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/x11_capture.h"
#include "tests/support/xvfb_server.h"

namespace {
using present_test::kHeight;
using present_test::kWidth;

// Any X error that reaches the default handler ends the process; record it instead.
int x_errors = 0;
int count_error(Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

class Present : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display (run under tests/support/with-xvfb)";
        XSetErrorHandler(count_error);
        x_errors = 0;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        auto p = ui::SoftwarePresenter::create(display, window, GetParam());
        ASSERT_TRUE(p.ok()) << p.error();
        presenter = std::move(p.value());
    }
    void TearDown() override {
        presenter.reset();
        if (window) XDestroyWindow(display, window);
        if (display) {
            XSync(display, False);
            EXPECT_EQ(x_errors, 0) << "an X error reached the process's handler";
            XCloseDisplay(display);
        }
    }
    // The window's pixel as 0xRRGGBB.
    unsigned long window_pixel(int x, int y) {
        const ui::Image::Pixel p = test_support::pixel_at(display, window, x, y);
        return static_cast<unsigned long>(p.r << 16 | p.g << 8 | p.b);
    }
    void draw(ui::Color background, ui::Color box) { present_test::draw_box(frame, background, box); }
    ui::Result<ui::Ok> present(ui::PixelRect r) {
        return presenter->present(frame.pixels(), frame.width(), frame.height(), frame.stride_bytes(), r);
    }

    Display* display = nullptr;
    ::Window window = 0;
    ui::SoftwareCanvas frame;
    std::unique_ptr<ui::SoftwarePresenter> presenter;
};
INSTANTIATE_TEST_SUITE_P(SharedMemoryOrNot, Present, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "XShm" : "XPutImage"); });

TEST_P(Present, TheWindowShowsThePixelsPresented) {
    draw(ui::rgb(10, 20, 30), ui::rgb(255, 138, 61));
    ASSERT_TRUE(present({0, 0, kWidth, kHeight}).ok());
    EXPECT_EQ(presenter->shared_memory(), GetParam());
    EXPECT_EQ(window_pixel(2, 2), 0x0a141eul);
    EXPECT_EQ(window_pixel(30, 20), 0xff8a3dul);
    EXPECT_EQ(window_pixel(kWidth - 1, kHeight - 1), 0x0a141eul);
}

TEST_P(Present, ARegionUpdatesOnlyItself) {
    draw(ui::rgb(10, 20, 30), ui::rgb(255, 138, 61));
    ASSERT_TRUE(present({0, 0, kWidth, kHeight}).ok());
    draw(ui::rgb(200, 200, 200), ui::rgb(0, 0, 255));
    // The right half only, and a region reaching past the picture (clipped).
    ASSERT_TRUE(present({80, 0, 200, 200}).ok());
    EXPECT_EQ(window_pixel(2, 2), 0x0a141eul);
    EXPECT_EQ(window_pixel(30, 20), 0xff8a3dul);
    EXPECT_EQ(window_pixel(100, 50), 0xc8c8c8ul);
    // A buffer whose rows are wider than the picture.
    std::vector<uint32_t> wide(size_t(kWidth + 16) * kHeight, 0xff00ff00u);
    ASSERT_TRUE(presenter->present(wide.data(), kWidth, kHeight, (kWidth + 16) * 4, {0, 0, 10, 10}).ok());
    EXPECT_EQ(window_pixel(5, 5), 0x00ff00ul);
    EXPECT_EQ(window_pixel(15, 15), 0x0a141eul);
}

TEST_P(Present, AWindowThatIsGoneGivesAnErrorNotAnXError) {
    draw(ui::rgb(10, 20, 30), ui::rgb(255, 138, 61));
    ASSERT_TRUE(present({0, 0, kWidth, kHeight}).ok());
    XDestroyWindow(display, window);
    window = 0;
    XSync(display, False);
    EXPECT_FALSE(present({0, 0, kWidth, kHeight}).ok());
    presenter.reset();
}

// A server of another depth than with-xvfb's, started by the test: its pixels are 5-6-5 bits at 16,
// 10-10-10 at 30.
class PresentAtDepth : public ::testing::TestWithParam<std::tuple<int, bool>> {};
INSTANTIATE_TEST_SUITE_P(DepthAndSharedMemory, PresentAtDepth,
                         ::testing::Combine(::testing::Values(16, 30), ::testing::Values(true, false)),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "XShm" : "XPutImage");
                         });

TEST_P(PresentAtDepth, TheWindowShowsThePixelsInItsOwnFormat) {
    const auto [depth, shared_memory] = GetParam();
    std::string why;
    auto server = xvfb_server::Server::start({}, why, depth);
    if (!server) GTEST_SKIP() << why;
    Display* display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr) << "no connection to " << server->display();
    XSetErrorHandler(count_error);
    x_errors = 0;
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    {
        auto made = ui::SoftwarePresenter::create(display, window, shared_memory);
        ASSERT_TRUE(made.ok()) << made.error();
        auto& presenter = *made.value();
        ui::SoftwareCanvas frame;
        present_test::draw_box(frame, ui::rgb(10, 20, 30), ui::rgb(255, 138, 61));
        ASSERT_TRUE(presenter.present(frame.pixels(), frame.width(), frame.height(), frame.stride_bytes(), {0, 0, kWidth, kHeight}).ok());
        EXPECT_EQ(presenter.shared_memory(), shared_memory);
        // Then the right half only, in other colours.
        present_test::draw_box(frame, ui::rgb(200, 200, 200), ui::rgb(0, 0, 255));
        ASSERT_TRUE(presenter.present(frame.pixels(), frame.width(), frame.height(), frame.stride_bytes(), {80, 0, 80, kHeight}).ok());
        // Each channel within half a step of the server's coarsest (5 bits at 16: 255 / 31 / 2).
        const int step = depth == 16 ? 5 : 1;
        const struct {
            int x, y;
            int r, g, b;
        } probes[] = {{2, 2, 10, 20, 30}, {30, 20, 255, 138, 61}, {100, 50, 200, 200, 200}, {kWidth - 1, kHeight - 1, 200, 200, 200}};
        for (const auto& p : probes) {
            SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
            const ui::Image::Pixel shown = test_support::pixel_at(display, window, p.x, p.y);
            EXPECT_NEAR(shown.r, p.r, step);
            EXPECT_NEAR(shown.g, p.g, step);
            EXPECT_NEAR(shown.b, p.b, step);
        }
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_EQ(x_errors, 0) << "an X error reached the process's handler";
    XCloseDisplay(display);
}

}  // namespace
