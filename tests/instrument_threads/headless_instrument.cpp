/*
 * Wraps the real instrument in a plug-in whose editor application runs in a harness, so that a
 * test can operate the editor an adapter created. The adapter gets a HeadlessInstrument from the
 * descriptor, asks it for an editor, attaches that and calls idle(); the test finds the same
 * object through HeadlessEditor::open(). The application's edits come back through the gesture
 * overrides, which record them and pass them to the host. The pointer behind open() is shared by
 * the whole process without a lock, so attaching, destroying and looking up belong on one thread.
 */
#include "tests/instrument_threads/headless_instrument.h"

#include "lumbrel/style/styles.h"
#include "src/engine/instrument_plugin.h"

namespace instrument_threads {
namespace {

HeadlessEditor* attached_editor = nullptr;

// The instrument's plug-in object, except for the editor it makes: the same application, on the
// same parameters and link, in a harness.
class HeadlessInstrument final : public plug::Plugin {
public:
    std::unique_ptr<plug::Editor> create_editor(plug::EditorHost& host) override {
        // The editor keeps references to the host and to inner_'s map, so both must outlive it.
        return std::make_unique<HeadlessEditor>(host, vorlix::EditorInitData{inner_->params(), inner_->editor_link()},
                                                inner_->param_map());
    }
    const plug::ParamMap& param_map() const override { return inner_->param_map(); }
    plug::PersistedFields serialize_fields() const override { return inner_->serialize_fields(); }
    void deserialize_fields(const plug::PersistedFields& fields) override { inner_->deserialize_fields(fields); }
    bool initialize(const plug::BufferConfig& config) override { return inner_->initialize(config); }
    void reset() override { inner_->reset(); }
    plug::ProcessStatus process(const plug::AudioOutput& output, const plug::Transport& transport,
                                plug::EventQueue& events, plug::ProcessContext& context) override {
        return inner_->process(output, transport, events, context);
    }

private:
    std::unique_ptr<vorlix::InstrumentPlugin> inner_ = vorlix::create_plugin();
};

}  // namespace

HeadlessEditor::HeadlessEditor(plug::EditorHost& host, vorlix::EditorInitData data, const plug::ParamMap& map)
    : host_(host), data_(std::move(data)), map_(map) {}

// Members die in reverse order of declaration, so sent_ would go before harness_. Resetting the
// harness here lets the widgets' last calls find every member alive.
HeadlessEditor::~HeadlessEditor() {
    // Closing drops the widgets, which end the gestures they hold through this context.
    harness_.reset();
    // If A and then B were attached, closing A leaves open() at B.
    if (attached_editor == this) attached_editor = nullptr;
}

HeadlessEditor* HeadlessEditor::open() { return attached_editor; }

// Later entries overwrite earlier ones: after a=0.2, b=0.5, a=0.7, from = 1 gives b=0.5 and a=0.7.
// A start at or past the end gives an empty map.
std::map<const plug::Param*, float> HeadlessEditor::last_sent(size_t from) const {
    std::map<const plug::Param*, float> last;
    for (size_t i = from; i < sent_.size(); ++i) last[sent_[i].first] = sent_[i].second;
    return last;
}

bool HeadlessEditor::attach(uintptr_t) {
    if (harness_) return false;
    lumbrel::apply_editor_settings(lumbrel::editor_settings());
    auto app = std::make_unique<vorlix::VorlixEditor>(vorlix::init_editor_state(data_, *this));
    // Taken before the move: the harness owns the application, so app_ is valid only as long as
    // harness_.
    app_ = app.get();
    harness_ = std::make_unique<ui::testing::Harness<vorlix::EditorMessage>>(
        std::move(app), ui::Size{float(kSize.width), float(kSize.height)});
    // The widgets read the application's clock.
    harness_->ui().set_services(&clock_, &harness_->clipboard, &harness_->cursor);
    attached_editor = this;
    return true;
}

void HeadlessEditor::idle() {
    if (!harness_) return;
    if (data_.link.redraw_flag->take()) {
        harness_->tick();
        ++ticks_;
    }
    // Checked apart from the tick, and after it, so a redraw asked for without a new block is
    // still drawn.
    if (harness_->ui().take_redraw()) harness_->draw();
}

void HeadlessEditor::begin_gesture(const plug::Param& param) {
    ++open_;
    host_.gui_context().begin_gesture(param);
}

void HeadlessEditor::set_normalized(const plug::Param& param, float normalized) {
    sent_.emplace_back(&param, normalized);
    host_.gui_context().set_normalized(param, normalized);
}

void HeadlessEditor::end_gesture(const plug::Param& param) {
    --open_;
    host_.gui_context().end_gesture(param);
}

}  // namespace instrument_threads

// What the adapters linked into the test program publish.
const plug::PluginDescriptor& plug::plugin_descriptor() {
    // Built once, but the lambda makes a new instrument with its own inner_ at each call.
    static const PluginDescriptor descriptor{vorlix::vorlix_info(), [] {
        return std::unique_ptr<Plugin>(std::make_unique<instrument_threads::HeadlessInstrument>());
    }};
    return descriptor;
}
