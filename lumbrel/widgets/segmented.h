#pragma once
// Chooses one value of an enumeration, integer or boolean parameter: a strip of adjacent segments
// or a grid of cells, each showing a text or a plotted curve; the segment of the current value is
// drawn selected. A click on another segment sends Begin, Set (when the value changes), End.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

struct SegmentLayout {
    enum class Kind : uint8_t { Strip, Grid };
    Kind kind = Kind::Strip;
    uint64_t columns = 1;  // Grid: at least 1

    static SegmentLayout strip() { return {}; }
    static SegmentLayout grid(uint64_t columns) { return {Kind::Grid, columns}; }
};

// A segment's content: a label, or a curve f(t) for t in 0..1 with values in -1..1.
using SegmentPlot = std::function<float(float)>;
struct SegmentOption {
    SegmentOption(std::string_view text) : label(text) {}
    SegmentOption(const char* text) : label(text) {}
    template <class F>
        requires std::is_invocable_r_v<float, F, float>
    SegmentOption(F f) : plot(std::move(f)) {}

    bool is_plot() const { return static_cast<bool>(plot); }

    std::string_view label;  // borrowed
    SegmentPlot plot;
};

struct Segmented {
    SegmentLayout layout;
    std::optional<uint64_t> selection;  // drawn selected instead of the parameter's value
    ui::Font font = ui::Font::geist();  // labels of unselected segments
    std::vector<SegmentOption> options;
    std::optional<float> cell_height;  // strip height or grid cell height; default 28 / 40
    ui::Length width = ui::kFill;
    ParamRef param;  // enumeration, integer or boolean
    ui::Color accent = ui::rgb(255, 138, 61);
    std::optional<std::vector<std::string_view>> sub_labels;
    uint64_t disabled_mask = 0;  // bit i: segment i can be neither hovered nor clicked
    float text_size = 11.0f;
    bool disabled = false;
    bool raised = false;  // every strip segment a shaded box, labels with a dot
};

struct SegmentedState {
    std::optional<size_t> hovered;
};

// Width as given; height of the strip (cell height or 28) or of the grid's rows.
ui::Lengths segmented_size(const Segmented& control);
// The index of the parameter's value (including host modulation), 0..L.
size_t segmented_value_index(const Segmented& control);
// Segment i's rectangle within `bounds`.
ui::Rect segment_rect(const Segmented& control, const ui::Rect& bounds, size_t i);
// Half-open segment rectangles; nothing when the control or the segment is disabled.
std::optional<size_t> hit_test_segment(const Segmented& control, const ui::Rect& bounds, ui::Point p);
// Begin, Set to segment i's value when it differs from the unmodulated value, End.
void select_segment(ParamRef param, ui::Shell<ParamGesture>& shell, size_t i);

void draw_segmented(const Segmented& control, const SegmentedState& state, ui::Canvas& canvas,
                    const ui::Rect& bounds, ui::Cursor cursor);
ui::Status update_segmented(const Segmented& control, SegmentedState& state, const ui::Event& event,
                            const ui::Rect& bounds, ui::Cursor cursor, ui::Shell<ParamGesture>& shell);
ui::CursorKind segmented_mouse_interaction(const Segmented& control, const SegmentedState& state,
                                           const ui::Rect& bounds, ui::Cursor cursor);

ui::Element<ParamGesture> segmented(Segmented control);

}  // namespace lumbrel
