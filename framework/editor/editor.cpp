/*
 * Runs a plug-in editor between the host's adapter and the application that draws in it, with one
 * object serving both sides. The adapter may set scale and size first; attaching then builds the
 * driver and opens the embedded window, and repeated idle calls carry input and drawing from there
 * on. Parameter gestures pass straight through to the host's GuiContext. Sizes are physical pixels
 * towards the host and logical units inside, with the product of the host's and the user's scale
 * between them. The shared window state holds the logical size and user scale that a later editor
 * can start from.
 */
#include "framework/editor/editor.h"

#include <algorithm>
#include <cmath>

#include "framework/params/log.h"
#include "toolkit/window/window.h"

namespace plug {
namespace {

constexpr std::string_view kLogTarget = "plug::editor";

class Runtime final : public Editor, public EditorContext {
public:
    // `clock_` is a reference, either to the caller's clock or to the runtime's own, so a clock
    // passed in must outlive this object.
    Runtime(EditorHost& host, std::shared_ptr<EditorWindowState> state, std::shared_ptr<RedrawFlag> redraw,
            std::function<std::unique_ptr<ui::Driver>(EditorContext&, ui::Size)> make_driver, const ui::Clock* clock)
        : host_(host), state_(std::move(state)), redraw_(std::move(redraw)), make_driver_(std::move(make_driver)),
          clock_(clock ? *clock : steady_clock_), clipboard_(*this) {
        user_scale_ = state_->user_scale.load();
        // An unsupported stored scale is replaced for this editor only; the shared state keeps its
        // value until set_user_scale stores a new one.
        if (!editor_scale_supported(user_scale_)) user_scale_ = 1.0f;
    }
    ~Runtime() override {
        // The window goes first: it still talks to the application while closing.
        window_.reset();
        driver_.reset();
    }

    // --- Editor (the adapter's side)
    bool attach(uintptr_t parent) override {
        if (window_) return false;
        EditorSize s = size();
        // The driver comes before the window, because opening takes it by reference. If opening
        // fails the driver is dropped again, so a later attach starts afresh.
        driver_ = make_driver_(*this, logical());
        auto opened = ui::EmbeddedWindow::open(parent, s.width, s.height, total_scale(), *driver_);
        if (!opened.ok()) {
            log(LogLevel::Error, kLogTarget, "the editor's window could not be opened: " + opened.error());
            driver_.reset();
            return false;
        }
        window_ = std::move(opened.value());
        if (window_->renderer() == ui::Renderer::Software && !window_->fallback_reason().empty())
            log(LogLevel::Warning, kLogTarget,
                "the editor draws in software: " + window_->fallback_reason());
        // The application and its widgets read one clock and one clipboard.
        driver_->set_services(&clock_, &window_->clipboard(), &window_->cursor_control());
        return true;
    }
    EditorSize size() const override {
        // An open window's real size counts; before that the size is worked out from the logical
        // one.
        if (window_) return {window_->physical_width(), window_->physical_height()};
        return physical(logical());
    }
    bool can_resize() const override { return true; }
    EditorSize adjust_size(EditorSize p) const override {
        return {std::clamp(p.width, kEditorMinSide, kEditorMaxSide), std::clamp(p.height, kEditorMinSide, kEditorMaxSide)};
    }
    bool set_size(EditorSize s) override {
        // Refused rather than cut, so that the size reported and remembered is the one that shows.
        if (!(adjust_size(s) == s)) return false;
        if (!window_) {
            // Kept in logical units, so that a scale set before attaching still applies: 1200 x
            // 800 at total scale 2 is kept as 600 x 400.
            pending_logical_ = ui::Size{float(s.width) / total_scale(), float(s.height) / total_scale()};
            return true;
        }
        ui::EmbeddedWindow::ErrorScope errors(*window_);
        const bool applied = window_->set_physical_size(s.width, s.height);
        report(errors);
        return applied;
    }
    bool set_scale(double scale) override {
        if (!editor_scale_supported(scale)) return false;
        // Must be read before the scale changes, because an open window's logical size is its
        // pixels divided by the scale. At 1200 pixels, going from scale 1 to 2, a later read would
        // give 600 instead of 1200.
        const ui::Size keep = logical();
        host_scale_ = float(scale);
        if (!window_) {
            rescale(keep);
            return true;
        }
        ui::EmbeddedWindow::ErrorScope errors(*window_);
        rescale(keep);
        report(errors);
        return true;
    }
    void set_visible(bool visible) override {
        if (!window_) return;
        ui::EmbeddedWindow::ErrorScope errors(*window_);
        window_->set_visible(visible);
        report(errors);
    }
    int input_fd() const override { return window_ ? window_->input_fd() : -1; }
    void idle() override {
        if (!window_) return;
        // Posted before the window's idle below, so that the request is already waiting when that
        // runs.
        if (redraw_->take()) window_->post(ui::WindowMoved{{0.0f, 0.0f}});
        // Input, drawing, cursors, focus and the clipboard all talk to the window system.
        ui::EmbeddedWindow::ErrorScope errors(*window_);
        window_->idle();
        report(errors);
    }

    // --- EditorContext (the application's side)
    PluginApi plugin_api() const override { return host_.api(); }
    void begin_gesture(const Param& p) override { host_.gui_context().begin_gesture(p); }
    void set_normalized(const Param& p, float v) override { host_.gui_context().set_normalized(p, v); }
    void end_gesture(const Param& p) override { host_.gui_context().end_gesture(p); }
    void begin_batch() override { host_.gui_context().begin_batch(); }
    void end_batch() override { host_.gui_context().end_batch(); }
    float user_scale() const override { return user_scale_; }
    void set_user_scale(float scale) override {
        if (!editor_scale_supported(scale)) return;
        const ui::Size keep = logical();
        user_scale_ = scale;
        // Stored in the shared state as well, where the constructor of the next editor with the
        // same state picks it up.
        state_->user_scale.store(scale);
        rescale(keep);
    }
    ui::Clipboard& clipboard() override { return clipboard_; }
    const ui::Clock& clock() const override { return clock_; }
    void record_window_size() override {
        ui::Size s = logical();
        // Saved in logical units, so the record does not depend on the scale in use, and at least
        // 1 a side.
        state_->width.store(uint32_t(std::lround(std::max(1.0f, s.width))));
        state_->height.store(uint32_t(std::lround(std::max(1.0f, s.height))));
    }

private:
    // The open window's clipboard; none while the window is closed.
    class WindowClipboard final : public ui::Clipboard {
    public:
        explicit WindowClipboard(Runtime& runtime) : runtime_(runtime) {}
        ui::Result<std::string> read() override {
            // Looks for the window at each call, so the reference that `clipboard()` hands out can
            // be taken before the window opens.
            return runtime_.window_ ? runtime_.window_->clipboard().read() : ui::NoClipboard().read();
        }
        ui::Result<ui::Ok> write(std::string_view text) override {
            return runtime_.window_ ? runtime_.window_->clipboard().write(text) : ui::NoClipboard().write(text);
        }

    private:
        Runtime& runtime_;
    };

    // An error the window system reported about the editor's own requests: the editor goes on.
    static void report(ui::EmbeddedWindow::ErrorScope& errors) {
        if (auto error = errors.take_error()) log(LogLevel::Warning, kLogTarget, "the window system reported " + *error);
    }

    // After a change of scale the logical size `keep` stays, as far as its physical size fits
    // the bounds; an open window asks the host for the new physical size.
    void rescale(ui::Size keep) {
        // The bounds are in pixels, so their logical size moves with the scale; `keep` is fitted
        // anew under the scale just set.
        keep = fitted(keep);
        if (!window_) {
            pending_logical_ = keep;
            return;
        }
        window_->set_scale(total_scale());
        const EditorSize want = physical(keep);
        // The window is resized only if the host agrees. With 600 x 400 kept and the scale going
        // from 1 to 1.5, it asks for 900 x 600; on a refusal the window stays 600 pixels wide,
        // which now is 400 logical units. An unchanged size asks nothing.
        if (!(want == size()) && host_.request_resize(want)) window_->set_physical_size(want.width, want.height);
    }

    // Also used as a divisor: both factors are 1 or have passed `editor_scale_supported`.
    float total_scale() const { return host_scale_ * user_scale_; }
    ui::Size logical() const {
        if (window_) return {float(window_->physical_width()) / total_scale(), float(window_->physical_height()) / total_scale()};
        // A size set before opening goes ahead of the remembered one. Once the window is open,
        // neither is read.
        if (pending_logical_) return *pending_logical_;
        return {float(state_->width.load()), float(state_->height.load())};
    }
    // `l` shrunk or grown so that its physical size is within the bounds.
    ui::Size fitted(ui::Size l) const {
        const float low = float(kEditorMinSide) / total_scale(), high = float(kEditorMaxSide) / total_scale();
        return {std::clamp(l.width, low, high), std::clamp(l.height, low, high)};
    }
    EditorSize physical(ui::Size l) const {
        const auto side = [&](float length) {
            // Rounded to whole pixels, then clamped before the cast, so that the conversion to
            // unsigned stays in range: 100.3 at scale 1.5 is 150.45, which gives 150 if the bounds
            // allow it.
            const double pixels = std::round(double(length) * total_scale());
            return uint32_t(std::clamp(pixels, double(kEditorMinSide), double(kEditorMaxSide)));
        };
        return {side(l.width), side(l.height)};
    }

    // Not owned: the host must outlive the editor, which calls it for resizes and gestures.
    EditorHost& host_;
    std::shared_ptr<EditorWindowState> state_;
    std::shared_ptr<RedrawFlag> redraw_;
    // Kept after construction because each attach that gets past the window check builds a driver
    // with it.
    std::function<std::unique_ptr<ui::Driver>(EditorContext&, ui::Size)> make_driver_;
    std::unique_ptr<ui::Driver> driver_;
    std::unique_ptr<ui::EmbeddedWindow> window_;
    std::optional<ui::Size> pending_logical_;
    float host_scale_ = 1.0f;
    float user_scale_ = 1.0f;
    ui::SteadyClock steady_clock_;
    const ui::Clock& clock_;
    WindowClipboard clipboard_;
};

}  // namespace

std::unique_ptr<Editor> make_editor_runtime(EditorHost& host, std::shared_ptr<EditorWindowState> window_state,
                                            std::shared_ptr<RedrawFlag> redraw,
                                            std::function<std::unique_ptr<ui::Driver>(EditorContext&, ui::Size)> make_driver,
                                            const ui::Clock* clock) {
    // Runtime uses both shared objects without null tests, so missing ones are made here. Nobody
    // else holds these, so a size or scale recorded in such a state ends with the editor.
    if (!window_state) window_state = std::make_shared<EditorWindowState>();
    if (!redraw) redraw = std::make_shared<RedrawFlag>();
    return std::make_unique<Runtime>(host, std::move(window_state), std::move(redraw), std::move(make_driver), clock);
}

}  // namespace plug
