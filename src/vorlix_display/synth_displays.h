#pragma once
// The synthesis displays: one pulsaret with its window, eight periods of the pulse train, the
// rate on an axis from rhythm to tone, one formant's period in miniature, and the output scope.
// Each is a stateless widget redrawn from its record; the maths lives in pure functions here so
// that tests check the numbers and the draw code only maps them to pixels. GUI thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/osc_buffer.h"
#include "src/engine/pulsaret.h"
#include "src/params/instrument_params.h"
#include "toolkit/ui/canvas.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace vorlix {

struct TrainFormant {
    float frequency = 0.0f;  // Hz
    float level = 1.0f;      // linear gain
    bool on = false;
};

struct PulsaretView {
    ui::Length width = ui::kFill;
    ui::Length height = 72.0f;
    PulsaretShape shape;
    float frequency = 440.0f;  // Hz: evaluation frequency, sizes the edge fades
};

struct TrainView {
    ui::Length width = ui::kFill;
    ui::Length height = 200.0f;
    std::array<bool, 8> sounding{};
    std::array<TrainFormant, 3> formants{};
    PulsaretShape shape;
    float rate = 1.0f;  // Hz, never below 0.001
};

struct RateAxisView {
    ui::Length width = 160.0f;
    ui::Length height = 46.0f;
    float rate = 1.0f;
};

struct PulseShapeView {
    ui::Length width = ui::kFill;
    ui::Length height = 40.0f;
    PulsaretShape shape;
    float rate = 1.0f;
    float frequency = 440.0f;
    ui::Color colour;
};

struct ScopeView {
    ui::Length width = 112.0f;
    ui::Length height = 32.0f;
    std::shared_ptr<korvane::OscBuffer> scope;
    ui::Color colour;
};

// --- Pure maths -------------------------------------------------------------------------------

// The pulsaret shape of the parameters (a wave or window index of 4 or more counts as 0).
PulsaretShape pulsaret_shape_of(const params::InstrumentParams& p);
// The train rate while no readout has arrived: Sync by division at 120 BPM, Free the rate,
// Key 110 · 2^octave.
float idle_train_rate(const params::InstrumentParams& p);
// The rate the displays show: the readout's when above 0, else the idle rate.
float shown_train_rate(const params::InstrumentParams& p, float readout_rate);
// The record of the train display, from the parameters and the readout (rate, step, history).
TrainView fill_train_snapshot(const params::InstrumentParams& p, const std::array<float, 3>& readout);
// The first half (0) or second half (8) of the burst pattern that plays at readout step `step`.
uint32_t burst_window_start(float step);
// Float to unsigned 32-bit, saturating; negative or NaN gives 0.
uint32_t saturating_u32(float x);

// The raised-cosine fade: 0 below 0 (and for NaN), 1 above 1.
float fade(float x);
// The window envelope at phase t for a shape at `frequency`.
float window_shape_value(const PulsaretShape& shape, float t, float frequency);
// The display's pulsaret sample: evaluated at the sample rate 1e9 with the fixed seed.
float display_pulsaret(const PulsaretShape& shape, float t, float frequency);

// The train period label "p = …" and pulse label "d = …" time text.
std::string format_display_number(float seconds);
// The pulse label's left edge from the display's left, for a pulse `duty_width` wide.
float pulse_label_left(float width, float duty_width);
// True when the pulse label, on the line of the "masked" labels, would print over one of them;
// it then goes above its bracket.
bool pulse_label_meets_masked(const TrainView& v, float width, float duty_width, std::string_view label);
// x of the rate marker on an axis 0.1 Hz .. 2 kHz, as a fraction 0..1.
float rate_axis_fraction(float rate);
inline constexpr float kRateAxisToneFraction = 0.534995079f;  // 20 Hz on that axis

float wave_preview_value(int wave, float x);
float mod_wave_preview_value(int shape, float x);

// The scope's columns: for each of `columns` columns, the lowest and highest sample of its range.
struct ScopeColumn {
    float lo = 0.0f;
    float hi = 0.0f;
};
using ScopeSamples = std::array<float, korvane::OscBuffer::kWindow>;
std::vector<ScopeColumn> scope_columns(const ScopeSamples& samples, uint32_t columns);

// --- Drawing ------------------------------------------------------------------------------------

void draw_pulsaret_display(ui::Canvas& c, const ui::Rect& b, const PulsaretView& v);
void draw_train_display(ui::Canvas& c, const ui::Rect& b, const TrainView& v);
void draw_rate_axis(ui::Canvas& c, const ui::Rect& b, const RateAxisView& v);
void draw_shape_preview(ui::Canvas& c, const ui::Rect& b, const PulseShapeView& v);
void draw_scope(ui::Canvas& c, const ui::Rect& b, const ScopeView& v);
// The scope drawn from samples already taken (none: the centre line only).
void draw_scope(ui::Canvas& c, const ui::Rect& b, const ScopeView& v, const ScopeSamples* samples);

inline void draw_view(ui::Canvas& c, const ui::Rect& b, const PulsaretView& v) { draw_pulsaret_display(c, b, v); }
inline void draw_view(ui::Canvas& c, const ui::Rect& b, const TrainView& v) { draw_train_display(c, b, v); }
inline void draw_view(ui::Canvas& c, const ui::Rect& b, const RateAxisView& v) { draw_rate_axis(c, b, v); }
inline void draw_view(ui::Canvas& c, const ui::Rect& b, const PulseShapeView& v) { draw_shape_preview(c, b, v); }
inline void draw_view(ui::Canvas& c, const ui::Rect& b, const ScopeView& v) { draw_scope(c, b, v); }

// A display record as a canvas program: no state, no input.
template <class R>
struct DisplayProgram {
    struct State {};
    R record;
    void draw(State&, ui::Canvas& c, const ui::Rect& b, ui::Cursor) const { draw_view(c, b, record); }
};

// The scope shows what the ring holds when it draws: it keeps the samples it drew and asks for a
// new frame when the ring holds others (so a tick with a silent ring draws nothing).
struct ScopeProgram {
    struct State {
        ScopeSamples drawn{};
    };
    ScopeView record;
    void draw(State& s, ui::Canvas& c, const ui::Rect& b, ui::Cursor) const {
        if (!record.scope) return draw_scope(c, b, record, nullptr);
        s.drawn = korvane::snapshot_scope(*record.scope);
        draw_scope(c, b, record, &s.drawn);
    }
    template <class M>
    ui::Status update(State& s, const ui::Event&, const ui::Rect&, ui::Cursor, ui::Shell<M>& shell) const {
        if (record.scope && korvane::snapshot_scope(*record.scope) != s.drawn) shell.request_redraw();
        return ui::Status::Ignored;
    }
};

template <class R>
struct ProgramOfDisplay {
    using type = DisplayProgram<R>;
};
template <>
struct ProgramOfDisplay<ScopeView> {
    using type = ScopeProgram;
};

// The widget of a display record, sized by its width and height.
template <class M, class R>
ui::Element<M> display(R v) {
    const ui::Length w = v.width, h = v.height;
    return ui::canvas<M>(typename ProgramOfDisplay<R>::type{std::move(v)}, w, h);
}

}  // namespace vorlix
