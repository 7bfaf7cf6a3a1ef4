#pragma once
// The editor side of one CLAP instance: the gui extension's state (the open editor and the host
// timer that drives it) and the way the editor's parameter gestures reach the host.
//
// Threads: everything here runs on the main (GUI) thread, except `drain`, which runs where the
// host processes or flushes parameters. The editor's gestures wait in one slot per parameter
// (`framework/edit_slots.h`): nothing is dropped, the audio thread never waits for the GUI, and the
// gestures of one editor action are taken by one drain, all of them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/clap/clap_api.h"
#include "framework/edit_slots.h"
#include "framework/plugin.h"

namespace plug::clap_adapter {

class ClapGui final : private EditorHost, private GuiContext {
public:
    // About 60 frames a second.
    static constexpr uint32_t kTimerPeriodMs = 16;

    ClapGui(const clap_host_t* host, Plugin& plugin, const ParamMap& map);
    ~ClapGui() override;
    ClapGui(const ClapGui&) = delete;
    ClapGui& operator=(const ClapGui&) = delete;

    // Main thread, from the plug-in's init: looks up the host's gui, timer-support and params,
    // and asks the plug-in once whether it makes an editor at all (one never attached opens no
    // window), so that a plug-in without one offers hosts no gui.
    void init();
    bool has_editor() const { return has_editor_; }
    // Whether the host processes now: otherwise gestures ask it for a parameter flush.
    void set_processing(bool processing) { processing_.store(processing, std::memory_order_release); }

    // Audio thread (process) or the thread of a parameter flush, never both at once: sends the
    // waiting gestures to the host as events and sets the parameters, whole batches only. No
    // allocation, no wait: while the editor publishes, they wait for the next call.
    void drain(const clap_output_events_t* out);
    // Main thread: the normalised value that the parameter at map position `index` holds once the
    // editor's waiting changes are taken, so that what the host reads right after an edit holds it.
    float value(uint32_t index) const;
    // Main thread: the editor's change to it that waits for the next block, if any.
    std::optional<float> waiting_value(uint32_t index) const { return slots_.latest(index); }
    // Main thread: a state load supersedes the editor's changes that wait; begun gestures still end.
    void discard_waiting_values() { slots_.discard_values(); }

    // clap.gui
    static bool is_api_supported(const char* api, bool is_floating);
    static const char* preferred_api();
    bool create(const char* api, bool is_floating);
    void destroy();
    bool set_scale(double scale);
    bool get_size(uint32_t& width, uint32_t& height) const;
    bool can_resize() const;
    bool adjust_size(uint32_t& width, uint32_t& height) const;
    bool set_size(uint32_t width, uint32_t height);
    bool set_parent(const clap_window_t& window);
    bool show(bool visible);

    // clap.timer-support
    void on_timer(clap_id timer_id);

private:
    // EditorHost
    PluginApi api() const override { return PluginApi::Clap; }
    GuiContext& gui_context() override { return *this; }
    bool request_resize(EditorSize size) override;

    // GuiContext
    void begin_gesture(const Param& param) override;
    void set_normalized(const Param& param, float normalized) override;
    void end_gesture(const Param& param) override;
    void begin_batch() override;
    void end_batch() override;

    int index_of(const Param& param) const;
    // After a change: asks for a flush when it was published and the host is not processing.
    void published();
    // Asks the host for a parameter flush when it is not processing: nothing else takes the slots.
    void request_flush();
    void close_open_gestures();

    const clap_host_t* host_;
    const clap_host_gui_t* host_gui_ = nullptr;
    const clap_host_timer_support_t* host_timer_ = nullptr;
    const clap_host_params_t* host_params_ = nullptr;
    Plugin& plugin_;
    const ParamMap& map_;
    std::vector<clap_id> ids_;                             // host id by map position
    MapPositions positions_;

    EditSlots slots_;
    std::vector<uint8_t> host_open_;  // drain: gestures the host was told began and not yet ended
    bool has_editor_ = false;
    std::atomic<bool> processing_{false};

    std::unique_ptr<Editor> editor_;
    bool attached_ = false;  // the editor's window is open in the host's
    clap_id timer_id_ = CLAP_INVALID_ID;
};

}  // namespace plug::clap_adapter
