#pragma once
// The ADSR curve of an envelope section, with three handles on it: the attack peak (attack time),
// the end of the decay (decay time and sustain level) and the end of the release (release time).
// Dragging a handle edits its parameters; a double click or Ctrl-click resets them. It publishes
// `ParamGesture`s and never writes a parameter.
#include <array>
#include <optional>

#include "lumbrel/modulation/envelope_geometry.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct EnvelopeView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::Length::fixed(44.0f);
    ParamRef attack, decay, sustain, release;  // float parameters of one envelope
    ui::Color colour = ui::rgb(255, 138, 61);
};

// Discarded in the middle of a drag, it hands the Ends it owes to `abandon_gesture`.
struct EnvelopeViewState {
    EnvelopeViewState() = default;
    ~EnvelopeViewState();
    EnvelopeViewState(const EnvelopeViewState&) = delete;
    EnvelopeViewState& operator=(const EnvelopeViewState&) = delete;

    std::optional<ui::Click> last_click;
    ui::Point drag_origin;
    ui::Point drag_last;                  // the cursor at the grab's last step
    std::array<float, 4> start_values{};  // unmodulated normalised attack, decay, sustain, release
    std::array<float, 4> reached{};       // the values the grab has sent, in the same order
    std::array<uint32_t, 2> restores{};   // the held parameters' restores when the grab last looked
    ui::Modifiers modifiers;
    std::optional<int> grabbed;
    std::optional<int> last_grabbed;
    std::optional<int> hovered;
    // The parameters whose Begin the grab sent: its End goes to them even if the view is rebound.
    std::array<ParamRef, 2> held{};
};

// The parameters a handle edits, in gesture order (decay before sustain); the second may be empty.
std::array<ParamRef, 2> envelope_handle_params(const EnvelopeView& view, int handle);
// The curve as drawn: from the parameters' current values, host modulation included.
EnvelopeCurve envelope_view_curve(const EnvelopeView& view, const ui::Rect& bounds);

void draw_envelope_view(const EnvelopeView& view, EnvelopeViewState& state, ui::Canvas& canvas,
                        const ui::Rect& bounds, ui::Cursor cursor);
ui::Status update_envelope_view(const EnvelopeView& view, EnvelopeViewState& state, const ui::Event& event,
                                const ui::Rect& bounds, ui::Cursor cursor, ui::Shell<ParamGesture>& shell);
ui::CursorKind envelope_view_mouse_interaction(const EnvelopeView& view, const EnvelopeViewState& state,
                                               const ui::Rect& bounds, ui::Cursor cursor);

ui::Element<ParamGesture> envelope_view(EnvelopeView view);

}  // namespace lumbrel
