/*
 * Draws the envelope and turns mouse events into gestures. A press on a handle sends a Begin for
 * each parameter it edits and records the grab, moves send Sets measured from the grab's start,
 * and the release sends the Ends. The state's `held` ties these together, so that the parameters
 * that got a Begin are the ones that get the End. Drawing and hit tests use modulated values,
 * while a drag starts from the unmodulated ones.
 */
#include "lumbrel/modulation/envelope_view.h"

#include <algorithm>
#include <cmath>

#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/kit_program.h"
#include "lumbrel/widgets/open_gestures.h"

namespace lumbrel {
namespace {

// Must equal the stage width in envelope_geometry.cpp: a drag divides by it, and with another
// value the handle would run ahead of the cursor or lag behind it.
constexpr float kStageWidth = 0.26f;

float current(ParamRef p) { return p.param->modulated_normalized_value(); }

ui::Point cursor_point(ui::Cursor cursor) { return cursor.position().value_or(ui::Point{0.0f, 0.0f}); }

void end_grab(EnvelopeViewState& s, ui::Shell<ParamGesture>& shell) {
    for (ParamRef p : s.held)
        if (p.param) shell.publish(ParamGesture::end(p));
    // Kept for the hit test's tie rule. Clearing the grab and `held` afterwards means neither the
    // next press nor the destructor ends the same gesture twice.
    s.last_grabbed = s.grabbed;
    s.grabbed.reset();
    s.held = {};
}

// The grab measures from `at` and the values the parameters hold now.
void start_grab(const EnvelopeView& v, EnvelopeViewState& s, ui::Point at) {
    s.drag_origin = s.drag_last = at;
    // Starting from modulated values would write the host's modulation into the parameters with
    // the first Set.
    s.start_values = {v.attack.param->normalized_value(), v.decay.param->normalized_value(),
                      v.sustain.param->normalized_value(), v.release.param->normalized_value()};
    s.reached = s.start_values;
}

ui::Status press(const EnvelopeView& v, EnvelopeViewState& s, const ui::Rect& b, ui::Cursor cursor,
                 ui::Shell<ParamGesture>& shell) {
    // A grab whose release never came is closed before anything new begins.
    if (s.grabbed) end_grab(s, shell);
    const ui::Point at = cursor_point(cursor);
    const auto handle = envelope_points(envelope_view_curve(v, b), at, s.last_grabbed);
    if (!handle) return ui::Status::Ignored;
    // A press that misses the handles has returned by now, so it leaves the click history as it
    // was.
    s.last_click = ui::Click::classify(at, ui::MouseButton::Left, shell.now(), s.last_click);
    const auto params = envelope_handle_params(v, *handle);
    for (ParamRef p : params)
        if (p.param) shell.publish(ParamGesture::begin(p));
    // A reset is a whole gesture within this one event. No grab is recorded, so the release that
    // follows is ignored.
    if (s.last_click->is_double() || s.modifiers.ctrl) {
        // Compared in plain values, within a round trip's error: a parameter at its default, and
        // one that a reset sent there through the skewed range, are both at the default.
        for (ParamRef p : params)
            if (p.param && !same_plain(*p.param, p.param->default_plain(), unmodulated_plain(*p.param)))
                shell.publish(ParamGesture::set(p, p.param->default_normalized()));
        for (ParamRef p : params)
            if (p.param) shell.publish(ParamGesture::end(p));
        return ui::Status::Captured;
    }
    s.grabbed = handle;
    s.held = params;
    start_grab(v, s, at);
    // Counts taken now make only restores after this press restart the grab.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].param) s.restores[i] = params[i].param->restores();
    return ui::Status::Captured;
}

// A restore of a held parameter since the grab last looked is its new start: the grab goes on
// from the restored values by the cursor's travel from where it is.
void follow_restores(const EnvelopeView& v, EnvelopeViewState& s) {
    bool restored = false;
    for (size_t i = 0; i < s.held.size(); ++i)
        if (s.held[i].param && restored_since(*s.held[i].param, s.restores[i])) restored = true;
    // Restarts from the cursor's previous position, so the move being handled still counts in
    // full.
    if (restored) start_grab(v, s, s.drag_last);
}

ui::Status drag(const EnvelopeView& v, EnvelopeViewState& s, const ui::Rect& b, ui::Point at,
                ui::Shell<ParamGesture>& shell) {
    if (envelope_handle_params(v, *s.grabbed) != s.held) {
        // The view now edits other parameters: end the grab on the ones it began.
        end_grab(s, shell);
        return ui::Status::Captured;
    }
    // Has to run before drag_last takes the new position. If the cursor was last at x = 130, the
    // host restores the value to 0.4 and the cursor is now at 135, the drag goes on from 0.4 by 5
    // px.
    follow_restores(v, s);
    s.drag_last = at;
    // The plot depends on the bounds alone, so zeros do for the four stages.
    const ui::Rect plot = envelope_curve(b, 0, 0, 0, 0).plot;
    // The pixels that carry a time from 0 to 1: a plot 200 wide gives 52, so 13 px to the right
    // add 0.25.
    const float span = kStageWidth * plot.width;
    // A view too small to have a plot would otherwise lead to a division by zero below.
    if (!(span > 0.0f && plot.height > 0.0f)) return ui::Status::Captured;
    const float dx = at.x - s.drag_origin.x, dy = at.y - s.drag_origin.y;
    // A Set only when the grab moves the value: the cursor reported where it is (before the
    // release) sends nothing, whatever the host has set meanwhile.
    const auto move = [&](size_t i, ParamRef p, float delta) {
        // Measured from the start, not added up step by step: from 0.9, a travel of +0.3 stops at
        // 1, and the value falls again only once the cursor is back within +0.1.
        const float value = std::clamp(s.start_values[i] + delta, 0.0f, 1.0f);
        if (value != s.reached[i]) gesture_set_normalized(shell, p, value);
        s.reached[i] = value;
    };
    switch (*s.grabbed) {
        case 0: move(0, v.attack, dx / span); break;
        case 1:
            move(1, v.decay, dx / span);
            // Screen y grows downwards, so moving up raises the sustain. In a plot 20 px high, 5
            // px up add 0.25.
            move(2, v.sustain, -dy / plot.height);
            break;
        default: move(3, v.release, dx / span); break;
    }
    return ui::Status::Captured;
}

}  // namespace

// There is no shell to publish through here, so the Ends still owed are handed over instead.
EnvelopeViewState::~EnvelopeViewState() {
    if (!grabbed) return;
    for (ParamRef p : held)
        if (p.param) abandon_gesture(p);
}

std::array<ParamRef, 2> envelope_handle_params(const EnvelopeView& v, int handle) {
    switch (handle) {
        case 0: return {v.attack, ParamRef{}};
        case 1: return {v.decay, v.sustain};
        default: return {v.release, ParamRef{}};
    }
}

EnvelopeCurve envelope_view_curve(const EnvelopeView& v, const ui::Rect& b) {
    return envelope_curve(b, current(v.attack), current(v.decay), current(v.sustain), current(v.release));
}

void draw_envelope_view(const EnvelopeView& v, EnvelopeViewState& s, ui::Canvas& canvas, const ui::Rect& b,
                        ui::Cursor cursor) {
    draw_display_background(canvas, b);
    const EnvelopeCurve c = envelope_view_curve(v, b);
    const ui::Rect& p = c.plot;
    draw_hline(canvas, p.x, p.y, p.width, ui::rgb(28, 31, 35));
    draw_hline(canvas, p.x, p.bottom(), p.width, ui::rgb(36, 40, 45));

    const ui::Color fill = v.colour.with_alpha(v.colour.a * 0.12f);
    for (size_t i = 0; i + 1 < c.points.size(); ++i) {
        const ui::Point a = c.points[i], z = c.points[i + 1];
        const float extent = z.x - a.x;
        // Skips stages with next to no width, such as an attack of 0, and keeps the division by
        // `extent` below away from zero.
        if (!(extent >= 0.5f)) continue;
        for (float x = a.x; x < z.x; x += 1.0f) {
            // The last column is cut to end at the segment's end: from 10 to 12.5 the widths are
            // 1, 1 and 0.5. Without the cut, translucent columns of neighbouring segments would
            // overlap and show darker or brighter.
            const float w = std::min(1.0f, z.x - x);
            const float y = a.y + (z.y - a.y) * ((x + w * 0.5f - a.x) / extent);
            if (y < p.bottom()) canvas.fill_rect({x, y, w, p.bottom() - y}, fill);
        }
    }
    stroke_point_slice(canvas, c.points, 2.0f, v.colour);

    // A grabbed handle stays lit wherever the cursor goes. Otherwise the press's own hit test
    // decides, so the lit handle is the one a press there would take.
    const auto lit = s.grabbed ? s.grabbed : envelope_points(c, cursor_point(cursor), s.last_grabbed);
    for (int h = 0; h < kEnvelopeHandleCount; ++h) {
        const float r = lit == h ? 6.0f : 4.5f;
        const ui::Point at = c.handle(h);
        ui::Quad q;
        q.bounds = {at.x - r, at.y - r, 2 * r, 2 * r};
        q.background = v.colour;
        q.border = {ui::rgb(10, 11, 13), 2.0f, ui::Radius::all(r)};
        canvas.fill_quad(q);
    }
}

ui::Status update_envelope_view(const EnvelopeView& v, EnvelopeViewState& s, const ui::Event& event,
                                const ui::Rect& b, ui::Cursor cursor, ui::Shell<ParamGesture>& shell) {
    if (auto* m = std::get_if<ui::ModifiersChanged>(&event)) {
        s.modifiers = m->modifiers;
        return ui::Status::Ignored;
    }
    if (auto* p = std::get_if<ui::ButtonPressed>(&event)) {
        if (p->button != ui::MouseButton::Left) return ui::Status::Ignored;
        return press(v, s, b, cursor, shell);
    }
    if (auto* m = std::get_if<ui::CursorMoved>(&event)) {
        // A grab follows the cursor without a bounds check, so a drag goes on outside the view.
        if (s.grabbed) return drag(v, s, b, m->position, shell);
        const auto hit = envelope_points(envelope_view_curve(v, b), m->position, s.last_grabbed);
        if (hit != s.hovered) {
            s.hovered = hit;
            shell.request_redraw();
        }
        return ui::Status::Ignored;
    }
    if (auto* r = std::get_if<ui::ButtonReleased>(&event)) {
        if (r->button != ui::MouseButton::Left || !s.grabbed) return ui::Status::Ignored;
        end_grab(s, shell);
        return ui::Status::Captured;
    }
    return ui::Status::Ignored;
}

ui::CursorKind envelope_view_mouse_interaction(const EnvelopeView& v, const EnvelopeViewState& s, const ui::Rect& b,
                                               ui::Cursor cursor) {
    // Comes before the position test, so the grabbing cursor stays even when the view has no
    // cursor position.
    if (s.grabbed) return ui::CursorKind::Grabbing;
    const auto at = cursor.position();
    if (!at) return ui::CursorKind::None;
    const auto hit = envelope_points(envelope_view_curve(v, b), *at, s.last_grabbed);
    if (!hit) return ui::CursorKind::None;
    // Handle 1 moves in both directions, for decay and sustain; the others only sideways.
    return *hit == 1 ? ui::CursorKind::Crosshair : ui::CursorKind::ResizeHorizontal;
}

ui::Element<ParamGesture> envelope_view(EnvelopeView view) {
    // Copied out first, because the view is moved into the program below.
    const ui::Length w = view.width, h = view.height;
    using Program =
        KitProgram<EnvelopeView, EnvelopeViewState, draw_envelope_view, update_envelope_view, envelope_view_mouse_interaction>;
    return ui::canvas<ParamGesture>(Program{std::move(view)}, w, h);
}

}  // namespace lumbrel
