// The window shell on Windows: a real window embedded in a stand-in host window (under wine with a
// display): it draws, input reaches the widgets, the cursor shapes hold while the pointer moves,
// the clipboard round-trips and a cursor hidden for a drag is shown again. (Wine shows no OpenGL
// child window on Xvfb: the pixels are checked where the window draws on the CPU.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/ui/ui.h"
#include "toolkit/window/window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {
using Msg = std::string;

struct App final : ui::Program<Msg> {
    std::vector<Msg> received;
    std::string value;
    // Every wheel event, with its vertical lines.
    std::vector<ui::Subscription<Msg>> subscriptions() const override {
        return {[](const ui::Event& e, ui::Status) -> std::optional<Msg> {
            if (const auto* w = std::get_if<ui::WheelScrolled>(&e)) return "wheel " + std::to_string(w->y);
            if (std::holds_alternative<ui::WindowFocusLost>(e)) return Msg("focus lost");
            return std::nullopt;
        }};
    }
    ui::Task update(Msg m) override {
        received.push_back(m);
        if (m.rfind("input:", 0) == 0) value = m.substr(6);
        return ui::Task::none();
    }
    ui::Element<Msg> view(ui::Size) const override {
        ui::ContainerStyle root;
        root.background = ui::rgb(8, 9, 10);
        root.text_color = ui::rgb(233, 235, 238);
        return ui::Element<Msg>(
            ui::container<Msg>(
                ui::column<Msg>(ui::button<Msg>(ui::text("Press")).on_press("pressed").width(120).height(40),
                                ui::text_input<Msg>("type here", value)
                                    .on_input([](std::string v) { return "input:" + v; })
                                    .width(200),
                                ui::mouse_area<Msg>(ui::Element<Msg>(
                                                        ui::container<Msg>(ui::space(100, 40)).style(ui::ContainerStyle{
                                                            std::nullopt, ui::rgb(255, 138, 61), {}, {}})))
                                    .interaction(ui::CursorKind::Grab))
                    .spacing(10)
                    .padding(10))
                .style(root)
                .width(ui::kFill)
                .height(ui::kFill));
    }
};

// Layout: padding 10, the button at y 10..50, the text input at 60..~91, the grab area below.
constexpr int kButtonY = 30;
constexpr int kInputY = 75;

// One host window for the suite: wine takes a while over each new top-level window.
class Win32Host : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VorlixTestHost";
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, L"VorlixTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700,
                                 480, nullptr, nullptr, wc.hInstance, nullptr);
        if (parent) ShowWindow(parent, SW_SHOW);
    }
    static void TearDownTestSuite() {
        if (parent) DestroyWindow(parent);
        parent = nullptr;
    }
    void SetUp() override { ASSERT_NE(parent, nullptr); }

    // What a host's message loop and timer do.
    void pump(ui::EmbeddedWindow& w, int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            w.idle();
            Sleep(5);
        }
    }
    static HWND hwnd(ui::EmbeddedWindow& w) { return reinterpret_cast<HWND>(w.native_handle()); }
    void move(ui::EmbeddedWindow& w, int x, int y) {
        SendMessageW(hwnd(w), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        pump(w, 2);
    }
    void click(ui::EmbeddedWindow& w, int x, int y) {
        SendMessageW(hwnd(w), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        pump(w, 2);
        SendMessageW(hwnd(w), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        pump(w, 2);
    }
    void type(ui::EmbeddedWindow& w, UINT vk, wchar_t ch) {
        const LPARAM scan = LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
        SendMessageW(hwnd(w), WM_KEYDOWN, vk, scan | 1);
        if (ch) SendMessageW(hwnd(w), WM_CHAR, ch, scan | 1);
        SendMessageW(hwnd(w), WM_KEYUP, vk, scan | 1 | (LPARAM(3) << 30));
        pump(w, 2);
    }
    static inline HWND parent = nullptr;
};

TEST_F(Win32Host, TheWindowDrawsAndInputReachesItsWidgets) {
    auto app = std::make_unique<App>();
    App& state = *app;
    ui::UserInterface<Msg> ui(std::move(app), {640, 400});
    auto opened = ui::EmbeddedWindow::open(uintptr_t(parent), 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    EXPECT_EQ(GetParent(hwnd(w)), parent);
    pump(w, 10);
    EXPECT_GT(w.frames_drawn(), 0);

    move(w, 50, kButtonY);
    EXPECT_EQ(w.applied_cursor(), ui::CursorKind::Pointer);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
    click(w, 50, kButtonY);
    EXPECT_EQ(state.received, std::vector<Msg>{"pressed"});

    // The shape stays through the WM_SETCURSOR every move brings.
    move(w, 50, kInputY);
    EXPECT_EQ(w.applied_cursor(), ui::CursorKind::Text);
    SendMessageW(hwnd(w), WM_SETCURSOR, WPARAM(hwnd(w)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));

    click(w, 50, kInputY);
    type(w, 'H', L'h');
    type(w, 'I', L'i');
    EXPECT_EQ(state.value, "hi");
    type(w, VK_BACK, 0);
    EXPECT_EQ(state.value, "h");
}

// Drawn on the CPU, the window is a plain one whose pixels can be read back (wine shows them).
TEST_F(Win32Host, DrawnInSoftwareTheWindowShowsTheFrame) {
    const char* before = std::getenv("VORLIX_RENDERER");
    const std::string restore = before ? before : "";
    _putenv_s("VORLIX_RENDERER", "software");
    auto app = std::make_unique<App>();
    ui::UserInterface<Msg> ui(std::move(app), {640, 400});
    auto opened = ui::EmbeddedWindow::open(uintptr_t(parent), 640, 400, 1.0f, ui);
    _putenv_s("VORLIX_RENDERER", restore.c_str());
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    EXPECT_EQ(w.renderer(), ui::Renderer::Software);
    pump(w, 10);
    // The window's pixels, copied into a bitmap of our own.
    HDC dc = GetDC(hwnd(w));
    ASSERT_NE(dc, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = -400;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 640, 400, dc, 0, 0, SRCCOPY);
    GdiFlush();
    auto pixel = [&](int x, int y) {
        const uint32_t p = static_cast<const uint32_t*>(bits)[y * 640 + x];
        return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    };
    // The root's background below the widgets, and the orange of the grab area.
    const COLORREF background = pixel(600, 380), orange = pixel(60, 120);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd(w), dc);
    EXPECT_EQ(background, RGB(8, 9, 10));
    EXPECT_EQ(orange, RGB(255, 138, 61));
}

TEST_F(Win32Host, WheelTurnsArriveInLinesWithTheirFractions) {
    auto app = std::make_unique<App>();
    App& state = *app;
    ui::UserInterface<Msg> ui(std::move(app), {320, 200});
    auto opened = ui::EmbeddedWindow::open(uintptr_t(parent), 320, 200, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    pump(w);
    POINT inside{20, 20};
    ClientToScreen(hwnd(w), &inside);  // the wheel's position is on the screen
    for (const short delta : {short(WHEEL_DELTA), short(-WHEEL_DELTA / 4), short(2 * WHEEL_DELTA)})
        SendMessageW(hwnd(w), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(inside.x, inside.y));
    pump(w, 2);
    EXPECT_EQ(state.received, (std::vector<Msg>{"wheel 1.000000", "wheel -0.250000", "wheel 2.000000"}));
}

TEST_F(Win32Host, AnotherWindowTakingTheMouseMidPressIsAFocusLoss) {
    auto app = std::make_unique<App>();
    App& state = *app;
    ui::UserInterface<Msg> ui(std::move(app), {640, 400});
    auto opened = ui::EmbeddedWindow::open(uintptr_t(parent), 640, 400, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    pump(w);
    click(w, 500, 300);  // the window's own capture comes and goes: no loss
    EXPECT_TRUE(state.received.empty());
    SendMessageW(hwnd(w), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 300));
    pump(w, 2);
    ASSERT_EQ(GetCapture(), hwnd(w));
    SetCapture(parent);  // a host's dialog or another window takes the mouse; no release follows
    pump(w, 2);
    EXPECT_EQ(state.received, std::vector<Msg>{"focus lost"});
    ReleaseCapture();
    pump(w, 2);
}

TEST_F(Win32Host, TheClipboardRoundTripsTextThroughTheWindow) {
    ui::UserInterface<Msg> ui(std::make_unique<App>(), {320, 200});
    auto opened = ui::EmbeddedWindow::open(uintptr_t(parent), 320, 200, 1.0f, ui);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& w = *opened.value();
    pump(w);
    const std::string text = "vorlix-preset v1\nname = Grüße";
    ASSERT_TRUE(w.clipboard().write(std::string_view(text).substr(0, 20)).ok());
    auto back = w.clipboard().read();
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), text.substr(0, 20));
}

// Two instances' editors in one process: what one copies the other pastes, also once the first
// has closed.
TEST_F(Win32Host, TextCopiedInOneWindowIsPastedInAnotherAlsoOnceTheFirstCloses) {
    ui::UserInterface<Msg> first_ui(std::make_unique<App>(), {320, 200}), second_ui(std::make_unique<App>(), {320, 200});
    auto first = ui::EmbeddedWindow::open(uintptr_t(parent), 320, 200, 1.0f, first_ui);
    auto second = ui::EmbeddedWindow::open(uintptr_t(parent), 320, 200, 1.0f, second_ui);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    pump(*first.value());
    pump(*second.value());
    const std::string text = "vorlix-preset v1\ncycles = 3\n";
    ASSERT_TRUE(first.value()->clipboard().write(text).ok());
    for (const bool first_closed : {false, true}) {
        if (first_closed) first.value().reset();
        auto back = second.value()->clipboard().read();
        ASSERT_TRUE(back.ok()) << first_closed << ": " << back.error();
        EXPECT_EQ(back.value(), text) << first_closed;
    }
}

TEST_F(Win32Host, ACursorHiddenForADragIsShownAgainWhenTheWindowCloses) {
    // ShowCursor answers the display count it leaves.
    const int base = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    {
        ui::UserInterface<Msg> ui(std::make_unique<App>(), {320, 200});
        auto opened = ui::EmbeddedWindow::open(uintptr_t(parent), 320, 200, 1.0f, ui);
        ASSERT_TRUE(opened.ok()) << opened.error();
        auto& w = *opened.value();
        pump(w);
        auto pos = w.cursor_control().position();
        ASSERT_TRUE(pos.has_value());
        w.cursor_control().hide();
        w.cursor_control().hide();
        w.cursor_control().show();
        // Hidden by one step of the display count, however many hides.
        EXPECT_EQ(ShowCursor(TRUE), base);
        ShowCursor(FALSE);
        w.cursor_control().set_position({pos->x + 3, pos->y});
        EXPECT_EQ(w.cursor_control().position()->x, pos->x + 3);
    }
    // Closed while still hidden: the count is back where it was.
    EXPECT_EQ(ShowCursor(TRUE), base + 1);
    ShowCursor(FALSE);
}

TEST_F(Win32Host, OpeningAndClosingTwentyTimesLeavesNoChildWindow) {
    for (int i = 0; i < 20; ++i) {
        ui::UserInterface<Msg> ui(std::make_unique<App>(), {320, 200});
        auto opened = ui::EmbeddedWindow::open(uintptr_t(parent), 320, 200, 1.0f, ui);
        ASSERT_TRUE(opened.ok()) << opened.error();
        pump(*opened.value(), 2);
    }
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
}

}  // namespace
