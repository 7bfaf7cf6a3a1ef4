#pragma once
// The on-screen piano keyboard: the keys of a note range that fills its width (or a fixed range),
// sounding notes lit, the hovered key lifted, character labels on keys and octave labels on the
// C keys, shaded note ranges. Presses and releases of keys become the caller's messages; a drag
// across the keys releases each key and presses the next. It writes no parameter.
//
// A pressed key always gets its release: on the button's release, on a move off the keys, when
// the cursor leaves the window or the window loses focus, and when another press arrives first.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

struct KeyLabel {
    uint8_t note = 0;
    char32_t character = 0;
};

struct KeyHighlight {
    ui::Color colour;
    uint8_t low = 0;  // low <= high
    uint8_t high = 0;
    std::string label;
};

struct NoteRange {
    uint8_t low = 36;
    uint8_t high = 96;
};

template <class M>
struct Keyboard {
    std::vector<KeyLabel> key_labels;
    std::vector<KeyHighlight> highlights;
    ui::Length width = ui::kFill;
    ui::Length height = 64.0f;
    std::array<bool, 128> held{};  // sounding notes
    ui::Color accent = ui::rgb(255, 138, 61);
    std::function<M(int)> on_press;
    std::function<M(int)> on_release;
    std::optional<NoteRange> fixed_range;  // exactly these keys, whatever the width
    bool inverted = false;                 // dark white keys, light black keys
};

struct KeyboardState {
    bool pressed = false;
    uint8_t pressed_note = 0;
    bool hovered = false;
    uint8_t hovered_note = 0;
};

struct KeyboardLayout {
    ui::Rect bounds;
    float white_width = 0.0f;
    float black_width = 0.0f;
    float black_height = 0.0f;
    int low = 0;
    int high = 0;
};

// What the record holds that drawing needs (everything but the callbacks).
struct KeyboardLook {
    const std::vector<KeyLabel>& key_labels;
    const std::vector<KeyHighlight>& highlights;
    const std::array<bool, 128>& held;
    ui::Color accent;
    std::optional<NoteRange> fixed_range;
    bool inverted = false;
};

bool is_black_key(int note);
// The white keys left of a note's own position: 7 per octave plus its pitch class's place.
int white_position(int note);
KeyboardLayout keyboard_key_range(const ui::Rect& bounds, std::optional<NoteRange> fixed_range);
float key_left(const KeyboardLayout& layout, int note);
std::optional<int> hit_test_key(const KeyboardLayout& layout, ui::Point p);
// The horizontal span of notes low..high clamped to the layout's range, or nothing.
std::optional<std::pair<float, float>> key_geometry(const KeyboardLayout& layout, int low, int high);
ui::Gradient key_gradient(ui::Color top, ui::Color bottom);
void draw_key_label(ui::Canvas& canvas, std::string_view text, float x, float y, ui::Color colour);
void draw_keyboard(const KeyboardLook& look, const KeyboardState& state, ui::Canvas& canvas, const ui::Rect& bounds,
                   ui::Cursor cursor);

// The notes an event released and pressed, in that order.
struct KeyboardAction {
    std::optional<int> released;
    std::optional<int> pressed;
    ui::Status status = ui::Status::Ignored;
    bool redraw = false;
};
KeyboardAction update_keyboard(std::optional<NoteRange> fixed_range, KeyboardState& state, const ui::Event& event,
                               const ui::Rect& bounds, ui::Cursor cursor);
ui::CursorKind keyboard_mouse_interaction(std::optional<NoteRange> fixed_range, const ui::Rect& bounds,
                                          ui::Cursor cursor);

template <class M>
struct KeyboardProgram {
    using State = KeyboardState;
    Keyboard<M> keyboard;

    KeyboardLook look() const {
        return {keyboard.key_labels, keyboard.highlights, keyboard.held, keyboard.accent, keyboard.fixed_range,
                keyboard.inverted};
    }
    void draw(State& state, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor cursor) const {
        draw_keyboard(look(), state, canvas, bounds, cursor);
    }
    ui::Status update(State& state, const ui::Event& event, const ui::Rect& bounds, ui::Cursor cursor,
                      ui::Shell<M>& shell) const {
        const KeyboardAction a = update_keyboard(keyboard.fixed_range, state, event, bounds, cursor);
        if (a.released && keyboard.on_release) shell.publish(keyboard.on_release(*a.released));
        if (a.pressed && keyboard.on_press) shell.publish(keyboard.on_press(*a.pressed));
        if (a.redraw) shell.request_redraw();
        return a.status;
    }
    ui::CursorKind mouse_interaction(const State&, const ui::Rect& bounds, ui::Cursor cursor) const {
        return keyboard_mouse_interaction(keyboard.fixed_range, bounds, cursor);
    }
};

template <class M>
ui::Element<M> keyboard(Keyboard<M> k) {
    const ui::Length w = k.width, h = k.height;
    return ui::canvas<M>(KeyboardProgram<M>{std::move(k)}, w, h);
}

}  // namespace lumbrel
