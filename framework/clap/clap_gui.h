#pragma once
// The editor side of one CLAP instance: the gui extension's state (the open editor and the host
// timer that drives it) and the way the editor's parameter gestures reach the host.
//
// Threads: everything here runs on the main (GUI) thread, except `drain`, which runs where the
// host processes or flushes parameters. The editor's gestures go through a lock-free queue: the
// GUI thread never blocks the audio thread and the audio thread never waits for the GUI. The
// gestures of one editor action enter it as one batch, so one drain takes all of them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/clap/clap_api.h"
#include "framework/clap/gesture_queue.h"
#include "framework/plugin.h"

namespace plug::clap_adapter {

class ClapGui final : private EditorHost, private GuiContext {
public:
    // Gestures waiting for the next process or flush. A host that neither processes nor flushes
    // after `request_flush` loses what does not fit; the loss is counted and logged once.
    static constexpr size_t kQueueCapacity = 1024;
    // Room kept for ending gestures that are open, so a full queue does not leave one dangling.
    static constexpr size_t kEndReserve = 64;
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
    // queued gestures to the host as events and sets the parameters, whole batches only. No
    // allocation, no wait.
    void drain(const clap_output_events_t* out);
    uint64_t dropped_gestures() const { return queue_.dropped(); }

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
    bool push(Gesture gesture, size_t keep_free);
    // Asks the host for a parameter flush when it is not processing: nothing else takes the queue.
    void request_flush();
    void close_open_gestures();

    const clap_host_t* host_;
    const clap_host_gui_t* host_gui_ = nullptr;
    const clap_host_timer_support_t* host_timer_ = nullptr;
    const clap_host_params_t* host_params_ = nullptr;
    Plugin& plugin_;
    const ParamMap& map_;
    std::vector<clap_id> ids_;                             // host id by map position
    std::vector<std::pair<const Param*, uint32_t>> lookup_;  // sorted by address

    GestureQueue<kQueueCapacity> queue_;
    std::vector<uint8_t> open_;  // GUI thread: gestures begun and not yet ended, by map position
    bool drop_logged_ = false;
    bool has_editor_ = false;
    std::atomic<bool> processing_{false};

    std::unique_ptr<Editor> editor_;
    bool attached_ = false;  // the editor's window is open in the host's
    clap_id timer_id_ = CLAP_INVALID_ID;
};

}  // namespace plug::clap_adapter
