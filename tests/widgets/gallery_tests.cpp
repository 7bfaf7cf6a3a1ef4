// The instrument's gallery editor with a stand-in editor context: a knob drag reaches the context
// as begin, values, end; closing mid-drag still ends it; a key held when the editor closes is
// released. And its look, rendered offscreen at two scales.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lumbrel/widgets/keyboard.h"
#include "toolkit/ui/backend/offscreen.h"
#include "tools/snapshot/instrument_gallery.h"

namespace {
using namespace vorlix;

// One logged call. The default comparison checks the parameter by address and the value exactly,
// so begin and end store 0, and a set is compared field by field with a tolerance.
struct Call {
    char what;  // 'b' begin, 's' set, 'e' end
    const plug::Param* param;
    float value;
    friend bool operator==(const Call&, const Call&) = default;
};

// Logs the gesture calls in the order they arrive and leaves the parameters alone: a set is
// recorded here but not written back to `p`. The scale is fixed at 1, so test coordinates are
// plain layout units.
struct FakeContext final : plug::EditorContext {
    plug::PluginApi plugin_api() const override { return plug::PluginApi::Clap; }
    void begin_gesture(const plug::Param& p) override { calls.push_back({'b', &p, 0}); }
    void set_normalized(const plug::Param& p, float v) override { calls.push_back({'s', &p, v}); }
    void end_gesture(const plug::Param& p) override { calls.push_back({'e', &p, 0}); }
    float user_scale() const override { return 1.0f; }
    void set_user_scale(float) override {}
    void record_window_size() override {}
    std::vector<Call> calls;
};

// `ui` is declared last and therefore destroyed first. Closing the editor still sends calls to
// `context`, which must be alive at that moment; moving `ui` above it would break this.
struct Gallery {
    Gallery() {
        // The parameters and the note queue go into `data` before the editor is built from it, and
        // `notes()` dereferences the queue without a check.
        data.params = params::new_instrument_params();
        data.link.note_input = create_note_input();
        auto program = std::make_unique<GalleryEditor>(context, data);
        ui = std::make_unique<ui::UserInterface<GalleryMessage>>(std::move(program), ui::Size{1120, 800});
    }
    void move(ui::Point p) { ui->dispatch(ui::CursorMoved{p}); }
    void press() { ui->dispatch(ui::ButtonPressed{ui::MouseButton::Left}); }
    void release() { ui->dispatch(ui::ButtonReleased{ui::MouseButton::Left}); }
    // Takes the events out of the queue in order. Call it once, after the last action, to see the
    // whole sequence.
    std::vector<PackedNoteEvent> notes() {
        std::vector<PackedNoteEvent> out;
        drain_note_queue(*data.link.note_input, [&](PackedNoteEvent e) { out.push_back(e); });
        return out;
    }
    // A point on a white key, half a white key's width from its left edge and 10 above the bottom,
    // below where the black keys end. It suits white notes such as 60 and 62; for a black note it
    // would land on a neighbour. The size must match the window given to the runtime.
    ui::Point key(int note) const {
        const auto layout = lumbrel::keyboard_key_range(gallery_keyboard_bounds({1120, 800}),
                                                        lumbrel::NoteRange{kGalleryLowNote, kGalleryHighNote});
        return {lumbrel::key_left(layout, note) + layout.white_width / 2, layout.bounds.bottom() - 10};
    }

    FakeContext context;
    EditorInitData data;
    std::unique_ptr<ui::UserInterface<GalleryMessage>> ui;
};

TEST(GalleryEditor, AGainKnobDragReachesTheContextAsBeginValuesEnd) {
    Gallery g;
    const plug::Param* gain = &g.data.params->gain;
    // Read before the drag, because the expected value is relative to the starting one.
    const float before = gain->normalized_value();
    g.move(kGalleryGainKnob);
    g.press();
    // Up is a smaller y. 30 units raise the value by 0.1, so the full range takes 300.
    g.move({kGalleryGainKnob.x, kGalleryGainKnob.y - 30});
    g.release();
    // Exactly three calls: the release must not repeat the last value before it ends the gesture.
    ASSERT_EQ(g.context.calls.size(), 3u);
    EXPECT_EQ(g.context.calls[0], (Call{'b', gain, 0}));
    EXPECT_EQ(g.context.calls[1].what, 's');
    EXPECT_NEAR(g.context.calls[1].value, before + 0.1f, 1e-5f);
    EXPECT_EQ(g.context.calls[2], (Call{'e', gain, 0}));
}

TEST(GalleryEditor, ClosingMidDragEndsTheGestureAndReleasesTheHeldKey) {
    Gallery g;
    g.move(kGalleryGainKnob);
    g.press();
    g.move({kGalleryGainKnob.x, kGalleryGainKnob.y - 30});
    // Destroying the runtime with the button still down stands for the host closing the window.
    // The end has to come from this step, since no release was sent.
    g.ui.reset();
    ASSERT_EQ(g.context.calls.size(), 3u);
    EXPECT_EQ(g.context.calls.back().what, 'e');

    // A second gallery, so that the key press starts with no drag or calls left from the knob.
    Gallery k;
    k.move(k.key(60));
    k.press();
    k.move(k.key(62));  // glide: 60 off, 62 on
    k.ui.reset();
    // The last note-off can come only from the close. It is still readable because the fixture's
    // `data` keeps the queue after the editor is gone.
    EXPECT_EQ(k.notes(), (std::vector<PackedNoteEvent>{pack_note_on(60, kGalleryVelocity), pack_note_off(60),
                                                       pack_note_on(62, kGalleryVelocity), pack_note_off(62)}));
}

std::string output_dir() {
    // An unset variable gives a null pointer, which must not become a std::string; the pictures
    // then go to the working directory.
    const char* d = std::getenv("WIDGET_TEST_OUTPUT");
    return d ? d : ".";
}

TEST(GalleryEditor, RendersAtScaleOneAndOneAndAHalf) {
    auto renderer = ui::OffscreenRenderer::create();
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    Gallery g;
    g.move(kGalleryGainKnob);
    for (float scale : {1.0f, 1.5f}) {
        // The same interface is rendered twice and only the scale differs, so each layout position
        // is multiplied by it before a pixel is read. The files are named gallery_100.png and
        // gallery_150.png.
        const ui::Image img = renderer.value()->render(*g.ui, scale);
        ASSERT_TRUE(ui::write_png(output_dir() + "/gallery_" + std::to_string(int(scale * 100)) + ".png", img).ok());
        // The page's background, and the Gain knob's track at the end of its travel.
        const auto bg = img.at(int(1100 * scale), int(100 * scale));
        EXPECT_EQ(bg.r, 8);
        // 0.7071 is the cosine of 45 degrees, so the sample lies on a circle of radius R, down and
        // to the right of the knob's centre.
        const float R = kGalleryKnobSize / 2 - 3;
        const auto track = img.at(int((kGalleryGainKnob.x + R * 0.7071f) * scale),
                                  int((kGalleryGainKnob.y + R * 0.7071f) * scale));
        EXPECT_NEAR(track.r, 36, 10);
    }
}

}  // namespace
