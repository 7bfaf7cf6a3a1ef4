/*
 * Lays out, draws and plays an on-screen piano keyboard. keyboard_key_range derives the layout
 * from the bounds and an optional fixed range; drawing, hit testing and the mouse cursor each
 * rebuild it, so they agree as long as they are given the same bounds and range. update_keyboard
 * turns events into note presses and releases, and keeps the sounding and hovered notes in
 * KeyboardState, which draw_keyboard reads only for the pressed key. Notes are MIDI numbers, with
 * 60 as middle C.
 */
#include "lumbrel/widgets/keyboard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lumbrel/widgets/draw_kit.h"

namespace lumbrel {
namespace {

constexpr int kHighestNote = 127;

// The white keys left of each pitch class within its octave.
constexpr int kWhitePlace[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};

ui::Color rgbf(float r, float g, float b) { return {r, g, b, 1.0f}; }
ui::Color scaled(ui::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Adds without clamping; the brightest use here is 0.89 + 0.06 = 0.95, still below 1.
ui::Color lifted(ui::Color c, float d) { return {c.r + d, c.g + d, c.b + d, c.a}; }

struct Palette {
    ui::Color white_edge, white_top, white_bottom, white_label, black_top, black_bottom, cap_top, cap_bottom,
        black_label;
};
// The results are positional, so their order must follow the fields of Palette. Inverting gives
// the white keys the dark colours and the black keys the light ones, and swaps the label colours
// so they still contrast.
Palette palette(bool inverted) {
    const ui::Color a = rgbf(0.62f, 0.65f, 0.69f), b = rgbf(0.06f, 0.065f, 0.075f);
    const ui::Color light_top = rgbf(0.74f, 0.76f, 0.79f), light_bottom = rgbf(0.86f, 0.875f, 0.89f);
    const ui::Color dark_top = rgbf(0.12f, 0.13f, 0.15f), dark_bottom = rgbf(0.2f, 0.215f, 0.235f);
    const ui::Color label_dark = rgbf(0.47f, 0.5f, 0.54f), label_light = rgbf(0.55f, 0.58f, 0.62f);
    if (!inverted)
        return {a, light_top, light_bottom, label_dark, b, rgbf(0.1f, 0.11f, 0.12f), dark_top, dark_bottom,
                label_light};
    return {b, dark_top, dark_bottom, label_light, a, a, light_top, light_bottom, label_dark};
}

ui::Radius bottom_corners(float r) { return {0.0f, 0.0f, r, r}; }

void fill(ui::Canvas& canvas, const ui::Rect& r, const ui::Radius& radius, ui::Background background) {
    ui::Quad q;
    q.bounds = r;
    q.background = background;
    q.border.radius = radius;
    canvas.fill_quad(q);
}

std::string utf8(char32_t c) {
    std::string s;
    // Encodes one code point in one to four UTF-8 bytes. U+00E9 takes the second branch: 0xE9 >> 6
    // is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
    if (c < 0x80) s += char(c);
    else if (c < 0x800) s += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    else if (c < 0x10000) s += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    else
        s += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
              char(0x80 | (c & 0x3F))};
    return s;
}

// If a note is listed twice, the first entry wins. The pointer refers into the given vector, so it
// must not outlive or survive a change to it.
const KeyLabel* label_of(const std::vector<KeyLabel>& labels, int note) {
    for (const KeyLabel& l : labels)
        if (l.note == note) return &l;
    return nullptr;
}

float key_width(const KeyboardLayout& l, int note) { return is_black_key(note) ? l.black_width : l.white_width; }

}  // namespace

// 1354 is a bit mask with bits 1, 3, 6, 8 and 10 set, the five black pitch classes counted from C.
// Note 61 has remainder 1, so it is black; note 64 has remainder 4, so it is white. The note must
// not be negative.
bool is_black_key(int note) { return ((1354 >> (note % 12)) & 1) != 0; }

// Counts the white keys below the note: 60 gives 35 and 62 gives 36. A black key gets the position
// of the white key on its right, so 61 gives 36 too.
int white_position(int note) { return 7 * (note / 12) + kWhitePlace[note % 12]; }

KeyboardLayout keyboard_key_range(const ui::Rect& bounds, std::optional<NoteRange> fixed) {
    KeyboardLayout l;
    l.bounds = bounds;
    if (fixed) {
        // Notes end at 127, as do the held flags.
        l.low = std::min<int>(fixed->low, kHighestNote);
        // A reversed range collapses to the single key at low.
        l.high = std::clamp<int>(fixed->high, l.low, kHighestNote);
    } else {
        // Aims at white keys about 20 px wide, as whole octaves plus a closing C. A width of 300
        // holds 15 whites, (15 - 1) / 7 gives 2 octaves, and the range is 48 to 72. Odd counts put
        // the extra octave above middle C: 3 octaves run from 48 to 84. A NaN width counts as 0
        // and gives one octave.
        const float whites = std::isnan(bounds.width) ? 0.0f : std::floor(bounds.width / 20.0f);
        const int octaves = std::clamp(int(std::trunc((whites - 1.0f) / 7.0f)), 1, 10);
        l.low = 60 - 12 * (octaves / 2);
        l.high = std::min(l.low + 12 * octaves, kHighestNote);
    }
    int white_count = 0;
    for (int n = l.low; n <= l.high; ++n) white_count += !is_black_key(n);
    // The white keys share the full width, so 15 of them across 300 px are 20 px each. The floor
    // of 1 covers a fixed range that holds a single black key.
    l.white_width = bounds.width / float(std::max(white_count, 1));
    l.black_width = 0.6f * l.white_width;
    l.black_height = 0.62f * bounds.height;
    return l;
}

float key_left(const KeyboardLayout& l, int note) {
    const float x = l.bounds.x + float(white_position(note) - white_position(l.low)) * l.white_width;
    // For a black key x is the boundary between its white neighbours, and half its width is taken
    // off to centre it there.
    return is_black_key(note) ? x - l.black_width / 2 : x;
}

std::optional<int> hit_test_key(const KeyboardLayout& l, ui::Point p) {
    if (!l.bounds.contains(p)) return std::nullopt;
    auto find = [&](bool black) -> std::optional<int> {
        for (int n = l.low; n <= l.high; ++n) {
            if (is_black_key(n) != black) continue;
            const float left = key_left(l, n);
            if (p.x >= left && p.x < left + key_width(l, n)) return n;
        }
        return std::nullopt;
    };
    // Black keys overlap the white ones, so they are tried first, but only in the upper part they
    // reach. A miss between them falls through to the white key below.
    if (p.y < l.bounds.y + l.black_height)
        if (auto black = find(true)) return black;
    return find(false);
}

std::optional<std::pair<float, float>> key_geometry(const KeyboardLayout& l, int low, int high) {
    int first = std::max(low, l.low), last = std::min(high, l.high);
    if (first > last) return std::nullopt;
    // The ends are pulled inwards onto white keys, so spans start and stop at white key edges. One
    // step is enough, since a black key's neighbours are white: 61 to 63 becomes 62 to 62. A lone
    // black key has nowhere to move and yields no span.
    if (is_black_key(first) && first + 1 <= last) ++first;
    if (is_black_key(last) && last - 1 >= first) --last;
    if (is_black_key(first) || is_black_key(last)) return std::nullopt;
    return std::pair{key_left(l, first), key_left(l, last) + l.white_width};
}

ui::Gradient key_gradient(ui::Color top, ui::Color bottom) { return vertical_gradient({{0.0f, top}, {1.0f, bottom}}); }

void draw_key_label(ui::Canvas& canvas, std::string_view text, float x, float y, ui::Color colour) {
    ui::TextStyle style;
    style.font = ui::Font::geist_mono();
    style.size = 9.0f;
    style.line_height = 1.3f;
    style.color = colour;
    style.align_x = ui::HAlign::Center;
    style.align_y = ui::VAlign::Center;
    canvas.fill_text(text, {x, y}, style);
}

void draw_keyboard(const KeyboardLook& look, const KeyboardState& state, ui::Canvas& canvas, const ui::Rect& b,
                   ui::Cursor cursor) {
    const KeyboardLayout l = keyboard_key_range(b, look.fixed_range);
    const Palette pal = palette(look.inverted);
    const ui::Color background = ui::rgb(14, 15, 17);
    const auto position = cursor.position();
    // -1 matches no note, so nothing lights up when the cursor is away from the keys.
    const int hovered = position ? hit_test_key(l, *position).value_or(-1) : -1;
    const bool labels = l.white_width >= 15.0f && b.height >= 44.0f;
    const ui::Color accent = look.accent;
    // A key lights for a note in the held flags or for the mouse, so a click shows at once. The
    // index stays in range because the layout ends at 127.
    auto lit = [&](int n) { return look.held[size_t(n)] || (state.pressed && state.pressed_note == n); };

    fill(canvas, b, bottom_corners(3.0f), background);

    for (int n = l.low; n <= l.high; ++n) {
        if (is_black_key(n)) continue;
        const float left = key_left(l, n) + 0.5f, w = std::max(l.white_width - 1.0f, 0.0f);
        ui::Color label_colour = pal.white_label;
        if (lit(n)) {
            // A lit key is one face almost down to the bottom. A resting key is an edge-coloured
            // body with a face 4 px shorter on top, whose visible front lip disappears on a press.
            fill(canvas, {left, b.y, w, b.height - 1}, bottom_corners(3.0f),
                 key_gradient(scaled(accent, 0.78f), accent));
            label_colour = scaled(accent, 0.4f);
        } else {
            const float lift = hovered == n ? 0.05f : 0.0f;
            fill(canvas, {left, b.y, w, b.height}, bottom_corners(3.0f), pal.white_edge);
            fill(canvas, {left, b.y, w, b.height - 4}, bottom_corners(1.0f),
                 key_gradient(lifted(pal.white_top, lift), lifted(pal.white_bottom, lift)));
        }
        if (!labels) continue;
        // Takes back the half pixel added to left, so the label is centred on the whole key rather
        // than on the drawn part.
        const float cx = left - 0.5f + l.white_width / 2, cy = b.y + b.height - 4 - 7.2f;
        if (const KeyLabel* kl = label_of(look.key_labels, n))
            draw_key_label(canvas, utf8(kl->character), cx, cy, scaled(label_colour, 0.7f));
        else if (n % 12 == 0)
            draw_key_label(canvas, "C" + std::to_string(n / 12 - 1), cx, cy, label_colour);
    }
    // Painted after the white keys and before the black ones, so the shade falls on the white keys
    // alone.
    fill(canvas, {b.x, b.y, b.width, 7.0f}, {},
         key_gradient(ui::Color::black().with_alpha(0.45f), ui::Color::transparent()));

    for (int n = l.low; n <= l.high; ++n) {
        if (!is_black_key(n)) continue;
        const float p = key_left(l, n), bw = l.black_width, bh = l.black_height;
        const bool on = lit(n);
        const float lift = !on && hovered == n ? 0.06f : 0.0f;
        // One pixel of background around the sides and bottom separates the black key from the
        // white faces already drawn.
        fill(canvas, {p - 1, b.y, bw + 2, bh + 1}, bottom_corners(3.0f), background);
        fill(canvas, {p, b.y, bw, bh}, bottom_corners(2.5f),
             on ? key_gradient(scaled(accent, 0.35f), scaled(accent, 0.5f)) : key_gradient(pal.black_top, pal.black_bottom));
        // A pressed cap ends 2.5 px above the key's lower end instead of 6, so it and its label
        // move down by 3.5 px. The side margin is at least 1.5 px: a 12 px key would get 1.44.
        const float m = std::max(0.12f * bw, 1.5f), d = on ? 2.5f : 6.0f;
        const float cap_h = std::max(bh - d, 0.0f);
        fill(canvas, {p + m, b.y, std::max(bw - 2 * m, 0.0f), cap_h}, bottom_corners(2.0f),
             on ? key_gradient(scaled(accent, 0.75f), accent)
                : key_gradient(lifted(pal.cap_top, lift), lifted(pal.cap_bottom, lift)));
        if (!labels) continue;
        if (const KeyLabel* kl = label_of(look.key_labels, n))
            draw_key_label(canvas, utf8(kl->character), p + bw / 2, b.y + cap_h - 7.2f,
                           on ? scaled(accent, 0.35f) : pal.black_label);
    }

    for (const KeyHighlight& h : look.highlights) {
        const auto span = key_geometry(l, h.low, h.high);
        if (!span) continue;
        const auto [left, right] = *span;
        fill(canvas, {left, b.y, right - left, b.height}, {}, h.colour.with_alpha(0.28f));
        // Centred on the span's right edge, so 1 px of it lies over the next key.
        fill(canvas, {right - 1, b.y, 2.0f, b.height}, {}, h.colour);
        // The label needs more than 6 px per byte within the span less 2 px: three ASCII letters
        // need a span wider than 20 px. Otherwise it is left out rather than cut.
        if (!h.label.empty() && right - left - 2 > 6.0f * float(h.label.size()))
            draw_key_label(canvas, h.label, (left + right) / 2, b.y + b.height - 12, rgbf(0.08f, 0.09f, 0.1f));
    }

    // Start values outside the note range, so the first visible label replaces both, and last
    // stays negative when there is none. The bar then runs unbroken from the lowest to the highest
    // labelled key, across unlabelled ones too.
    int first = 128, last = -1;
    for (const KeyLabel& kl : look.key_labels) {
        if (kl.note < l.low || kl.note > l.high) continue;
        first = std::min(first, int(kl.note));
        last = std::max(last, int(kl.note));
    }
    if (last >= 0) {
        const float left = key_left(l, first) + 0.5f;
        const float right = key_left(l, last) + key_width(l, last) - 0.5f;
        fill(canvas, {left, b.y, right - left, 2.0f}, {}, accent.with_alpha(0.8f));
    }
}

KeyboardAction update_keyboard(std::optional<NoteRange> fixed_range, KeyboardState& state, const ui::Event& event,
                               const ui::Rect& bounds, ui::Cursor cursor) {
    KeyboardAction action;
    const KeyboardLayout l = keyboard_key_range(bounds, fixed_range);
    const auto position = cursor.position();
    const std::optional<int> under = position ? hit_test_key(l, *position) : std::nullopt;
    // Must run before press, which overwrites the note that has to be reported as released.
    auto release = [&] {
        if (!state.pressed) return;
        state.pressed = false;
        action.released = state.pressed_note;
        action.redraw = true;
    };
    auto press = [&](int note) {
        state.pressed = true;
        state.pressed_note = uint8_t(note);
        action.pressed = note;
        action.redraw = true;
    };

    const bool moved = std::holds_alternative<ui::CursorMoved>(event);
    // Leaving the window or losing the focus counts as moving off the keys: a release that never
    // comes must not leave a note sounding.
    const bool gone = std::holds_alternative<ui::CursorLeft>(event) || std::holds_alternative<ui::WindowFocusLost>(event);
    if (moved || gone) {
        // The cursor may still report a position on leaving or losing focus, so that position is
        // ignored.
        const std::optional<int> now = gone ? std::nullopt : under;
        // Sliding from one key to another reports a release and a press in the same action.
        // Sliding off the keys only releases; coming back with the button still down stays silent,
        // because pressed is already false.
        if (state.pressed && now != std::optional<int>(state.pressed_note)) {
            release();
            if (now) press(*now);
        }
        const bool hovered = now.has_value();
        // hovered_note counts only while hovered is set, so a redraw is asked for on entering, on
        // leaving and on changing keys, not on each move within a key.
        if (hovered != state.hovered || (hovered && *now != state.hovered_note)) {
            state.hovered = hovered;
            if (hovered) state.hovered_note = uint8_t(*now);
            action.redraw = true;
        }
        return action;
    }
    if (auto* p = std::get_if<ui::ButtonPressed>(&event); p && p->button == ui::MouseButton::Left) {
        release();  // a press before the last release arrived
        if (!under) return action;
        press(*under);
        action.status = ui::Status::Captured;
        return action;
    }
    if (auto* r = std::get_if<ui::ButtonReleased>(&event); r && r->button == ui::MouseButton::Left) {
        // Goes by the stored press, not the cursor, so letting go anywhere ends the note. A
        // release with no note sounding is left uncaptured for other widgets.
        if (!state.pressed) return action;
        release();
        action.status = ui::Status::Captured;
    }
    return action;
}

ui::CursorKind keyboard_mouse_interaction(std::optional<NoteRange> fixed_range, const ui::Rect& bounds,
                                          ui::Cursor cursor) {
    const auto position = cursor.position();
    // Tests whether a key was found, not its number, so note 0 counts as well.
    if (position && hit_test_key(keyboard_key_range(bounds, fixed_range), *position)) return ui::CursorKind::Pointer;
    return cursor.is_over(bounds) ? ui::CursorKind::Default : ui::CursorKind::None;  // outside: no say
}

}  // namespace lumbrel
