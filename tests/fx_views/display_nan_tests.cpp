// No display ever draws a NaN: every display drawn with values that are not numbers (a corrupt
// parameter, a modulation lookup gone wrong) records only finite geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumbrel/fx_displays/xy_pad.h"
#include "lumbrel/panels/fx_panel.h"
#include "tests/fx_views/display_harness.h"
#include "tests/support/wait.h"

namespace {

using namespace fx_test;
namespace kfx = korvane::params::fx;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool finite(ui::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(const ui::Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
// Each value in each command's v is tested, so one bad coordinate fails the whole path, while a
// path with no commands counts as finite.
bool finite(const ui::Path& path) {
    for (const auto& c : path.commands())
        for (float v : c.v)
            if (!std::isfinite(v)) return false;
    return true;
}

::testing::AssertionResult all_finite(const ui::Recording& rec) {
    size_t i = 0;
    for (const auto& c : rec.commands) {
        bool ok = true;
        // A command that is none of these four kinds keeps ok true and passes unexamined. Of a
        // quad only the bounds are tested, and of a text only the anchor.
        if (auto* f = std::get_if<ui::draw::FillPath>(&c)) ok = finite(f->path);
        else if (auto* s = std::get_if<ui::draw::StrokePath>(&c)) ok = finite(s->path);
        else if (auto* q = std::get_if<ui::draw::FillQuad>(&c)) ok = finite(q->quad.bounds);
        else if (auto* t = std::get_if<ui::draw::FillText>(&c)) ok = finite(t->anchor);
        if (!ok) return ::testing::AssertionFailure() << "command " << i << " is not finite";
        // Counted for unexamined commands too, so the number in the failure message is the
        // position in rec.commands.
        ++i;
    }
    // An empty recording also ends here as a success, so a caller that needs something drawn must
    // check for that itself.
    return ::testing::AssertionSuccess();
}

// With `settled`, the frame that a display asks for after its first (the Reverb's profile, worked
// out in the background), or an empty recording when none is asked for by the deadline.
ui::Recording draw(std::function<ui::Element<ParamGesture>()> make, bool settled = false) {
    DisplayUi ui(std::move(make));
    ui.move({200.0f, 100.0f});
    ui::Recording rec;
    ui::RecordingCanvas canvas(rec);
    ui.ui->draw(canvas);
    if (!settled) return rec;
    // Takes a request left over from the first frame, so that the wait below answers to a later
    // one.
    ui.ui->take_redraw();
    // The canvas keeps writing into this same recording, so the first frame's commands must go
    // before the second draw.
    rec.commands.clear();
    if (test_support::wait_until([&] { return ui.ui->take_redraw(); }, [&] { ui.move({200.0f, 100.0f}); }))
        ui.ui->draw(canvas);
    return rec;
}

TEST(DisplaysWithoutNumbers, DrawOnlyFiniteGeometry) {
    // Infinities are tried beside NaN because they fail differently: a clamp made of comparisons
    // stops an infinity but can let NaN through, while inf - inf or 0 * inf turns into NaN further
    // on.
    for (float bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        FilterResponseView f;
        f.cutoff = bad;
        f.resonance = bad;
        // The lambda holds f by reference, which works because the DisplayUi that calls it lives
        // only inside draw.
        EXPECT_TRUE(all_finite(draw([&] { return filter_response_view(f); })));

        DistortionView d;
        d.values = {bad, bad, bad, bad, bad, bad, bad, 2};
        EXPECT_TRUE(all_finite(draw([&] { return distortion_view(d); })));

        ChorusView c;
        c.values = {bad, bad, bad, bad, bad, bad, bad, 3, false};
        EXPECT_TRUE(all_finite(draw([&] { return chorus_view(c); })));

        FlangerView fl;
        fl.values = {bad, bad, bad, bad, bad, bad, bad, true};
        EXPECT_TRUE(all_finite(draw([&] { return flanger_view(fl); })));

        DelayTapsView dt;
        dt.time = bad;
        dt.feedback = bad;
        EXPECT_TRUE(all_finite(draw([&] { return delay_taps_view(dt); })));

        ReverbEchoView r;
        r.values = {bad, bad, bad, bad, 1};
        const ui::Recording reverb = draw([&] { return reverb_echo_view(r); }, true);
        // Needed beside the next check, since all_finite accepts a recording with no commands.
        EXPECT_FALSE(reverb.commands.empty()) << "the profile never arrived";
        EXPECT_TRUE(all_finite(reverb));

        RotaryPadView ro;
        ro.distance = bad;
        ro.spread = bad;
        ro.rotor = {true, bad, bad};
        EXPECT_TRUE(all_finite(draw([&] { return rotary_pad_view(ro); })));

        FxParams fx = kfx::default_fx_params();
        XyPadView xy;
        // Plain pointers into fx, which has to outlive the draw. The parameters keep their default
        // values; only the modulated position is bad.
        xy.x_param = fx.reverb.size.get();
        xy.y_param = fx.reverb.damp.get();
        xy.modulated_x = bad;
        xy.modulated_y = bad;
        EXPECT_TRUE(all_finite(draw([&] { return xy_pad_view(xy); })));
    }
}

}  // namespace
