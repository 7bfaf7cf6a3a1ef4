// The on-screen keyboard: its note range and key geometry, hit testing, and the presses and
// releases it reports, including the releases that never arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumbrel/widgets/keyboard.h"
#include "toolkit/ui/ui.h"

namespace {
using namespace lumbrel;

TEST(KeyboardRange, DerivedFromTheWidthOrFixed) {
    // `white_width` is the width divided by the number of white keys. 24 to 108 is seven octaves
    // and a closing C, 7 * 7 + 1 = 50 keys, so 1120 / 50 = 22.4. The widest row stops at 120 with
    // 71 keys, since a full octave above it would pass 127. 120 to 127 holds C, D, E, F and G,
    // hence 500 / 5.
    struct Row {
        float width;
        std::optional<NoteRange> fixed;
        int low, high;
        float white_width;
    } rows[] = {
        {1120, std::nullopt, 24, 108, 22.4f},
        {100, std::nullopt, 60, 72, 100.0f / 8},
        {4000, std::nullopt, 0, 120, 4000.0f / 71},
        {500, NoteRange{36, 96}, 36, 96, 500.0f / 36},
        // MIDI ends at 127: a fixed range beyond it is cut there.
        {500, NoteRange{120, 140}, 120, 127, 500.0f / 5},
        {500, NoteRange{130, 200}, 127, 127, 500.0f},
    };
    for (const Row& r : rows) {
        const KeyboardLayout l = keyboard_key_range({0, 0, r.width, 60}, r.fixed);
        EXPECT_EQ(l.low, r.low) << r.width;
        EXPECT_EQ(l.high, r.high) << r.width;
        EXPECT_FLOAT_EQ(l.white_width, r.white_width) << r.width;
        EXPECT_FLOAT_EQ(l.black_width, 0.6f * r.white_width);
        EXPECT_FLOAT_EQ(l.black_height, 0.62f * 60);
    }
    // A width that is not a number falls back to the same low note as the narrow keyboard, rather
    // than turning NAN into a note.
    EXPECT_EQ(keyboard_key_range({0, 0, NAN, 60}, std::nullopt).low, 60);
}

TEST(KeyboardHitTest, BlackKeysLieAboveTheWhiteOnesAndEdgesAreHalfOpen) {
    // Black keys are 0.6 * 35 = 21 wide and 62 high, centred on the line between two white keys.
    // C# therefore covers x from 24.5 up to 45.5, and a point at y = 80 lies below it.
    const KeyboardLayout l = keyboard_key_range({0, 0, 280, 100}, NoteRange{60, 72});  // 8 whites of 35
    EXPECT_EQ(hit_test_key(l, {35 - 1, 80}), 60);  // low on a white key: C
    EXPECT_EQ(hit_test_key(l, {35, 80}), 62);       // the boundary belongs to the right: D
    EXPECT_EQ(hit_test_key(l, {35, 20}), 61);       // high up on the boundary: the black key C#
    // 24.5 is the left edge of C# and belongs to it; 24.4 is back on C.
    EXPECT_EQ(hit_test_key(l, {35 - 10.5f, 20}), 61);
    EXPECT_EQ(hit_test_key(l, {35 - 10.6f, 20}), 60);
    EXPECT_EQ(hit_test_key(l, {104, 20}), 64);  // between E and F there is no black key
    EXPECT_EQ(hit_test_key(l, {105, 20}), 65);
    // The right edge is outside, as 280 would be the start of a ninth white key.
    EXPECT_EQ(hit_test_key(l, {280, 50}), std::nullopt);
    EXPECT_EQ(hit_test_key(l, {-1, 50}), std::nullopt);
}

// A fixed range past note 127 draws, lights and plays only notes that have a held flag.
TEST(KeyboardRange, AFixedRangePastTheLastNoteStopsAtIt) {
    std::vector<KeyLabel> labels;
    std::vector<KeyHighlight> highlights;
    std::array<bool, 128> held{};
    // With all flags set, every key in the range is drawn as held. `held` has 128 entries, so a
    // loop that followed the range to 255 would read past its end.
    held.fill(true);
    const ui::Rect bounds{0, 0, 500, 60};
    // The first range begins below the limit and is shortened to 120..127. The second lies wholly
    // above it and shrinks to the single key 127.
    for (const NoteRange range : {NoteRange{120, 255}, NoteRange{200, 255}}) {
        const KeyboardLook look{labels, highlights, held, ui::rgb(255, 138, 61), range, false};
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        draw_keyboard(look, {}, canvas, bounds, ui::Cursor::at({499, 50}));
        EXPECT_EQ(hit_test_key(keyboard_key_range(bounds, range), {499, 50}), 127) << int(range.low);
        KeyboardState state;
        // Drawing, hit testing and playing each receive the raw range, so each has to apply the
        // same cut. If one did not, the key that sounds would differ from the key shown.
        update_keyboard(range, state, ui::ButtonPressed{ui::MouseButton::Left}, bounds, ui::Cursor::at({499, 50}));
        EXPECT_TRUE(state.pressed);
        EXPECT_EQ(state.pressed_note, 127) << int(range.low);
    }
}

TEST(KeyboardGeometry, HighlightSpansSnapToWhiteKeys) {
    const KeyboardLayout l = keyboard_key_range({0, 0, 280, 100}, NoteRange{60, 72});
    // The result is a left and a right edge, not a width: D is the second white key, from 35 to
    // 70. The black keys at either end do not widen the span.
    EXPECT_EQ(key_geometry(l, 61, 63), (std::pair<float, float>{35, 70}));  // C# to D#: D only
    // A span wider than the keyboard is cut to its edges; one entirely outside, such as 80 to 90
    // here, gives no result.
    EXPECT_EQ(key_geometry(l, 0, 200), (std::pair<float, float>{0, 280}));
    EXPECT_EQ(key_geometry(l, 80, 90), std::nullopt);
}

struct Sent {
    bool on;
    int note;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Runs a 280 by 100 keyboard in a 300 by 120 window. The spare strip on the right lets a test move
// off the keys, as with x = 290, while staying inside the window.
struct KeyboardHarness {
    explicit KeyboardHarness(bool with_callbacks = true) {
        struct Program final : ui::Program<Sent> {
            std::vector<Sent>* out;
            bool callbacks;
            ui::Task update(Sent s) override {
                out->push_back(s);
                return ui::Task::none();
            }
            // Each call builds a new Keyboard, so the pressed note cannot live in it; it is kept
            // in the runtime's state tree as KeyboardState.
            ui::Element<Sent> view(ui::Size) const override {
                Keyboard<Sent> k;
                k.width = 280.0f;
                k.height = 100.0f;
                k.fixed_range = NoteRange{60, 72};
                if (callbacks) {
                    k.on_press = [](int n) { return Sent{true, n}; };
                    k.on_release = [](int n) { return Sent{false, n}; };
                }
                return keyboard(std::move(k));
            }
        };
        auto p = std::make_unique<Program>();
        // The program is filled in through `p` before the move below, which leaves `p` empty.
        p->out = &sent;
        p->callbacks = with_callbacks;
        ui = std::make_unique<ui::UserInterface<Sent>>(std::move(p), ui::Size{300, 120});
    }
    void move(float x, float y) { ui->dispatch(ui::CursorMoved{{x, y}}); }
    void press() { ui->dispatch(ui::ButtonPressed{ui::MouseButton::Left}); }
    void release() { ui->dispatch(ui::ButtonReleased{ui::MouseButton::Left}); }

    // Declared before `ui` so that it is destroyed after it: the program holds a pointer to this
    // list.
    std::vector<Sent> sent;
    std::unique_ptr<ui::UserInterface<Sent>> ui;
};

TEST(KeyboardPlaying, ADragAcrossKeysReleasesEachAndPressesTheNext) {
    KeyboardHarness k;
    k.move(10, 80);
    k.press();
    // Moving within the same key must send nothing, or the note would be struck again.
    k.move(20, 80);  // still C
    k.move(40, 80);  // D
    k.release();
    // The old note is released before the next one is pressed, so a glide does not overlap two
    // notes.
    EXPECT_EQ(k.sent, (std::vector<Sent>{{true, 60}, {false, 60}, {true, 62}, {false, 62}}));
}

TEST(KeyboardPlaying, NoKeyOutlivesItsPressWhateverHappens) {
    struct Row {
        const char* name;
        std::function<void(KeyboardHarness&)> then;
    } rows[] = {
        {"moved off the keys", [](KeyboardHarness& k) { k.move(290, 80); }},
        {"the cursor left the window", [](KeyboardHarness& k) { k.ui->dispatch(ui::CursorLeft{}); }},
        {"the window lost the focus", [](KeyboardHarness& k) { k.ui->dispatch(ui::WindowFocusLost{}); }},
        {"a press came before the release", [](KeyboardHarness& k) { k.move(290, 80); }},
    };
    for (const Row& row : rows) {
        KeyboardHarness k;
        k.move(10, 80);
        k.press();
        row.then(k);
        // The real release comes after the key has already been let go. It must not send a second
        // one, hence exactly two messages per row.
        k.release();
        EXPECT_EQ(k.sent, (std::vector<Sent>{{true, 60}, {false, 60}})) << row.name;
    }
    KeyboardHarness lost;
    lost.move(10, 80);
    lost.press();
    lost.move(40, 80);
    // A press with the button still thought to be down means that its release was lost. The held
    // 62 is let go first and then struck again, giving five messages instead of two presses in a
    // row on one note.
    lost.ui->dispatch(ui::ButtonPressed{ui::MouseButton::Left});
    EXPECT_EQ(lost.sent, (std::vector<Sent>{{true, 60}, {false, 60}, {true, 62}, {false, 62}, {true, 62}}));
}

TEST(KeyboardPlaying, WithoutCallbacksPressesAreStillCapturedAndTracked) {
    KeyboardHarness k(false);
    k.move(10, 80);
    k.press();
    EXPECT_EQ(k.ui->cursor_kind(), ui::CursorKind::Pointer);
    EXPECT_TRUE(k.sent.empty());
    // With no messages to observe, the press is read from the state tree, where the widget keeps
    // it between views.
    auto& state = k.ui->state_tree().get<KeyboardState>();
    EXPECT_TRUE(state.pressed);
    EXPECT_EQ(state.pressed_note, 60);
}

TEST(KeyboardDrawing, LabelsOnlyWhenKeysAreLargeEnough) {
    std::vector<KeyLabel> labels = {{62, U'e'}};
    std::vector<KeyHighlight> highlights;
    std::array<bool, 128> held{};
    held[64] = true;
    const KeyboardLook look{labels, highlights, held, ui::rgb(255, 138, 61), NoteRange{60, 72}, false};
    auto texts = [&](ui::Rect bounds) {
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        // No cursor is given, so hovering cannot affect what is drawn.
        draw_keyboard(look, {}, canvas, bounds, ui::Cursor::unavailable());
        return rec.texts();
    };
    // The two Cs are named by octave, 60 as C4 and 72 as C5, with the label for 62 between them
    // because the keys run from left to right.
    EXPECT_EQ(texts({0, 0, 280, 100}), (std::vector<std::string>{"C4", "e", "C5"}));
    // Either dimension alone can suppress the text: here the keys are wide enough at 35 but only
    // 43 high. In the next case the height is ample, and 112 / 8 leaves white keys of 14.
    EXPECT_TRUE(texts({0, 0, 280, 43}).empty());
    EXPECT_TRUE(texts({0, 0, 112, 100}).empty());  // white keys 14 px wide
}

}  // namespace
