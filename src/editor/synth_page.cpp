/*
 * Builds the Main page's element tree from the parameters, the train readout and the modulation
 * routes, and holds no state of its own. view_synth_page works out the train rate once and hands
 * it to the cards that draw or print it, so that their displays agree. The card builders read
 * parameter values for the displays and hand the parameters themselves to the knobs and selectors,
 * while the formant and mask buttons send editor messages. The functions after the page turn plain
 * numbers into texts, flags, styles and colours, which the cards then place.
 */
#include "src/editor/synth_page.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "korvane/params/text.h"
#include "lumbrel/fx_displays/filter_response.h"
#include "lumbrel/modulation/sections.h"
#include "lumbrel/style/elements.h"
#include "lumbrel/style/styles.h"
#include "src/editor/controls.h"
#include "src/vorlix_display/synth_displays.h"

namespace vorlix {

using M = EditorMessage;
using namespace lumbrel;

namespace {

// Modulation destinations of the page's controls.
namespace dest {
// Formant1 is the first of three: formant_grid adds the formant index 0..2 to it, which gives 8, 9
// and 10. The numbers 9 and 10 are therefore taken although they have no name here.
constexpr uint8_t Pitch = 1, Pan = 2, Amp = 3, FilterCutoff = 4, FilterReso = 5, Rate = 6, Formants = 7,
                  Formant1 = 8, Cycles = 11, Skew = 12, Jitter = 13, Spread = 14, MaskProb = 15;
}

constexpr ui::Color kF2 = ui::rgb(34, 201, 220);
constexpr ui::Color kF3 = ui::rgb(203, 99, 182);

ui::Text small_text(std::string s, ui::Color colour) { return ui::text(std::move(s)).size(11.0f).color(colour); }

ui::Element<M> fill_space() { return ui::horizontal_space(); }

// Holds references into InstrumentParams, so a copy or a const Formant still reaches the real
// parameters, and none may outlive them.
struct Formant {
    plug::BoolParam& on;
    plug::FloatParam& freq;
    plug::FloatParam& level;
    plug::FloatParam& pan;
};

// The position in the array is the formant index used throughout the page: it picks the colour,
// the modulation destination and the formant a toggle switches.
std::array<Formant, 3> formants(params::InstrumentParams& p) {
    return {Formant{p.f1_on, p.f1_freq, p.f1_lvl, p.f1_pan}, Formant{p.f2_on, p.f2_freq, p.f2_lvl, p.f2_pan},
            Formant{p.f3_on, p.f3_freq, p.f3_lvl, p.f3_pan}};
}

bool is_random(const params::InstrumentParams& p) { return params::MaskMode(p.mask.index()) == params::MaskMode::Random; }

// The first formant that is on (F1 when none is).
int first_formant_on(const params::InstrumentParams& p) {
    // Falling back to 0 gives the Pulsaret card a frequency to draw even when the three formants
    // are all off.
    return p.f1_on.value() ? 0 : p.f2_on.value() ? 1 : p.f3_on.value() ? 2 : 0;
}

ui::Element<M> pulsaret_card(const VorlixGui& g, float rate) {
    auto& p = *g.params;
    std::vector<lumbrel::SegmentOption> waves;
    // Captures i by value because the plot is stored and called after this loop variable has gone.
    for (int i = 0; i < 4; ++i) waves.emplace_back(lumbrel::SegmentPlot([i](float x) { return wave_preview_value(i, x); }));
    const float reference = formants(p)[size_t(first_formant_on(p))].freq.value();
    PulsaretView view;
    view.width = ui::kFill;
    view.height = 72.0f;
    view.shape = pulsaret_shape_of(p);
    // The pulsaret is drawn at the formant's frequency, but not below the train rate: with the
    // formant at 200 Hz and the train at 300 Hz it is drawn at 300. A NaN rate leaves the
    // formant's frequency.
    view.frequency = std::isnan(rate) ? reference : std::max(reference, rate);

    // The row has no spacing of its own; the three fill spaces between the four knobs share the
    // leftover width instead, which spreads the knobs from edge to edge.
    ui::Row<M> knobs(ui::Axis::Horizontal);
    knobs.spacing(0.0f);
    knobs.push(modulated_knob(g, p.cycles, dest::Cycles, {"Cycles"}));
    knobs.push(fill_space());
    knobs.push(modulated_knob(g, p.skew, dest::Skew, {"Skew", 36.0f, false, true}));
    knobs.push(fill_space());
    knobs.push(modulated_knob(g, p.jitter, dest::Jitter, {"Jitter"}));
    knobs.push(fill_space());
    knobs.push(modulated_knob(g, p.p_spread, dest::Spread, {"Spread"}));

    ui::Element<M> body = ui::column<M>(swatch_label_row<M>(palette::text, "Wave", segmented(p.wave, std::move(waves))),
                              display<M>(view),
                              swatch_label_row<M>(palette::inactive_marker, "Window",
                                                  segmented(p.window, {"Rect", "Gauss", "Expo", "Tri"})),
                              std::move(knobs))
                    .spacing(ui_px_12());
    auto card = titled_card<M>("Pulsaret", subtitle_text<M>("one particle of sound"), std::move(body));
    card.width(286.0f).height(ui::kFill);
    return card;
}

ui::Element<M> train_card(const VorlixGui& g) {
    auto& p = *g.params;
    ui::Row<M> legend(ui::Axis::Horizontal);
    legend.spacing(ui_px_12()).align_items(ui::Alignment::Center);
    const auto fs = formants(p);
    for (int n = 0; n < 3; ++n) {
        // A formant that is off drops out of the legend. Name and colour come from n, not from the
        // place in the legend, so F3 stays F3 when F2 is off.
        if (!fs[size_t(n)].on.value()) continue;
        legend.push(ui::row<M>(colour_swatch<M>(formant_swatch_colour(n, true)),
                               small_text("F" + std::to_string(n + 1) + " " +
                                              korvane::params::format_hz(fs[size_t(n)].freq.value()),
                                          palette::caption_text))
                        .spacing(ui_px_6())
                        .align_items(ui::Alignment::Center));
    }
    legend.push(ui::row<M>(colour_swatch<M>(palette::inactive_marker), small_text("masked period", palette::caption_text))
                    .spacing(ui_px_6())
                    .align_items(ui::Alignment::Center));
    // Takes up the free width and so pushes the window text to the right edge.
    legend.push(fill_space());
    legend.push(small_text(train_window_text(is_random(p), g.train_readout[1]), palette::caption_text));

    ui::Element<M> body = ui::column<M>(display<M>(fill_train_snapshot(p, g.train_readout)), std::move(legend)).spacing(ui_px_12());
    auto card = titled_card<M>("Train", subtitle_text<M>("a pulsaret, then silence, once per period"), std::move(body));
    card.width(ui::kFill).height(ui::kFill);
    return card;
}

ui::Element<M> rate_card(const VorlixGui& g, float rate) {
    auto& p = *g.params;
    auto readout = ui::container<M>(
        ui::row<M>(ui::text(rate_number_text(rate)).font(ui::Font::geist_mono()).size(22.0f).color(palette::accent),
                   small_text(rate_unit_text(rate), palette::caption_text))
            .spacing(ui_px_6())
            .align_items(ui::Alignment::End));
    readout.padding(ui::Padding{5.0f, 8.0f, 5.0f, 8.0f}).style(inset_panel_style());

    RateAxisView axis;
    axis.rate = rate;
    const bool free = params::FundMode(p.fund.index()) == params::FundMode::Free;
    // Pitch has no knob on this card, so its badge is there in each mode. Rate needs one only in
    // Key and Sync: in Free, view_train_controls puts a Rate knob with the same destination on the
    // card.
    std::vector<uint8_t> badges = free ? std::vector<uint8_t>{dest::Pitch} : std::vector<uint8_t>{dest::Pitch, dest::Rate};

    ui::Element<M> fund = ui::column<M>(segmented(p.fund, {"Key", "Free", "Sync"}),
                              small_text("fundamental follows", palette::dim_label))
                    .spacing(ui_px_4())
                    .align_items(ui::Alignment::Center);
    // Six children make the five gaps that top_row_height counts, so adding or removing one here
    // means changing that sum too. The vertical space keeps the fundamental selector at the bottom
    // of the card.
    ui::Element<M> body = ui::column<M>(std::move(readout), display<M>(axis),
                              ui::row<M>(fill_space(), view_train_controls(g), fill_space()).spacing(0.0f),
                              ui::row<M>(fill_space(), route_badges(g, std::move(badges)), fill_space()),
                              ui::vertical_space(), ui::with_id(ui::WidgetId("rate-fundamental"), ui::Element<M>(std::move(fund))))
                    .spacing(ui_px_6());  // 12 would overflow the top row by some 30 px
    auto card = titled_card<M>("Rate", subtitle_text<M>("rhythm to tone"), std::move(body));
    card.width(184.0f).height(ui::kFill);
    return card;
}

ui::Element<M> formant_grid(const VorlixGui& g, float rate) {
    auto& p = *g.params;
    const PulsaretShape shape = pulsaret_shape_of(p);
    auto heading = ui::text("DUTY")
                       .font(ui::Font::geist_mono(ui::Weight::Medium))
                       .size(10.5f)
                       .color(palette::dim_label)
                       .width(ui::kFill);
    auto badge_box = ui::container<M>(route_badges(g, {dest::Formants}));
    // The same width as the formant toggles below, so that the headings start in line with the
    // columns they name.
    badge_box.width(44.0f);
    ui::Column<M> grid(ui::Axis::Vertical);
    grid.spacing(ui_px_6());
    grid.push(ui::row<M>(std::move(badge_box), std::move(heading), column_heading<M>("FREQ", 48.0f),
                         column_heading<M>("LEVEL", 38.0f), column_heading<M>("PAN", 38.0f))
                  .spacing(ui_px_12())
                  .align_items(ui::Alignment::Center));
    const auto fs = formants(p);
    for (int n = 0; n < 3; ++n) {
        const Formant& f = fs[size_t(n)];
        const bool on = f.on.value();
        auto toggle = ui::button<M>(ui::row<M>(colour_swatch<M>(formant_swatch_colour(n, on)),
                                               ui::text("F" + std::to_string(n + 1)).size(12.0f).color(formant_label_colour(n, on)))
                                        .spacing(ui_px_6())
                                        .align_items(ui::Alignment::Center));
        // The message carries the index 0..2, while the label shows 1..3.
        toggle.width(44.0f).padding(0.0f).style(formant_toggle_style).on_press(editor::ToggleFormant{uint64_t(n)});
        PulseShapeView preview;
        preview.shape = shape;
        // Zero and negative values are raised to 0.001 here and in the next line, so for these the
        // preview still gets a positive rate and frequency.
        preview.rate = std::max(rate, 0.001f);
        preview.frequency = std::max(f.freq.value(), 0.001f);
        preview.colour = formant_swatch_colour(n, on);
        // A formant that is off keeps its row, so it can be switched on again from here; its three
        // knobs are told through !on. Only the frequency is a modulation destination, at 8 + n, so
        // F3 uses 10; level and pan are plain knobs.
        grid.push(ui::row<M>(std::move(toggle), display<M>(preview),
                             modulated_knob(g, f.freq, uint8_t(dest::Formant1 + n), {"", 36.0f, true, false, !on}),
                             plain_knob(f.level, {"", 26.0f, true, false, !on}),
                             plain_knob(f.pan, {"", 26.0f, true, true, !on}))
                      .spacing(ui_px_12())
                      .align_items(ui::Alignment::Center));
    }
    return grid;
}

ui::Element<M> masking_block(const VorlixGui& g) {
    auto& p = *g.params;
    const bool random = is_random(p);
    const float prob = p.mask_prob.value();
    // Read as a bit set: bit 0 is the first step, bit 15 the last.
    const auto pattern = uint32_t(p.mask_pat.value());
    ui::Row<M> controls(ui::Axis::Horizontal);
    controls.spacing(ui_px_12()).align_items(ui::Alignment::Center);
    controls.push(segmented(p.mask, {"Burst", "Random"}, 120.0f));
    // The probability counts only in Random mode; in Burst the readout and the step flags go by
    // the pattern alone, so a badge for it would point at nothing on show.
    if (random) controls.push(route_badges(g, {dest::MaskProb}));
    controls.push(fill_space());
    controls.push(small_text(masking_readout_text(random, prob, pattern), palette::caption_text));

    ui::Row<M> steps(ui::Axis::Horizontal);
    steps.spacing(ui_px_4());
    for (uint32_t i = 0; i < 16; ++i) {
        const MaskStepFlags flags = mask_step_flags(random, prob, pattern, g.train_readout[1], i);
        auto b = ui::button<M>(ui::Element<M>(ui::space(0.0f, 0.0f)));
        // Fill width makes the 16 buttons share the row equally. The style function keeps its own
        // copy of the flags, since it is called with the button's status after this iteration has
        // ended.
        b.width(ui::kFill).height(22.0f).padding(0.0f).on_press(editor::MaskStepClicked{i}).style(
            [flags](ui::ButtonStatus s) { return mask_step_style(flags, s); });
        steps.push(std::move(b));
    }
    return ui::column<M>(caption_text<M>("Masking"), std::move(controls),
                         ui::with_id(ui::WidgetId("mask-steps"), ui::Element<M>(std::move(steps))))
        .spacing(ui_px_12());
}

ui::Element<M> formants_card(const VorlixGui& g, float rate) {
    ui::Element<M> body = ui::column<M>(formant_grid(g, rate), masking_block(g)).spacing(ui_px_12());
    auto card = titled_card<M>("Formants", subtitle_text<M>("pulsarets sharing each period"), std::move(body));
    // The three cards with a fill portion split what the fixed 96 px Out card and the gaps leave,
    // in the ratio 135:100:100. Of 670 px, Formants gets 270, Filter 200 and Amp 200.
    card.width(ui::Length::fill_portion(135)).height(ui::kFill);
    return card;
}

ui::Element<M> filter_card(const VorlixGui& g) {
    auto& p = *g.params;
    lumbrel::FilterResponseView view;
    view.height = 92.0f;
    view.cutoff = p.f_cut.value();
    view.resonance = p.f_res.value();
    view.mode = uint8_t(std::clamp(p.f_mode.index(), 0, 4));
    // The display sends messages of its own type; the map turns them into editor messages so that
    // it can sit in a column with the page's other controls. The envelope section in amp_card is
    // wrapped the same way.
    ui::Element<M> response = lumbrel::filter_response_view(view).map(wrap_param_gesture);
    ui::Element<M> body = ui::column<M>(segmented(p.f_mode, {"LP", "HP", "BP", "Notch"}), std::move(response),
                              ui::row<M>(fill_space(), modulated_knob(g, p.f_cut, dest::FilterCutoff, {"Cutoff", 44.0f}),
                                         modulated_knob(g, p.f_res, dest::FilterReso, {"Resonance", 44.0f}),
                                         plain_knob(p.f_kt, {"Key track", 44.0f}), fill_space())
                                  .spacing(ui_px_12()))
                    .spacing(ui_px_12());
    auto card = titled_card<M>("Filter", std::nullopt, std::move(body));
    card.width(ui::Length::fill_portion(100)).height(ui::kFill);
    return card;
}

ui::Element<M> amp_card(const VorlixGui& g) {
    auto& p = *g.params;
    ui::Element<M> body = lumbrel::view_env_section(p.env1, palette::accent, 92.0f, 36.0f).map(wrap_param_gesture);
    auto card = titled_card<M>("Amp", route_badges(g, {dest::Amp}), std::move(body));
    card.width(ui::Length::fill_portion(100)).height(ui::kFill);
    return card;
}

ui::Element<M> out_card(const VorlixGui& g) {
    auto& p = *g.params;
    ui::Element<M> body = ui::column<M>(ui::vertical_space(), plain_knob(p.detune, {"Detune"}), plain_knob(p.gain, {"Gain", 44.0f}),
                              ui::vertical_space())
                    .spacing(ui_px_12())
                    .width(ui::kFill)
                    .align_items(ui::Alignment::Center);
    // Pan has no knob on this card, so its badge sits in the title. The vertical spaces above and
    // below the two knobs centre them in the card's height.
    auto card = titled_card<M>("Out", route_badges(g, {dest::Pan}), std::move(body));
    card.width(96.0f).height(ui::kFill);
    return card;
}

}  // namespace

float top_row_height() {
    // 290 at scale 1; what the Rate card's scaled padding (2 × 8) and spacings (5 × 6) add on a
    // larger window, so that no card of the row spills into the next.
    return 290.0f + 2.0f * (ui_px_8() - 8.0f) + 5.0f * (ui_px_6() - 6.0f);
}

ui::Element<M> view_train_controls(const VorlixGui& g) {
    auto& p = *g.params;
    // The lambda is called on the spot to choose the first knob. Key takes the default branch, as
    // would an index outside the enum, so there is a knob in each case. Of the three choices only
    // Rate is a modulation destination.
    ui::Element<M> first = [&]() -> ui::Element<M> {
        switch (params::FundMode(p.fund.index())) {
            case params::FundMode::Free: return modulated_knob(g, p.rate, dest::Rate, {"Rate"});
            case params::FundMode::Sync: return plain_knob(p.sync_div, {"Division"});
            default: return plain_knob(p.key_oct, {"Octave"});
        }
    }();
    return ui::row<M>(std::move(first), plain_knob(p.glide, {"Glide"}), plain_knob(p.drift, {"Drift"})).spacing(0.0f);
}

ui::Element<M> view_synth_page(const VorlixGui& g) {
    const float rate = shown_train_rate(*g.params, g.train_readout[0]);
    // The top row has a fixed height and the bottom row takes the rest, so a taller window
    // enlarges only the lower cards.
    ui::Element<M> top = ui::with_id(
        ui::WidgetId("synth-top-row"),
        ui::Element<M>(
            ui::row<M>(pulsaret_card(g, rate), train_card(g), rate_card(g, rate)).spacing(3.0f).height(top_row_height())));
    ui::Element<M> bottom = ui::row<M>(formants_card(g, rate), filter_card(g), amp_card(g), out_card(g)).spacing(3.0f).height(ui::kFill);
    return ui::column<M>(std::move(top), std::move(bottom)).spacing(3.0f).height(ui::kFill);
}

// --- Texts and flags ---------------------------------------------------------------------------

std::string rate_number_text(float r) {
    // The decimals are chosen from the unrounded value, so 9.999 is still formatted with two.
    if (r < 10.0f) return fmt_fixed(r, 2);
    if (r < 1000.0f) return fmt_fixed(r, 1);
    return fmt_fixed(r, 0);
}

// Twelve notes to the octave, with 440 Hz as note 69: 880 Hz gives 81, and 450 Hz gives 69.39,
// which rounds to 69. A rate of 0 has a logarithm of minus infinity and ends at INT32_MIN; a
// negative rate gives NaN and returns 0. The checks must come before the cast, because converting
// a double outside the int range is undefined.
int32_t nearest_note(float r) {
    const double n = std::round(12.0 * std::log2(double(r) / 440.0) + 69.0);
    if (std::isnan(n)) return 0;
    if (n >= 2147483647.0) return INT32_MAX;
    if (n <= -2147483648.0) return INT32_MIN;
    return int32_t(n);
}

std::string note_name(int32_t n) {
    static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Widened because nearest_note can return INT32_MIN, from which the subtraction of 11 below
    // would overflow 32 bits.
    const int64_t wide = n;
    // The remainder of a negative number is negative in C++, so 12 is added before the second
    // remainder. The octave likewise has to round down, not towards zero. Note -1 gives index 11
    // and octave -2, so it reads "B-2"; note 69 gives index 9 and octave 4.
    const int64_t pc = ((wide % 12) + 12) % 12;
    const int64_t octave = (wide >= 0 ? wide / 12 : (wide - 11) / 12) - 1;
    return std::string(kNames[pc]) + std::to_string(octave);
}

std::string rate_unit_text(float r) {
    if (r < 20.0f) return "Hz \u00b7 " + fmt_fixed(60.0 * double(r), 0) + " /min";
    return "Hz \u00b7 " + note_name(nearest_note(r));
}

std::string train_window_text(bool random, float step) {
    if (random) return "last 8 periods";
    const uint32_t b = burst_window_start(step);
    // b counts from 0 and the text from 1: a window starting at 8 reads as periods 9 to 16.
    return "periods " + std::to_string(b + 1) + "\u2013" + std::to_string(b + 8) + " of 16";
}

std::string masking_readout_text(bool random, float probability, uint32_t pattern) {
    if (random) return fmt_fixed(100.0 * double(probability), 0) + "% of periods sound";
    // The mask keeps bits above the 16 steps out of the count: 0x0FFF gives 12.
    return std::to_string(std::popcount(pattern & 0xFFFFu)) + " of 16 periods sound";
}

// Expects i below 16. In Random the steps form a bar, not a pattern: a probability of 0.75 lights
// the first 12, the whole row is in the window and no step is current. In Burst a step is lit when
// its bit is set.
MaskStepFlags mask_step_flags(bool random, float probability, uint32_t pattern, float step, uint32_t i) {
    MaskStepFlags f;
    if (random) {
        f.lit = i < saturating_u32(std::round(16.0f * probability));
        f.in_window = true;
        return f;
    }
    f.lit = (pattern >> i) & 1u;
    const uint32_t b = burst_window_start(step);
    f.in_window = i >= b && i < b + 8;
    // A negative step means that none is playing, so the sign is tested before the conversion to
    // unsigned. Steps past the end wrap: 17 marks the second button.
    f.current = step >= 0.0f && i == saturating_u32(step) % 16;
    return f;
}

ui::ButtonStyle mask_step_style(MaskStepFlags flags, ui::ButtonStatus status) {
    ui::ButtonStyle st;
    st.text_color = palette::text;
    st.border.width = 1.0f;
    st.border.radius = ui::Radius::all(6);
    if (flags.lit) {
        // A lit step outside the window is half transparent, which sets the eight periods on
        // display apart from the other eight.
        st.background = flags.in_window ? palette::accent : palette::accent.with_alpha(0.5f);
        st.border.color = flags.in_window ? palette::accent : ui::Color::transparent();
    } else {
        st.background = palette::tab_strip_base;
        st.border.color = flags.in_window ? palette::inactive_marker : palette::divider;
    }
    // Comes last so that it replaces the border chosen above. The playing step keeps its border
    // under the pointer, since hover and press are looked at only for the others.
    if (flags.current) st.border.color = palette::text;
    else if (status == ui::ButtonStatus::Hovered || status == ui::ButtonStatus::Pressed) st.border.color = palette::secondary_text;
    return st;
}

// The status is ignored, so the toggle looks the same when hovered or pressed; on and off show in
// the colours of its swatch and label.
ui::ButtonStyle formant_toggle_style(ui::ButtonStatus) {
    ui::ButtonStyle st;
    st.text_color = palette::text;
    return st;
}

// Off is tested first, so the three formants share one grey. An n other than 0 or 1 gets F3's
// colour.
ui::Color formant_swatch_colour(int n, bool on) {
    if (!on) return palette::inactive_marker;
    return n == 0 ? palette::accent : n == 1 ? kF2 : kF3;
}

ui::Color formant_label_colour(int n, bool on) {
    if (!on) return palette::dim_label;
    return n == 0 ? palette::text : palette::secondary_text;
}

}  // namespace vorlix
