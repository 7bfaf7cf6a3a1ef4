#pragma once
// The editor as a VST3 view (IPlugView, IPlugViewContentScaleSupport) over the plug-in's Editor.
// Parameter gestures go to the host through the controller's component handler (an editor
// action's values reach the processing instance's audio thread together); the editor's
// timer runs on the run loop the host's frame offers (Linux) or a Windows thread timer, and on
// Linux the same run loop watches the editor's X11 connection so that input is handled when it
// arrives. GUI thread.
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/plugin.h"
#include "framework/vst3/com.h"
#include "framework/vst3/param_table.h"
#include "framework/vst3/timer.h"

namespace plug::vst3 {

class ControllerCore;

// A call whenever a file descriptor has input, through the host's run loop (IRunLoop's event
// handler). Main thread.
class RunLoopInput {
public:
    explicit RunLoopInput(std::function<void()> on_input) : on_input_(std::move(on_input)) {}
    RunLoopInput(const RunLoopInput&) = delete;
    RunLoopInput& operator=(const RunLoopInput&) = delete;
    ~RunLoopInput() { stop(); }

    // Watches `fd` on the run loop of the first of `hosts` that offers one; false when none does.
    bool start(std::initializer_list<v3_funknown**> hosts, int fd);
    void stop();
    bool running() const { return handler_ != nullptr; }

    void fire() {
        if (on_input_) on_input_();
    }

private:
    std::function<void()> on_input_;
    HostRef<v3_run_loop> run_loop_;
    v3_event_handler** handler_ = nullptr;  // our handler object, registered with `run_loop_`
};

class PlugView final : public ComObject, private EditorHost, private GuiContext {
public:
    // Null when the plug-in has no editor. Holds a reference to `owner`, the controller's object,
    // and to `plugin_owner` when another object (the component) holds `plugin` and `table`.
    static PlugView* create(ComObject& owner, ControllerCore& controller, Plugin& plugin, const ParamTable& table,
                            ComObject* plugin_owner = nullptr);

    v3_result query(const v3_tuid iid, void** out) override;

private:
    PlugView(ComObject& owner, ControllerCore& controller, Plugin& plugin, const ParamTable& table,
             ComObject* plugin_owner);
    ~PlugView() override;

    // IPlugView
    v3_result attached(void* parent, const char* type);
    v3_result removed();
    v3_result get_size(v3_view_rect* rect) const;
    v3_result on_size(const v3_view_rect* rect);
    v3_result set_frame(v3_plugin_frame** frame);
    v3_result can_resize() const;
    v3_result check_size_constraint(v3_view_rect* rect) const;
    v3_result set_content_scale(float scale);
    void start_run_loop();
    void idle();
    // Closes the editor: the run loop lets go first, then gestures it left open end.
    void close_editor();

    // EditorHost
    PluginApi api() const override { return PluginApi::Vst3; }
    GuiContext& gui_context() override { return *this; }
    bool request_resize(EditorSize size) override;

    // GuiContext
    void begin_gesture(const Param& param) override;
    void set_normalized(const Param& param, float normalized) override;
    void end_gesture(const Param& param) override;
    void begin_batch() override;
    void end_batch() override;

    static const v3_plugin_view_cpp* view_vtable();
    static const v3_plugin_view_content_scale_cpp* scale_vtable();

    ComObject& owner_;
    ComObject* plugin_owner_;
    ControllerCore& controller_;
    Plugin& plugin_;
    const ParamTable& table_;
    std::unique_ptr<Editor> editor_;
    HostRef<v3_plugin_frame> frame_;
    MainThreadTimer timer_;
    RunLoopInput input_;
    bool attached_ = false;
    double scale_ = 0.0;                 // the host's content scale, once it told one
    std::vector<v3_param_id> open_;      // gestures begun and not yet ended

    Face view_face_;
    Face scale_face_;
};

}  // namespace plug::vst3
