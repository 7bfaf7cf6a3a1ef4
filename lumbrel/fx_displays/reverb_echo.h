#pragma once
// What the reverb does with one impulse: the peak level of its wet output over two seconds, left
// upward and right downward on a 54-dB scale, with the pre-delay's marker and handle.
#include <functional>
#include <optional>
#include <utility>

#include "framework/params/param.h"
#include "lumbrel/fx_displays/fx_display.h"
#include "lumbrel/fx_displays/reverb_echo_math.h"
#include "lumbrel/style/palette.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/background_task.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/widget.h"

namespace lumbrel {

// The echo profile a display keeps. Every key is computed by a background task (a run takes
// longer than a frame): the last profile stays shown until the new one is ready, and before the
// first there is none. A dropped cache cancels its run, which gives up within a bin of frames
// instead of running to its end.
class ReverbProfileCache {
public:
    // What a background run does: `compute_reverb_profile`, or a stand-in in tests.
    using Job = std::function<std::optional<ReverbProfile>(const ReverbProfileKey&, float pre_delay_seconds,
                                                           const std::atomic<bool>& cancelled)>;

    ReverbProfileCache();
    explicit ReverbProfileCache(Job job);

    // The profile to show for `v` (nothing before the first is ready); starts a run when the
    // key changed.
    const ReverbProfile* profile_for(const ReverbEchoValues& v);
    // A background run has finished and waits to be shown.
    bool result_waiting() const { return run_.ready(); }
    // The key of the profile shown.
    std::optional<ReverbProfileKey> shown_key() const;
    int computations() const { return computations_; }

private:
    void adopt_finished_run();

    Job job_;
    std::optional<std::pair<ReverbProfileKey, ReverbProfile>> cached_;
    ui::BackgroundTask<ReverbProfile> run_;
    ReverbProfileKey run_key_{};
    int computations_ = 0;
};

struct ReverbEchoView {
    ui::Length width = ui::kFill;
    ui::Length height = ui::kFill;
    plug::FloatParam* pre_delay_param = nullptr;  // none: no handle, no input
    ui::Color left_color = palette::accent;
    ui::Color right_color = display_colors::kSecond;
    ReverbEchoValues values;
};

ui::Element<ParamGesture> reverb_echo_view(const ReverbEchoView& view);

}  // namespace lumbrel
