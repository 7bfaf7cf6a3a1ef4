#pragma once
// The rotary control: a 270° track with a value arc, a shaded body and a pointer; optionally a
// modulation ring with a live-value dot, a solid highlight or a dashed drop-target ring; the value
// text and a label underneath. It edits its parameter by endless vertical drags (Shift for fine
// steps), the wheel, and resets it on Ctrl-click or double click; it drags a modulation amount on
// its ring; with an armed source a click adds or removes a routing and a drag creates it and drags
// its amount. It never writes a parameter: it publishes `ParamGesture`s, deciding against the
// unmodulated value and drawing the modulated one.
#include <optional>
#include <string>
#include <vector>

#include "korvane/params/param_update.h"
#include "lumbrel/widgets/cursor_lock.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/recording.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct KnobModRange {
    std::vector<ui::Color> colours;  // of the sources routed to the parameter
    float lo = 0.0f;                 // the two ends, normalised, in either order
    float hi = 0.0f;
};

struct KnobRouteArm {
    std::vector<korvane::params::ParamUpdate> drag_updates;   // SetOnce each when a drag passes 3 px
    std::vector<korvane::params::ParamUpdate> click_updates;  // SetOnce each on a click without drag
    ParamRef amount;                                           // float: dragged after drag_updates
};

struct Knob {
    ui::Font font = ui::Font::geist();
    std::optional<KnobModRange> mod_range;
    std::optional<KnobRouteArm> route_arm;
    std::optional<float> live_value;  // modulated value, normalised: a dot on the ring
    ParamRef param;                   // float, integer or enumeration
    ui::Color accent = ui::rgb(255, 138, 61);
    std::optional<std::string> label;
    std::optional<ParamRef> ring_target;  // float: the amount a press on the ring drags
    std::optional<ui::Color> drop_highlight;
    float size = 36.0f;  // face diameter
    float text_size = 11.0f;
    bool show_value = false;  // the value text without a label
    bool bipolar = false;     // the value arc starts at the middle
    bool disabled = false;
    bool highlighted = false;
};

struct AmountDrag {
    CursorLock lock;
    float value = 0.0f;  // normalised amount being dragged
    ParamRef target;
    uint32_t restores = 0;  // the target's restores when the drag last looked
};

struct KnobFaceKey {
    ui::Color accent;
    float value = -1.0f;
    bool hot = false;
    bool active = false;
    bool disabled = false;
    bool bipolar = false;
    friend bool operator==(const KnobFaceKey&, const KnobFaceKey&) = default;
};

// Kept by the toolkit across view builds. Discarded in the middle of a drag, it shows a hidden
// cursor again and hands the End it owes to `abandon_gesture`.
struct KnobState {
    KnobState() = default;
    ~KnobState();
    KnobState(const KnobState&) = delete;
    KnobState& operator=(const KnobState&) = delete;

    std::optional<ui::Click> last_click;
    CursorLock value_drag;
    ParamRef value_target;  // the parameter the value drag began on
    float drag_value = 0.0f;
    uint32_t drag_restores = 0;  // the value target's restores when the drag last looked
    CursorLock arm_press;
    float arm_travel = 0.0f;
    ui::GeometryCache<KnobFaceKey> face_cache;
    std::optional<AmountDrag> amount_drag;
    ui::Modifiers modifiers;
    float wheel_accum = 0.0f;
    bool ring_hot = false;
    bool hovered = false;
};

// Face diameter plus the text lines: size × size, + 12 wide and + 3 + 15 (value) or + 3 + 30
// (label) high.
ui::Size knob_size(const Knob& knob);
// The clock angle of a normalised value: 7:30 at 0, 12 o'clock at 0.5, 4:30 at 1.
float knob_angle(float t);
ui::Point knob_center(const Knob& knob, const ui::Rect& bounds);

bool is_over_mod_ring(const Knob& knob, const ui::Rect& bounds, ui::Cursor cursor);
void draw_knob(const Knob& knob, KnobState& state, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor cursor);
ui::Status update_knob(const Knob& knob, KnobState& state, const ui::Event& event, const ui::Rect& bounds,
                       ui::Cursor cursor, ui::Shell<ParamGesture>& shell);
ui::CursorKind knob_mouse_interaction(const Knob& knob, const KnobState& state, const ui::Rect& bounds,
                                      ui::Cursor cursor);

// The knob as an element of a view; `.map` it into the view's own message.
ui::Element<ParamGesture> knob(Knob knob);

}  // namespace lumbrel
