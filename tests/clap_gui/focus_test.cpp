// The built Vorlix.clap's editor losing the keyboard focus in the middle of a knob drag, with real
// X11 input (XTEST): the button stays down, a second window takes the focus, as a host's dialog or
// Alt+Tab does. The drag ends there: the host gets its End, the hidden cursor is shown again, and
// moving on changes nothing.
#include <gtest/gtest.h>

#include "tests/clap_gui/clap_editor_fixture.h"

#include <X11/extensions/Xfixes.h>

namespace {

using namespace clap_gui_test;

constexpr clap_id kGainId = plug::hash_param_id("gain");

class ClapEditorFocus : public ClapEditor {
protected:
    // Whether the pointer shows nothing: the blank cursor that a drag puts on the editor.
    bool cursor_blank() {
        XSync(display, False);
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (!image) return false;
        bool blank = true;
        for (size_t i = 0; i < size_t(image->width) * image->height; ++i)
            if ((image->pixels[i] >> 24) != 0) blank = false;
        XFree(image);
        return blank;
    }
    // The pointer's place on the screen.
    std::pair<int, int> pointer() {
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }
    // Real motion to (x, y) in the editor's coordinates; where it lands on the screen.
    std::pair<int, int> pointer_to(int x, int y) {
        const auto on_screen = x11_xtest::move_to(display, editor_window(), x, y);
        turn();
        return on_screen;
    }
    void button(bool press) {
        x11_xtest::button(display, press);
        turn();
    }
    size_t count(uint16_t type) {
        flush();
        const auto got = host.received();
        return size_t(std::count_if(got.begin(), got.end(), [&](const Sent& s) { return s.type == type && s.id == kGainId; }));
    }
    double gain() const {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, kGainId, &value));
        return value;
    }
};

TEST_F(ClapEditorFocus, AKnobDragEndsWhenTheWindowLosesTheFocus) {
    ASSERT_TRUE(x11_xtest::available(display)) << "no XTEST on this server";
    int event_base = 0, error_base = 0;
    ASSERT_TRUE(XFixesQueryExtension(display, &event_base, &error_base)) << "no XFIXES on this server";
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    const ui::Rect knob = widget_bounds("knob-Gain");
    const int x = int(knob.center().x), y = int(knob.y + 22);
    const auto press_point = pointer_to(x, y);
    ASSERT_FALSE(cursor_blank());
    button(true);
    ASSERT_TRUE(pump_until([&] { return editor_has_keyboard(); })) << "the press did not reach the editor";
    // Each move comes from the press point again: the drag puts the hidden pointer back there.
    for (int i = 0; i < 3; ++i) {
        pointer_to(x, y - 10);
        ASSERT_TRUE(pump_until([&] { return pointer() == press_point; })) << "the drag did not put the pointer back";
    }
    ASSERT_TRUE(pump_until([&] { return count(kValue) > 0; })) << "the drag sent no value";
    EXPECT_TRUE(pump_until([&] { return cursor_blank(); })) << "a knob drag hides the pointer";
    screenshot("clap_editor_focus_dragging.png");
    ASSERT_EQ(count(kBegin), 1u);
    ASSERT_EQ(count(kEnd), 0u);

    // A second top-level window away from the pointer takes the focus; the button stays down.
    const ::Window dialog = XCreateSimpleWindow(display, DefaultRootWindow(display), 1200, 900, 200, 100, 0, 0, 0);
    XMapWindow(display, dialog);
    XSync(display, False);
    XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(pump_until([&] { return count(kEnd) == 1; })) << "no End after the focus went";
    EXPECT_TRUE(pump_until([&] { return !cursor_blank(); })) << "the pointer stayed hidden";
    screenshot("clap_editor_focus_lost.png");
    const double ended = gain();

    // The button is still down: moving on and releasing change nothing. The Copy click after them
    // is handled after them.
    const size_t sent = host.received().size();
    for (int i = 1; i <= 3; ++i) pointer_to(x, y - 40 * i);
    button(false);
    ASSERT_TRUE(barrier()) << "the editor did not handle the moves";
    flush();
    EXPECT_EQ(host.received().size(), sent);
    EXPECT_EQ(gain(), ended);
    EXPECT_FALSE(cursor_blank());
    EXPECT_EQ(count(kBegin), count(kEnd));
    XDestroyWindow(display, dialog);
    gui->destroy(plugin);
}

}  // namespace
