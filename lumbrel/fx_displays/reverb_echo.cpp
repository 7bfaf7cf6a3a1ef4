/*
 * Draws the reverb's echo profile as bars around a centre line and lets the user drag the
 * pre-delay. Each draw asks the cache for a profile; the cache first takes over a finished
 * background run, then starts another if the settings have moved on, and hands back what it has.
 * The update step closes the loop: it sees a waiting result and requests the redraw in which the
 * cache will adopt it.
 */
#include "lumbrel/fx_displays/reverb_echo.h"

#include <algorithm>
#include <cmath>

#include "lumbrel/fx_displays/display_draw.h"
#include "lumbrel/fx_displays/display_handles.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

ReverbProfileCache::ReverbProfileCache()
    : ReverbProfileCache([](const ReverbProfileKey& key, float pre_delay, const std::atomic<bool>& cancelled) {
          return compute_reverb_profile(key, pre_delay, cancelled);
      }) {}

ReverbProfileCache::ReverbProfileCache(Job job) : job_(std::move(job)) {}

std::optional<ReverbProfileKey> ReverbProfileCache::shown_key() const {
    return cached_ ? std::optional<ReverbProfileKey>(cached_->first) : std::nullopt;
}

// Does nothing while a run is still working. The result is stored under run_key_, the key the run
// was started with, because the wanted key may have changed since.
void ReverbProfileCache::adopt_finished_run() {
    if (!run_.ready()) return;
    // A run that gave nothing leaves the shown profile; the next draw asks again.
    if (auto profile = run_.take()) {
        cached_.emplace(run_key_, *profile);
        ++computations_;
    }
}

// Adopting comes first, so a finished run is shown by this very call and its key is compared with
// the wanted one. If settings go from A to B to C while A is computed, A is shown when it
// finishes, C starts next, and B is skipped. The returned pointer leads into the cache and holds
// only until a later call adopts another result.
const ReverbProfile* ReverbProfileCache::profile_for(const ReverbEchoValues& v) {
    adopt_finished_run();
    const ReverbProfileKey key = reverb_profile_key(v);
    // One run at a time; the key wanted when it finishes starts the next.
    if ((!cached_ || cached_->first != key) && !run_.pending()) {
        // Must be recorded together with the start of the run, since adopt_finished_run later
        // labels the result with it.
        run_key_ = key;
        // The job holds copies, never the cache: it may be cancelled after the cache is gone.
        run_ = ui::BackgroundTask<ReverbProfile>(
            [job = job_, key, pre_delay = v.pre_delay](const std::atomic<bool>& cancelled) {
                return job(key, pre_delay, cancelled);
            });
    }
    return cached_ ? &cached_->second : nullptr;
}

namespace {

struct ReverbEchoState {
    DisplayDragState drag;
    ReverbProfileCache profile;
};

// The time axis spans two seconds.
constexpr float kSpanSeconds = 2.0f;

struct ReverbEchoProgram {
    using State = ReverbEchoState;
    ReverbEchoView view;

    // Maps seconds to pixels: 0.5 s is a quarter of the width. A value that is not finite counts
    // as 0, and longer delays than the span stay on the right edge.
    float marker_x(const PlotArea& p) const {
        return p.left + p.width * std::clamp(finite_or(view.values.pre_delay, 0.0f) / kSpanSeconds, 0.0f, 1.0f);
    }

    void draw_bars(ui::Canvas& canvas, const PlotArea& p, const ReverbProfile& profile) const {
        const float ym = p.top + p.height / 2.0f;
        float loudest = 0.0f;
        // One loudest peak serves both channels, so the left and right bars keep their true
        // relation to each other.
        for (const ReverbPeak& b : profile) loudest = std::max({loudest, b.left, b.right});
        const int columns = plot_columns(p.width);
        const float reach = p.height / 2.0f - 6.0f;
        const ui::Color left = view.left_color.with_alpha(0.85f);
        const ui::Color right = view.right_color.with_alpha(0.85f);
        for (int i = 0; i < columns; ++i) {
            // Spreads the 480 bins over the pixel columns. With 960 columns each bin fills two;
            // with 240, column 100 shows bin 200. With no columns the loop does not run, so
            // nothing is divided by zero.
            const size_t b = std::min(size_t(i) * kReverbProfileBins / size_t(columns), kReverbProfileBins - 1);
            const float x = p.left + float(i);
            const float up = reverb_level_fraction(profile[b].left, loudest) * reach;
            const float down = reverb_level_fraction(profile[b].right, loudest) * reach;
            // The left channel grows up from the centre line and the right one down from it. Bars
            // of half a pixel or less are left out.
            if (up > 0.5f) canvas.fill_rect({x, ym - up, 1.0f, up}, left);
            if (down > 0.5f) canvas.fill_rect({x, ym, 1.0f, down}, right);
        }
    }

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor) const {
        draw_display_background(canvas, bounds);
        const PlotArea p = plot_area(bounds);
        const float ym = p.top + p.height / 2.0f;
        for (auto [frac, label] : {std::pair{0.25f, "0.5 s"}, std::pair{0.5f, "1.0 s"}, std::pair{0.75f, "1.5 s"}}) {
            const float x = p.left + frac * p.width;
            draw_vline(canvas, x, p.top, p.height, display_colors::kGrid);
            draw_display_text(canvas, label, x, p.bottom() - 8.0f, TextAlign::Center, display_colors::kAxisLabel,
                              bounds);
        }
        draw_hline(canvas, p.left, ym, p.width, display_colors::kEmphasis);

        // No bars until the first profile is ready.
        if (const ReverbProfile* profile = s.profile.profile_for(view.values)) draw_bars(canvas, p, *profile);
        draw_display_text(canvas, "L", p.right() - 4.0f, p.top + 8.0f, TextAlign::Right, view.left_color, bounds);
        draw_display_text(canvas, "R", p.right() - 4.0f, p.bottom() - 22.0f, TextAlign::Right, view.right_color, bounds);

        const float xp = marker_x(p);
        draw_vline(canvas, xp, p.top, p.height, display_colors::kLegend.with_alpha(0.5f));
        // The marker line is drawn even without a parameter, but the dot appears only when there
        // is something to drag.
        if (view.pre_delay_param) draw_handle_dot(canvas, {xp, ym}, s.drag.is_active(0), view.left_color);
    }

    // The redraw request stands before the early return, so a display without a parameter also
    // gets its computed profile onto the screen.
    ui::Status update(State& s, const ui::Event& event, const ui::Rect& bounds, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) const {
        // A profile computed in the background is shown at the next frame.
        if (s.profile.result_waiting()) shell.request_redraw();
        const HandleParams handle{view.pre_delay_param, nullptr};
        // Called on every event, with an empty span when there is no parameter, so the drag state
        // is also checked after the parameter has gone.
        end_stale_drag(s.drag, std::span<const HandleParams>(&handle, view.pre_delay_param ? 1 : 0), shell);
        if (!view.pre_delay_param) return ui::Status::Ignored;
        const PlotArea p = plot_area(bounds);
        const ui::Point h{p.left + finite_or(view.values.pre_delay, 0.0f) * 0.5f * p.width, p.top + 0.5f * p.height};
        const HandleEvent e = update_display_handles(s.drag, event, cursor, bounds, {&h, 1}, shell);
        if (e.kind == HandleEvent::Kind::Dragged) {
            // The inverse of the handle position above: on a 400 px plot, 100 px from the left
            // edge gives 0.5 s. Left of the plot gives 0; no upper limit is set here.
            set_plain_if_changed(shell, view.pre_delay_param, std::max(2.0f * (e.point.x - p.left) / p.width, 0.0f));
        } else {
            apply_handle_gestures(s.drag, e, handle, shell);
        }
        return handle_event_status(e, shell);
    }

    ui::CursorKind mouse_interaction(const State& s, const ui::Rect&, ui::Cursor) const { return handle_cursor(s.drag); }
};

}  // namespace

ui::Element<ParamGesture> reverb_echo_view(const ReverbEchoView& view) {
    return ui::canvas<ParamGesture>(ReverbEchoProgram{view}, view.width, view.height);
}

}  // namespace lumbrel
