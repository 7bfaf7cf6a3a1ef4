/*
 * Paints the knob and turns its record into a canvas element. A draw call derives centre, value
 * and interaction flags first, then paints the face through a cache keyed by what changes its
 * look, and adds the modulation overlay and the texts uncached on top. Angles come from one
 * mapping of normalised value to clock angle, so track, pointer, ring and dots agree. The state
 * that the event handlers fill is read here, and its destructor settles a drag that was still
 * running.
 */
#include "lumbrel/widgets/knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/kit_program.h"
#include "lumbrel/widgets/open_gestures.h"

namespace lumbrel {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// NaN needs its own test because `std::clamp` would hand it back unchanged, and it would then
// reach the angles and the cache key, where NaN never equals itself.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// The point at clock angle a and distance d from c.
ui::Point polar(ui::Point c, float a, float d) { return {c.x + d * std::sin(a), c.y - d * std::cos(a)}; }

ui::Quad disc(ui::Point c, float r, ui::Background background) {
    ui::Quad q;
    q.bounds = {c.x - r, c.y - r, 2 * r, 2 * r};
    q.background = background;
    q.border.radius = ui::Radius::all(r);
    return q;
}

void draw_face(ui::Canvas& canvas, const Knob& k, ui::Point c, float v, bool hot, bool active) {
    // At the default size of 36 the track runs at radius 15, the body ends at 9.5 and its well at
    // 11, which leaves radius 12 for the modulation ring.
    const float R = k.size / 2 - 3, r = k.size / 2 - 8.5f;
    stroke_arc(canvas, c.x, c.y, R, 5 * kPi / 4, 11 * kPi / 4, 3.0f, ui::rgb(36, 40, 45));
    // A bipolar arc can run backwards: at 0.25 it goes from 360° to 292.5°, so the start angle is
    // the larger one.
    const float origin = k.bipolar ? 0.5f : 0.0f;
    if (std::abs(v - origin) > 0.001f)
        stroke_arc(canvas, c.x, c.y, R, knob_angle(origin), knob_angle(v), 3.0f,
                   k.disabled ? ui::rgb(58, 63, 70) : k.accent);
    // The well the body sits in, darker at the top.
    canvas.fill_quad(disc(c, r + 1.5f, ui::rgb(14, 15, 17)));
    canvas.fill_quad(disc(c, r + 1.5f, vertical_gradient({{0.0f, ui::Color::black().with_alpha(0.55f)},
                                                          {0.3f, ui::Color::transparent()}})));
    // Lies 1 px lower than the body painted over it, so just a crescent shows below; a knob being
    // dragged has none.
    if (!active) canvas.fill_quad(disc({c.x, c.y + 1}, r, ui::Color::black().with_alpha(0.45f)));
    const float lift = hot ? 0.08f : 0.0f;
    canvas.fill_quad(disc(c, r, vertical_gradient({{0.0f, lerp_color(ui::rgb(38, 42, 48), ui::Color::white(), lift)},
                                                   {1.0f, lerp_color(ui::rgb(27, 30, 34), ui::Color::white(), lift)}})));
    const ui::Gradient rim = vertical_gradient({{0.0f, ui::Color::white().with_alpha(0.07f)},
                                                {0.5f, ui::Color::transparent()},
                                                {1.0f, ui::Color::black().with_alpha(0.28f)}});
    // Half a pixel inside the body's edge, so the 1 px stroke ends at r.
    canvas.stroke_path(ui::Path().circle(c, r - 0.5f), ui::Stroke(ui::Paint(rim, {c.x - r, c.y - r, 2 * r, 2 * r}), 1.0f));
    const ui::Color pointer = k.disabled ? ui::rgb(90, 96, 104) : active ? k.accent : ui::rgb(233, 235, 238);
    stroke_line(canvas, c, polar(c, knob_angle(v), 0.7f * r), 2.0f, pointer);
}

// Kept out of the cached face because ring, live value and highlights are not part of
// `KnobFaceKey`.
void draw_overlay(ui::Canvas& canvas, const Knob& k, const KnobState& s, ui::Point c, const ui::Rect& face) {
    const float m = k.size / 2 - 6;
    if (k.mod_range) {
        const bool emphasis = s.amount_drag || s.ring_hot || (k.route_arm && s.hovered);
        const ui::Color colour = k.mod_range->colours.size() == 1 ? k.mod_range->colours[0] : ui::rgb(154, 160, 168);
        const float width = emphasis && (k.ring_target || k.route_arm) ? 3.0f : 2.0f;
        float lo = k.mod_range->lo, hi = k.mod_range->hi;
        if (std::isnan(lo)) lo = hi;  // an end that is not a number takes the other's place
        if (std::isnan(hi)) hi = lo;
        // Still NaN here means both ends were, and no range is drawn.
        if (!std::isnan(lo)) {
            // A range wholly beyond the scale collapses onto its end: 1.2 to 1.4 becomes 1 to 1
            // and shows as a dot at 4:30.
            const float l = clamp01(std::min(lo, hi)), h = clamp01(std::max(lo, hi));
            if (h - l > 0.001f) {
                canvas.stroke_path(build_arc_path(c.x, c.y, m, knob_angle(l), knob_angle(h)), ui::Stroke(colour, width));
            } else {
                const ui::Point p = polar(c, knob_angle(l), m);
                fill_circle(canvas, p.x, p.y, 2.0f, colour);
            }
        }
        // The live dot needs a modulation range; `live_value` alone draws nothing.
        if (k.live_value && !std::isnan(*k.live_value)) {
            const ui::Point p = polar(c, knob_angle(clamp01(*k.live_value)), m);
            fill_circle(canvas, p.x, p.y, 2.5f, ui::rgb(233, 235, 238));
        }
    }
    const ui::Path outline = ui::Path().circle(c, k.size / 2 - 0.5f);
    if (k.highlighted) {
        canvas.stroke_path(outline, ui::Stroke(k.accent, 1.0f));
    } else if (k.drop_highlight) {
        ui::CanvasLayer layer(canvas);
        canvas.clip(face.expanded(1.0f));
        canvas.stroke_path(outline, ui::Stroke(*k.drop_highlight, 1.0f).dashed(3.0f, 2.5f, 0.0f));
    }
}

}  // namespace

KnobState::~KnobState() {
    // The state goes with its widget (it left the view, or the editor closed): show what a drag
    // hid, and hand on the Ends the host is still owed.
    release_cursor_lock(value_drag);
    // An armed press has sent no Begin yet, so it owes no End.
    release_cursor_lock(arm_press);
    // The End goes to the parameter that got the Begin, which may differ from the one the knob
    // shows now.
    if (!value_drag.idle()) abandon_gesture(value_target);
    if (amount_drag) {
        release_cursor_lock(amount_drag->lock);
        abandon_gesture(amount_drag->target);
    }
}

// Not wrapped at 360°: the range is 225° to 495°, so an arc across 12 o'clock keeps rising angles.
float knob_angle(float t) { return 5 * kPi / 4 + t * 3 * kPi / 2; }

// Measured from the top, not the middle of the bounds, because the text lines lie below the face.
ui::Point knob_center(const Knob& k, const ui::Rect& b) { return {b.x + b.width / 2, b.y + k.size / 2}; }

// A label brings the value line with it, whatever `show_value` says: size 36 gives 48 × 69 with a
// label, 48 × 54 with the value alone.
ui::Size knob_size(const Knob& k) {
    if (k.label) return {k.size + 12, k.size + 3 + 30};
    if (k.show_value) return {k.size + 12, k.size + 3 + 15};
    return {k.size, k.size};
}

void draw_knob(const Knob& k, KnobState& s, ui::Canvas& canvas, const ui::Rect& b, ui::Cursor) {
    const ui::Point c = knob_center(k, b);
    const float v = clamp01(k.param.param->modulated_normalized_value());
    const bool dragging = !s.value_drag.idle();
    const bool active = !k.disabled && dragging;
    // A drag keeps the face lit after the pointer has left the knob.
    const bool hot = !k.disabled && (s.hovered || dragging);
    const ui::Rect face{c.x - k.size / 2, b.y, k.size, k.size};
    // Whatever else `draw_face` comes to depend on belongs in this key, or a stale face could stay
    // on screen.
    const KnobFaceKey key{k.accent, v, hot, active, k.disabled, k.bipolar};
    s.face_cache.draw(canvas, face, key, [&](ui::Canvas& rec) { draw_face(rec, k, c, v, hot, active); });

    if (!k.disabled && (k.mod_range || k.highlighted || k.drop_highlight)) draw_overlay(canvas, k, s, c, face);

    if (!k.label && !k.show_value) return;
    const ui::Color grey = ui::rgb(90, 96, 104);
    const plug::Param& p = *k.param.param;
    // The offsets 7.5 and 22.5 are the middles of the two 15 px lines `knob_size` reserves below
    // the 3 px gap.
    draw_text(canvas, p.normalized_to_text(p.modulated_normalized_value()), ui::Font::geist_mono(), k.text_size, c.x,
              b.y + k.size + 3 + 7.5f, TextAlign::Center,
              k.disabled ? grey : active ? k.accent : ui::rgb(233, 235, 238), kNoClip);
    if (k.label)
        draw_text(canvas, *k.label, k.font, k.text_size, c.x, b.y + k.size + 3 + 22.5f, TextAlign::Center,
                  k.disabled ? grey : ui::rgb(154, 160, 168), kNoClip);
}

ui::Element<ParamGesture> knob(Knob k) {
    // Measured before `k` is moved into the program, which would leave its label unspecified.
    const ui::Size size = knob_size(k);
    using Program = KitProgram<Knob, KnobState, draw_knob, update_knob, knob_mouse_interaction>;
    return ui::canvas<ParamGesture>(Program{std::move(k)}, size.width, size.height);
}

}  // namespace lumbrel
