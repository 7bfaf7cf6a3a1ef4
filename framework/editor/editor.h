#pragma once
// The editor runtime: opens a toolkit application in a window embedded in the host's, drives it
// from the host's timer, turns the redraw flag into one tick per frame, and gives the application
// an EditorContext for parameter gestures, the user scale, the window-size record, the clipboard
// and the clock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/plugin.h"
#include "toolkit/ui/runtime.h"
#include "toolkit/ui/services.h"

namespace plug {

// The editor window's size in logical pixels and the user's zoom, kept by the plug-in across
// openings (and saved with its state by the instrument). Any thread.
struct EditorWindowState {
    static constexpr uint32_t kDefaultWidth = 1120;
    static constexpr uint32_t kDefaultHeight = 800;

    std::atomic<uint32_t> width{kDefaultWidth};
    std::atomic<uint32_t> height{kDefaultHeight};
    std::atomic<float> user_scale{1.0f};
};

// Set by the audio thread after every block; the editor swaps it to false once per frame and
// ticks when it was set. Created set, so the first frame ticks without audio.
struct RedrawFlag {
    std::atomic<bool> value{true};
    void set() { value.store(true, std::memory_order_release); }
    bool take() { return value.exchange(false, std::memory_order_acq_rel); }
};

// What an editor application holds of the framework. GUI thread.
class EditorContext {
public:
    virtual ~EditorContext() = default;
    virtual PluginApi plugin_api() const = 0;
    virtual void begin_gesture(const Param& param) = 0;
    virtual void set_normalized(const Param& param, float normalized) = 0;
    virtual void end_gesture(const Param& param) = 0;
    // One editor action's gestures, reaching the audio thread together (GuiContext::begin_batch).
    virtual void begin_batch() {}
    virtual void end_batch() {}
    virtual float user_scale() const = 0;
    // Zooms the window by `scale` (ignored unless editor_scale_supported): the host is asked for
    // the new size, the logical one kept as far as the physical one fits the bounds.
    virtual void set_user_scale(float scale) = 0;
    // Records the window's current logical size in the persisted window state.
    virtual void record_window_size() = 0;
    // The system clipboard for plain text. Before the window is open (and in a context without a
    // window) it fails with the "not supported" clipboard error.
    virtual ui::Clipboard& clipboard() { return no_clipboard_; }
    // Monotonic milliseconds, the same clock the widgets read: notices expire and displays
    // animate by it. Tests hand the application a context with a clock they drive.
    virtual const ui::Clock& clock() const { return steady_clock_; }

private:
    ui::NoClipboard no_clipboard_;
    ui::SteadyClock steady_clock_;
};

// Builds the application once the context exists.
template <class M>
using ProgramFactory = std::function<std::unique_ptr<ui::Program<M>>(EditorContext&)>;

// The runtime for any message type. `clock`, when given, replaces the steady clock for the
// application and its widgets (tests); it must outlive the editor.
std::unique_ptr<Editor> make_editor_runtime(EditorHost& host, std::shared_ptr<EditorWindowState> window_state,
                                            std::shared_ptr<RedrawFlag> redraw,
                                            std::function<std::unique_ptr<ui::Driver>(EditorContext&, ui::Size)> make_driver,
                                            const ui::Clock* clock = nullptr);

template <class M>
std::unique_ptr<Editor> make_editor(EditorHost& host, std::shared_ptr<EditorWindowState> window_state,
                                    std::shared_ptr<RedrawFlag> redraw, ProgramFactory<M> factory,
                                    const ui::Clock* clock = nullptr) {
    return make_editor_runtime(
        host, std::move(window_state), std::move(redraw),
        [factory = std::move(factory)](EditorContext& context, ui::Size size) {
            return std::unique_ptr<ui::Driver>(std::make_unique<ui::UserInterface<M>>(factory(context), size));
        },
        clock);
}

}  // namespace plug
