#pragma once
// The Main page: every voice parameter on one screen in seven cards, with the synthesis displays
// between the controls. A pure function of the parameters, the train readout and the modulation
// state. GUI thread.
#include <cstdint>
#include <string>

#include "src/editor/editor_state.h"
#include "toolkit/ui/ui.h"

namespace vorlix {

ui::Element<EditorMessage> view_synth_page(const VorlixGui& state);
// The three train knobs (Octave, Rate or Division by "Fundamental"; Glide; Drift).
ui::Element<EditorMessage> view_train_controls(const VorlixGui& state);

// The height of the page's top row: 290 at scale 1, growing with the scaled spacings.
float top_row_height();

// --- Texts and flags of the page ------------------------------------------------------------------

// The rate readout's number: two decimals below 10 Hz, one below 1000, none above.
std::string rate_number_text(float rate);
// "Hz · 480 /min" below 20 Hz, else "Hz · A4" with the nearest note.
std::string rate_unit_text(float rate);
// "C", "C#" ... "B" and the octave: 440 reads "A4".
std::string note_name(int32_t note);
int32_t nearest_note(float rate);
// The Train card's legend window: "last 8 periods" (Random) or "periods 1–8 of 16" (Burst).
std::string train_window_text(bool random, float burst_step);
// The masking readout: "75% of periods sound" or "12 of 16 periods sound".
std::string masking_readout_text(bool random, float probability, uint32_t pattern);

struct MaskStepFlags {
    bool lit = false;
    bool in_window = false;
    bool current = false;
    friend bool operator==(const MaskStepFlags&, const MaskStepFlags&) = default;
};
MaskStepFlags mask_step_flags(bool random, float probability, uint32_t pattern, float burst_step, uint32_t step);

ui::ButtonStyle mask_step_style(MaskStepFlags flags, ui::ButtonStatus status);
ui::ButtonStyle formant_toggle_style(ui::ButtonStatus status);

// The colours of formant n (0..2): the swatch and the label, grey when off.
ui::Color formant_swatch_colour(int n, bool on);
ui::Color formant_label_colour(int n, bool on);

}  // namespace vorlix
