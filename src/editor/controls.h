#pragma once
// The controls of the editor's pages, by the pages' conventions: plain knobs on one parameter,
// modulated knobs (plain knobs that are also modulation targets), segmented controls on an
// enumeration and route-badge strips. GUI thread.
#include <functional>
#include <string>
#include <vector>

#include "lumbrel/widgets/segmented.h"
#include "src/editor/editor_messages.h"
#include "src/editor/editor_state.h"
#include "toolkit/ui/ui.h"

namespace vorlix {

struct KnobLook {
    std::string label;  // empty: no label
    float size = 36.0f;
    bool show_value = false;
    bool bipolar = false;
    bool disabled = false;
};

// A knob on `param`; its gestures arrive as `Param`.
ui::Element<EditorMessage> plain_knob(plug::Param& param, KnobLook look);
// A knob that is also a modulation target of `dest`; its messages arrive as `Mod`.
ui::Element<EditorMessage> modulated_knob(const VorlixGui& state, plug::Param& param, uint8_t dest, KnobLook look);

// A strip of options on an enumeration: labels (literals: the control keeps views of them) or
// curves plotted over x in 0..1.
ui::Element<EditorMessage> segmented(plug::Param& param, std::vector<lumbrel::SegmentOption> options,
                                     ui::Length width = ui::kFill);

// The route badges of the destinations.
ui::Element<EditorMessage> route_badges(const VorlixGui& state, std::vector<uint8_t> dests);

}  // namespace vorlix
