#pragma once
// The small display of an LFO section: a few cycles of the LFO's shape, denser as the rate rises.
// It doubles as a control: a horizontal drag (endless, the cursor hidden; Shift for a fifth of the
// speed) or the wheel changes the free rate, or steps the tempo division while the LFO is synced;
// a double click resets the rate. It publishes `ParamGesture`s and never writes a parameter.
#include <cmath>
#include <cstdint>
#include <optional>

#include "lumbrel/widgets/cursor_lock.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct LfoShapeView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::Length::fixed(64.0f);
    ui::Color colour = ui::rgb(255, 138, 61);
    std::optional<ParamRef> rate_param;  // float; without it the view only displays
    std::optional<ParamRef> sync_param;  // the SyncDivision enumeration, when the LFO has one
    float rate_hz = 1.0f;                // what to draw: the synced rate at 120 BPM, or the free rate
    float depth = 1.0f;                  // amplitude, clamped to 0..1
    float polarity = 0.0f;               // negative draws the shape inverted
    uint8_t shape = 0;                   // LfoShape
};

// Discarded in the middle of a drag, it shows a hidden cursor again and hands the End it owes to
// `abandon_gesture`.
struct LfoShapeState {
    LfoShapeState() = default;
    ~LfoShapeState();
    LfoShapeState(const LfoShapeState&) = delete;
    LfoShapeState& operator=(const LfoShapeState&) = delete;

    CursorLock lock;
    float accum = 0.0f;     // the rate (normalised) or the division being dragged
    uint32_t restores = 0;  // the dragged parameter's restores when the drag last looked
    std::optional<ui::Click> last_click;
    ui::Modifiers modifiers;
    // Decided at the press, so that automation switching the sync mid-drag cannot unpair the
    // gesture: the rate parameter whose Begin was sent, and whether the drag steps the division.
    std::optional<ParamRef> begun;
    bool steps_division = false;
};

// The division a synced LFO is on, 1..12, or 0 while it runs free.
int lfo_sync_division(const LfoShapeView& view);

// SetOnce to division trunc(x) clamped to 1..12 when that differs from the current one (values
// outside 1..12 count as 0); nothing otherwise.
template <class Out>
void step_lfo_sync_division(Out& out, ParamRef sync, float x) {
    const float whole = std::isnan(x) ? 1.0f : std::trunc(x);
    const int n = int(std::clamp(whole, 1.0f, 12.0f));
    const int current = int(unmodulated_plain(*sync.param));
    const int now = current >= 1 && current <= 12 ? current : 0;
    if (n != now) out.publish(ParamGesture::set_once(sync, sync.param->plain_to_normalized(float(n))));
}

void draw_lfo_shape_view(const LfoShapeView& view, LfoShapeState& state, ui::Canvas& canvas, const ui::Rect& bounds,
                         ui::Cursor cursor);
ui::Status update_lfo_shape_view(const LfoShapeView& view, LfoShapeState& state, const ui::Event& event,
                                 const ui::Rect& bounds, ui::Cursor cursor, ui::Shell<ParamGesture>& shell);
ui::CursorKind lfo_shape_view_mouse_interaction(const LfoShapeView& view, const LfoShapeState& state,
                                                const ui::Rect& bounds, ui::Cursor cursor);

ui::Element<ParamGesture> lfo_shape_view(LfoShapeView view);

}  // namespace lumbrel
