// A saved state restored while a parameter drag is open, for every widget that drags a value
// other than the knob: the restore wins. The release (the window reports the pointer where it is
// first) sends no value from before it, the gesture still ends once, and moving on drags from the
// restored value.
#include <string>

#include "lumbrel/modulation/envelope_view.h"
#include "lumbrel/modulation/lfo_shape_view.h"
#include "lumbrel/widgets/param_slider.h"
#include "tests/widgets/kit_fixture.h"

namespace {
using namespace kit_test;

// The parameters the dragged views edit; every float 0..1 at 0.5, the sync division on 4.
struct Dragged {
    Params kit;
    plug::FloatParam attack{"Attack", 0.5f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::FloatParam decay{"Decay", 0.5f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::FloatParam sustain{"Sustain", 0.5f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::FloatParam release{"Release", 0.5f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::FloatParam rate{"Rate", 0.5f, plug::FloatRange::linear(0.0f, 1.0f)};
    plug::EnumParam sync{"Sync", 4, divisions()};

    static std::vector<plug::EnumVariant> divisions() {
        std::vector<plug::EnumVariant> out{{"free", "Free", "free"}};
        for (int i = 1; i <= 12; ++i) out.push_back({std::to_string(i), std::to_string(i), std::to_string(i)});
        return out;
    }
    // As a state load does: every parameter counts the restore, also those it leaves alone.
    void mark_restored() {
        for (plug::Param* p : std::initializer_list<plug::Param*>{&kit.cutoff, &kit.octave, &kit.wave, &kit.on, &kit.amount,
                                                                  &attack, &decay, &sustain, &release, &rate, &sync})
            p->mark_restored();
    }
};

lumbrel::EnvelopeView envelope(Dragged& d) {
    // At the origin, 224 × 92: a plot 200 wide and 68 high, each stage a 52 px sweep.
    return {ui::Length::fixed(224), ui::Length::fixed(92), {&d.attack}, {&d.decay}, {&d.sustain}, {&d.release}};
}
ui::Point envelope_handle(Dragged& d, int handle) {
    return lumbrel::envelope_view_curve(envelope(d), {0, 0, 224, 92}).handle(handle);
}
lumbrel::LfoShapeView lfo(Dragged& d, bool synced) {
    lumbrel::LfoShapeView v;
    v.width = ui::Length::fixed(200);  // at the origin, 200 × 64
    v.rate_param = ParamRef{&d.rate};
    if (synced) v.sync_param = ParamRef{&d.sync};
    return v;
}

// A move by (dx, dy) as a window reports it: after a locked drag's warp, first the pointer back
// at the press point.
void step(Harness& h, ui::Point by) {
    ui::Point from = h.ui().cursor().position().value_or(ui::Point{});
    if (h.cursor.take_warp()) {
        from = h.pressed_at;
        h.move(from.x, from.y);
    }
    h.move(from.x + by.x, from.y + by.y);
}
// The pointer reported where it is, as a window does before every release and after a warp.
void report(Harness& h) {
    const ui::Point at = h.cursor.take_warp() ? h.pressed_at : h.ui().cursor().position().value_or(ui::Point{});
    h.move(at.x, at.y);
}

struct Loaded {
    plug::Param& (*param)(Dragged&);
    float normalized;
};
struct Sent {
    plug::Param& (*param)(Dragged&);
    Kind kind;
    float normalized;
};

struct RestoreRow {
    const char* name;
    ui::Element<ParamGesture> (*view)(Dragged&);
    ui::Point (*press_at)(Dragged&);
    bool shift;
    ui::Point by;  // one step of the drag
    std::vector<plug::Param& (*)(Dragged&)> begun;
    std::vector<Sent> first;  // the first step
    std::vector<Loaded> loaded;
    std::vector<Sent> after;  // the same step again after the load
};

plug::Param& cutoff(Dragged& d) { return d.kit.cutoff; }
plug::Param& attack(Dragged& d) { return d.attack; }
plug::Param& decay(Dragged& d) { return d.decay; }
plug::Param& sustain(Dragged& d) { return d.sustain; }
plug::Param& rate(Dragged& d) { return d.rate; }
plug::Param& sync(Dragged& d) { return d.sync; }

ui::Element<ParamGesture> slider_view(Dragged& d) {
    lumbrel::ParamSlider s;
    s.param = {&d.kit.cutoff};
    s.width = 212;  // at the origin, 12 high: the track runs from 6 to 206
    return lumbrel::param_slider(s);
}

TEST(DragRestore, AStateRestoredMidDragIsTheDragsNewStart) {
    constexpr float kStage = 10.0f / 52.0f, kLevel = 10.0f / 68.0f;
    const RestoreRow rows[] = {
        {"a slider drag, which sets the value under the pointer", slider_view,
         [](Dragged&) { return ui::Point{106, 6}; }, false, {40, 0}, {cutoff}, {{cutoff, Kind::Set, 0.7f}},
         {{cutoff, 0.3f}}, {{cutoff, Kind::Set, 0.5f}}},
        {"a fine slider drag", slider_view, [](Dragged&) { return ui::Point{50, 6}; }, true, {100, 0}, {cutoff},
         {{cutoff, Kind::Set, 0.55f}}, {{cutoff, 0.3f}}, {{cutoff, Kind::Set, 0.35f}}},
        {"an envelope's attack point", [](Dragged& d) { return lumbrel::envelope_view(envelope(d)); },
         [](Dragged& d) { return envelope_handle(d, 0); }, false, {10, 0}, {attack},
         {{attack, Kind::Set, 0.5f + kStage}}, {{attack, 0.2f}}, {{attack, Kind::Set, 0.2f + kStage}}},
        {"an envelope's decay and sustain point", [](Dragged& d) { return lumbrel::envelope_view(envelope(d)); },
         [](Dragged& d) { return envelope_handle(d, 1); }, false, {10, -10}, {decay, sustain},
         {{decay, Kind::Set, 0.5f + kStage}, {sustain, Kind::Set, 0.5f + kLevel}}, {{decay, 0.2f}, {sustain, 0.8f}},
         {{decay, Kind::Set, 0.2f + kStage}, {sustain, Kind::Set, 0.8f + kLevel}}},
        {"an LFO's rate, dragged on its shape", [](Dragged& d) { return lumbrel::lfo_shape_view(lfo(d, false)); },
         [](Dragged&) { return ui::Point{100, 32}; }, false, {-30, 0}, {rate}, {{rate, Kind::Set, 0.6f}},
         {{rate, 0.2f}}, {{rate, Kind::Set, 0.3f}}},
        {"a synced LFO's division, dragged on its shape",
         [](Dragged& d) { return lumbrel::lfo_shape_view(lfo(d, true)); }, [](Dragged&) { return ui::Point{100, 32}; },
         false, {24, 0}, {}, {{sync, Kind::SetOnce, 5.0f / 12.0f}}, {{sync, 2.0f / 12.0f}},
         {{sync, Kind::SetOnce, 3.0f / 12.0f}}},
    };
    for (const RestoreRow& row : rows) {
        for (const bool moved_on : {false, true}) {
            for (const bool locked : {true, false}) {
                const std::string name = std::string(row.name) + (moved_on ? ", moved on" : ", released at once") +
                                         (locked ? "" : " (pointer unreadable)");
                Dragged d;
                Harness h([&] { return row.view(d); });
                h.cursor.readable = locked;
                if (row.shift) h.modifiers(true, false);
                const ui::Point at = row.press_at(d);
                h.move(at.x, at.y);
                h.press();
                step(h, row.by);
                for (const Loaded& l : row.loaded) l.param(d).set_normalized(l.normalized);
                d.mark_restored();
                if (moved_on) step(h, row.by);
                report(h);
                h.release();

                std::vector<ParamGesture> expected;
                for (auto p : row.begun) expected.push_back(ParamGesture::begin({&p(d)}));
                for (const Sent& s : row.first) expected.push_back({s.kind, {&s.param(d)}, s.normalized});
                if (moved_on)
                    for (const Sent& s : row.after) expected.push_back({s.kind, {&s.param(d)}, s.normalized});
                for (auto p : row.begun) expected.push_back(ParamGesture::end({&p(d)}));
                expect_gestures(h.received(), expected, name);
                EXPECT_EQ(balance_error(h.received()), "") << name;
                EXPECT_TRUE(h.cursor.visible()) << name;
                // Nothing came back from before the load: each parameter holds the loaded value or
                // the step from it.
                const std::vector<Sent>& last = moved_on ? row.after : std::vector<Sent>{};
                for (const Loaded& l : row.loaded) {
                    float want = l.normalized;
                    for (const Sent& s : last)
                        if (&s.param(d) == &l.param(d)) want = s.normalized;
                    EXPECT_NEAR(l.param(d).normalized_value(), want, 1e-5f) << name << ": " << l.param(d).name();
                }
            }
        }
    }
}

}  // namespace
