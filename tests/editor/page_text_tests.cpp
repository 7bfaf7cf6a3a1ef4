// The texts, flags and numbers of the synth page and its displays, as tables.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "src/editor/synth_page.h"
#include "src/vorlix_display/synth_displays.h"
#include "toolkit/ui/recording.h"
#include "toolkit/ui/text.h"

namespace vorlix {
namespace {

// NaN fails every ordered comparison, so plain range checks can let it slip through; the tests
// pass it in to pin the fallback.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Precision shrinks as the rate grows: 8.00, 12.5, 2000. The unit changes too: 12.5 Hz still reads
// as events per minute, while 20 Hz already reads as a note.
TEST(RateReadout, NumberAndUnitTexts) {
    struct Case {
        float rate;
        const char* number;
        const char* unit;
    } cases[] = {
        {110.0f, "110.0", "Hz \u00b7 A2"},  {27.5f, "27.5", "Hz \u00b7 A0"},   {8.0f, "8.00", "Hz \u00b7 480 /min"},
        {12.5f, "12.5", "Hz \u00b7 750 /min"}, {20.0f, "20.0", "Hz \u00b7 D#0"}, {2000.0f, "2000", "Hz \u00b7 B6"},
        {440.0f, "440.0", "Hz \u00b7 A4"},  {261.6f, "261.6", "Hz \u00b7 C4"},  {0.5f, "0.50", "Hz \u00b7 30 /min"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rate_number_text(c.rate), c.number) << c.rate;
        EXPECT_EQ(rate_unit_text(c.rate), c.unit) << c.rate;
    }
    // Exact halves round to even: 12.5 Hz is 750 /min exactly, 0.0125 × 60 reads 1.
    EXPECT_EQ(rate_unit_text(0.025f), "Hz \u00b7 2 /min");
    // Note 0 is C-1, so -1 has to floor into the octave below. C++ integer division truncates
    // towards zero and would leave it in octave -1 with a negative name index.
    EXPECT_EQ(note_name(-1), "B-2");
    EXPECT_EQ(note_name(0), "C-1");
    // Converting NaN to an integer is undefined in C++, so it needs a defined result before any
    // cast.
    EXPECT_EQ(nearest_note(kNaN), 0);
}

TEST(TrainLegend, WindowAndMaskingTexts) {
    // With the first argument true the step is ignored: step 3 still reads as the last 8 periods.
    EXPECT_EQ(train_window_text(true, 3.0f), "last 8 periods");
    // Step -1 means nothing plays, which shows the first half. Steps count from 0, so step 12 is
    // the thirteenth period and selects 9–16.
    EXPECT_EQ(train_window_text(false, -1.0f), "periods 1\u20138 of 16");
    EXPECT_EQ(train_window_text(false, 12.0f), "periods 9\u201316 of 16");
    EXPECT_EQ(masking_readout_text(true, 0.75f, 0), "75% of periods sound");
    EXPECT_EQ(masking_readout_text(true, 0.125f, 0), "12% of periods sound");  // 12.5 to even
    // With the flag false the text counts the set bits of the pattern and ignores the probability,
    // here 0.
    EXPECT_EQ(masking_readout_text(false, 0.0f, 0xFFFF), "16 of 16 periods sound");
    EXPECT_EQ(masking_readout_text(false, 0.0f, 0), "0 of 16 periods sound");
}

// The box a display text covers: centred vertically on its anchor, aligned at its x.
ui::Rect text_box(const ui::draw::FillText& t) {
    // Measures with the label's own font, size and line height, so the box matches what was drawn.
    // A right-aligned text 40 wide anchored at x = 100 starts at 60.
    const ui::Size s = ui::measure_text(t.text, t.style.font, t.style.size, t.style.line_height);
    const float left = t.style.align_x == ui::HAlign::Left     ? t.anchor.x
                       : t.style.align_x == ui::HAlign::Center ? t.anchor.x - s.width / 2.0f
                                                               : t.anchor.x - s.width;
    return {left, t.anchor.y - s.height / 2.0f, s.width, s.height};
}

// Draws each case into a recording and finds the labels by their text, then checks that the pulse
// label overlaps no "masked" label and moves only when it has to.
TEST(TrainDisplay, MaskedAndPulseLabelsBothRead) {
    struct Case {
        float width;
        float rate;
        float freq;
        uint8_t masked;  // bit k: period k is masked
        bool moved;      // the pulse label has to leave its line
    } cases[] = {
        {600.0f, 100.0f, 800.0f, 0b00000001, true},   // short pulse under a masked first period
        {600.0f, 100.0f, 800.0f, 0b11111110, false},  // the first period plays: nothing in the way
        {600.0f, 100.0f, 100.0f, 0b00000010, true},   // a whole-period pulse: its label sits in period 1
        {600.0f, 100.0f, 100.0f, 0b00000001, false},
        {320.0f, 50.0f, 400.0f, 0b00000011, true},    // a narrow display
        {1200.0f, 10.0f, 5000.0f, 0b10000000, false},
    };
    for (const Case& c : cases) {
        TrainView v;
        v.rate = c.rate;
        v.formants[0] = {c.freq, 1.0f, true};
        // The table stores masked periods but the view wants sounding ones, so the bit is
        // inverted: 0b00000010 silences period 1 alone.
        for (size_t k = 0; k < 8; ++k) v.sounding[k] = !(c.masked & (1u << k));
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        const ui::Rect bounds{0.0f, 0.0f, c.width, 200.0f};
        draw_train_display(canvas, bounds, v);
        const ui::draw::FillText* pulse = nullptr;
        std::vector<const ui::draw::FillText*> masked;
        // The pointers refer to commands held by the recording, so it has to outlive them.
        for (const auto* t : rec.all<ui::draw::FillText>()) {
            if (t->text.starts_with("d = ")) pulse = t;
            if (t->text == "masked") masked.push_back(t);
        }
        // Must be an ASSERT: the pointer is dereferenced on the next line.
        ASSERT_NE(pulse, nullptr);
        const ui::Rect d = text_box(*pulse);
        for (const auto* m : masked) EXPECT_FALSE(d.intersects(text_box(*m))) << c.width << " " << int(c.masked);
        // The label's usual line is y = 186 in a display 200 high; when blocked it moves up 24, to
        // 162. Checking the unmoved cases too catches a label that always dodges.
        EXPECT_EQ(pulse->anchor.y, c.moved ? 162.0f : 186.0f) << c.width << " " << int(c.masked);
        EXPECT_LE(d.bottom(), 200.0f);
    }
}

TEST(MaskSteps, LitInWindowAndCurrentByMode) {
    // Passes an empty pattern, so whatever is lit comes from the probability alone.
    auto lit_count = [](float prob) {
        int n = 0;
        for (uint32_t i = 0; i < 16; ++i) n += mask_step_flags(true, prob, 0, -1.0f, i).lit;
        return n;
    };
    // The count is the probability times 16, rounded to nearest: 0.75 gives 12, 0.03 gives 0.48
    // and so 0, 0.97 gives 15.52 and so 16.
    EXPECT_EQ(lit_count(0.75f), 12);
    EXPECT_EQ(lit_count(0.03f), 0);
    EXPECT_EQ(lit_count(0.97f), 16);
    EXPECT_EQ(lit_count(kNaN), 0);
    // The flags read lit, in window, current, in that order.
    EXPECT_EQ(mask_step_flags(true, 0.5f, 0, 4.0f, 3), (MaskStepFlags{true, true, false}));

    struct Case {
        uint32_t pattern;
        float step;
        uint32_t i;
        MaskStepFlags flags;
    } cases[] = {
        {0xFFFF, -1.0f, 0, {true, true, false}},  {0xFFFF, -1.0f, 8, {true, false, false}},
        {0x0000, -1.0f, 3, {false, true, false}}, {0x0000, 11.0f, 11, {false, true, true}},
        {0x0800, 11.0f, 11, {true, true, true}},  {0x0001, 11.0f, 0, {true, false, false}},
    };
    // In pattern mode bit i lights step i, and the window is the half holding the playing step.
    // With step 11, index 11 is in the window and index 0 is not; 0x0800 is bit 11. Idle, at -1,
    // the window is the first half.
    for (const Case& c : cases) EXPECT_EQ(mask_step_flags(false, 0.0f, c.pattern, c.step, c.i), c.flags) << c.i;
}

// The fill tells whether a step is lit, at half opacity outside the window. The border carries the
// state of unlit steps.
TEST(MaskSteps, StyleByFlagsAndStatus) {
    using S = ui::ButtonStatus;
    const ui::Color accent = ui::rgb(255, 138, 61);
    EXPECT_EQ(mask_step_style({true, true, false}, S::Active).background, ui::Background(accent));
    EXPECT_EQ(mask_step_style({true, false, false}, S::Active).background, ui::Background(accent.with_alpha(0.5f)));
    EXPECT_EQ(mask_step_style({true, false, false}, S::Active).border.color, ui::Color::transparent());
    EXPECT_EQ(mask_step_style({false, true, false}, S::Active).border.color, ui::rgb(58, 63, 70));
    EXPECT_EQ(mask_step_style({false, false, false}, S::Active).border.color, ui::rgb(36, 40, 45));
    EXPECT_EQ(mask_step_style({false, false, false}, S::Hovered).border.color, ui::rgb(154, 160, 168));
    // Being current outranks hover: the border is brighter than the plain hover colour above, so
    // the cursor does not hide the playing step.
    EXPECT_EQ(mask_step_style({false, true, true}, S::Hovered).border.color, ui::rgb(233, 235, 238));
}

// Three significant digits, with the unit chosen before rounding: 0.9999 s is below one second, so
// its 999.9 ms rounds to "1000 ms" instead of becoming "1.00 s".
TEST(Displays, TimeLabels) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {{2.0f, "2.00 s"},       {0.125f, "125 ms"},    {0.0125f, "12.5 ms"}, {0.00255f, "2.55 ms"},
                 {0.9999f, "1000 ms"},   {1.0f, "1.00 s"},      {1.0f / 392.0f, "2.55 ms"}};
    for (const Case& c : cases) EXPECT_EQ(format_display_number(c.t), c.text) << c.t;
}

TEST(Displays, RateAxisAndPreviews) {
    // The axis runs from 0.05 to 5000, and 20 has to land on the shared tone fraction. NaN goes to
    // the left end, so it cannot become a coordinate.
    EXPECT_FLOAT_EQ(rate_axis_fraction(0.05f), 0.0f);
    EXPECT_FLOAT_EQ(rate_axis_fraction(5000.0f), 1.0f);
    EXPECT_NEAR(rate_axis_fraction(20.0f), kRateAxisToneFraction, 1e-5f);
    EXPECT_FLOAT_EQ(rate_axis_fraction(kNaN), 0.0f);
    EXPECT_EQ(wave_preview_value(2, 0.5f), 1.0f);
    EXPECT_NEAR(wave_preview_value(0, 0.25f), 1.0f, 1e-6f);
    EXPECT_NEAR(mod_wave_preview_value(1, 0.25f), 1.0f, 1e-6f);
    EXPECT_NEAR(mod_wave_preview_value(1, 0.75f), -1.0f, 1e-6f);
    // A clamp built on comparisons would hand NaN back, hence the separate check.
    EXPECT_FLOAT_EQ(fade(kNaN), 0.0f);
    EXPECT_FLOAT_EQ(fade(0.5f), 0.5f);
}

TEST(Displays, TrainSnapshotSoundingPeriods) {
    auto p = params::new_instrument_params();
    // Idle Random masking spreads the probability evenly.
    p->mask.set_index(int(params::MaskMode::Random));
    struct Case {
        float prob;
        std::array<bool, 8> sounding;
    } cases[] = {{0.0f, {0, 0, 0, 0, 0, 0, 0, 0}},
                 {0.95f, {1, 1, 1, 1, 1, 1, 1, 1}},
                 {0.5f, {0, 1, 0, 1, 1, 0, 1, 0}},
                 {0.75f, {1, 1, 0, 1, 1, 1, 1, 0}}};
    for (const Case& c : cases) {
        // The readout passed below holds rate, step and history; step -1 marks it idle. A
        // probability of 0.5 sounds 4 of the 8 shown periods, 0.75 sounds 6.
        p->mask_prob.set_plain(c.prob);
        EXPECT_EQ(fill_train_snapshot(*p, {0.0f, -1.0f, 0.0f}).sounding, c.sounding) << c.prob;
    }
    // Random while playing: the history, oldest left.
    EXPECT_EQ(fill_train_snapshot(*p, {8.0f, 2.0f, float(0b10000001)}).sounding,
              (std::array<bool, 8>{1, 0, 0, 0, 0, 0, 0, 1}));
    // Burst: the half of the pattern that plays.
    p->mask.set_index(int(params::MaskMode::Burst));
    // Only bits 0 to 7 are set, so the two halves differ fully: idle shows the first, all
    // sounding, and step 9 the second, all silent.
    p->mask_pat.set_value(0x00FF);
    EXPECT_EQ(fill_train_snapshot(*p, {0.0f, -1.0f, 0.0f}).sounding, (std::array<bool, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(fill_train_snapshot(*p, {0.0f, 9.0f, 0.0f}).sounding, (std::array<bool, 8>{}));
}

TEST(Displays, IdleRateByFundamental) {
    auto p = params::new_instrument_params();
    // A reported rate of 0 means no train is running, so the rate comes from the settings: 110 Hz,
    // and two octaves down 110 / 4 = 27.5. A running rate, as with 8 below, overrides them.
    EXPECT_FLOAT_EQ(shown_train_rate(*p, 0.0f), 110.0f);
    p->key_oct.set_value(-2);
    EXPECT_FLOAT_EQ(shown_train_rate(*p, 0.0f), 27.5f);
    EXPECT_FLOAT_EQ(shown_train_rate(*p, 8.0f), 8.0f);
    p->fund.set_index(int(params::FundMode::Sync));
    p->sync_div.set_index(int(params::RateDivision::Quarter));
    // A quarter at 2 Hz corresponds to 120 beats per minute; a whole note lasts four of those
    // beats, giving 0.5 Hz.
    EXPECT_FLOAT_EQ(shown_train_rate(*p, 0.0f), 2.0f);
    p->sync_div.set_index(int(params::RateDivision::Whole));
    EXPECT_FLOAT_EQ(shown_train_rate(*p, 0.0f), 0.5f);
    p->fund.set_index(int(params::FundMode::Free));
    p->rate.set_plain(8.0f);
    EXPECT_FLOAT_EQ(idle_train_rate(*p), 8.0f);
    // A NaN rate in the readout counts as idle and falls back to the rate parameter instead of
    // reaching the display.
    EXPECT_FLOAT_EQ(fill_train_snapshot(*p, {kNaN, -1.0f, 0.0f}).rate, 8.0f);
}

TEST(Displays, ScopeColumnsCoverTheWindow) {
    std::array<float, korvane::OscBuffer::kWindow> samples{};
    // The step at sample 512 gives each side its own level, and -2 lies outside the drawable
    // range, so the low side must come back clipped to -1.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = i < 512 ? -2.0f : 0.5f;
    auto one = scope_columns(samples, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].lo, -1.0f);
    EXPECT_FLOAT_EQ(one[0].hi, 0.5f);
    auto two = scope_columns(samples, 2);
    // The columns must split exactly at 512: one stray sample would raise the first column's high
    // to 0.5 or drop the second's low to -1.
    EXPECT_FLOAT_EQ(two[0].hi, -1.0f);
    EXPECT_FLOAT_EQ(two[1].lo, 0.5f);
    // Zero columns still yields one, so a display with no width gets a non-empty result.
    EXPECT_EQ(scope_columns(samples, 0).size(), 1u);
}

}  // namespace
}  // namespace vorlix
