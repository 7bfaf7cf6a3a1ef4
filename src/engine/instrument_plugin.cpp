#include "instrument_plugin.h"

#include <cmath>

#include "src/params/enums.h"

namespace vorlix {

InstrumentPlugin::InstrumentPlugin()
    : params_(params::new_instrument_params()),
      window_state(std::make_shared<EditorWindowState>()),
      redraw_flag(std::make_shared<std::atomic<bool>>(false)),
      train_display(std::make_shared<LiveValues>(3)),
      source_levels(std::make_shared<LiveValues>(kModSourceCount)),
      mod_offsets(std::make_shared<LiveValues>(kModDestSlots)),
      map_(params::param_map(*params_)) {}

plug::PersistedFields InstrumentPlugin::serialize_fields() const { return params::serialize_fields(*params_); }

void InstrumentPlugin::deserialize_fields(const plug::PersistedFields& fields) {
    params::deserialize_fields(*params_, fields);
}

bool InstrumentPlugin::initialize(const plug::BufferConfig& config) { return initialize_plugin(*this, config); }

void InstrumentPlugin::reset() { reset_plugin(*this); }

plug::ProcessStatus InstrumentPlugin::process(const plug::AudioOutput& output, const plug::Transport& transport,
                                              plug::EventQueue& events, plug::ProcessContext& context) {
    return process_block(*this, output, transport, events, context);
}

std::unique_ptr<InstrumentPlugin> create_plugin() { return std::make_unique<InstrumentPlugin>(); }

bool initialize_plugin(InstrumentPlugin& plugin, const plug::BufferConfig& config) {
    const float rate = config.sample_rate;
    plugin.sample_rate = rate;
    plugin.dc_pole = std::exp(-94.24778f / rate);  // exp(-2*pi*15/rate): a 15 Hz DC blocker
    const bool usable = std::isfinite(rate) && rate > 0.0f;
    // 5 ms smoothing of the pedal sources; the 48 kHz value when the rate is unusable.
    plugin.pedal_coef = usable ? 1.0f - std::exp(-1.0f / (std::max(rate, 1.0f) * 0.005f)) : 0.00415802f;
    return true;
}

void reset_plugin(InstrumentPlugin& plugin) {
    plugin.dc_state = {};
    plugin.pedal_value = 0.0f;
    plugin.latch_value = 0.0f;
}

BlockContext prepare_block(InstrumentPlugin& plugin, float tempo) {
    BlockContext context;
    context.fx_latency = 0;

    const bool requested = plugin.params_->reset_request.exchange(false);
    int preset = plugin.params_->preset.index();
    if (preset < 1 || preset > 149) preset = 0;
    const uint8_t previous = plugin.cached_preset;
    plugin.cached_preset = uint8_t(preset);
    const bool reinitialise = previous == 255 ? requested : (requested || preset != previous);
    if (reinitialise) plugin.dc_state = {};

    context.tempo = tempo;
    context.smooth_5ms = 1.0f - std::exp(-1.0f / (0.005f * plugin.sample_rate));
    context.sources[11] = plugin.pedal_value;
    context.sources[12] = plugin.latch_value;
    return context;
}

void publish_train_display(InstrumentPlugin& plugin, float tempo) {
    const params::InstrumentParams& p = *plugin.params_;
    float rate = 0.0f;
    switch (params::FundMode(p.fund.index())) {
        case params::FundMode::Sync: rate = params::division_rate_hz(tempo, p.sync_div.index()); break;
        case params::FundMode::Free: rate = p.rate.value(); break;
        case params::FundMode::Key: {
            const float base = plugin.has_prev_note ? plugin.prev_note_hz : 110.0f;
            rate = base * std::exp2(float(p.key_oct.value()));
            break;
        }
    }
    const float values[3] = {rate, -1.0f, 0.0f};
    plugin.train_display->store(values);
}

plug::ProcessStatus process_block(InstrumentPlugin& plugin, const plug::AudioOutput& output,
                                  const plug::Transport& transport, plug::EventQueue& events,
                                  plug::ProcessContext& context) {
    const float tempo = transport.has_tempo ? float(transport.tempo) : 120.0f;
    BlockContext block = prepare_block(plugin, tempo);

    if (context.latency().exchange(block.fx_latency) != block.fx_latency) context.request_latency_announcement();

    for (uint32_t i = 0; i < output.frames; ++i) {
        while (const plug::NoteEvent* event = events.peek()) {
            if (event->timing > i) break;
            events.pop();
        }
        const float left = 0.0f;
        const float right = 0.0f;
        if (output.channels >= 1) output.data[0][i] = left;
        if (output.channels >= 2) output.data[1][i] = right;
    }

    plugin.source_levels->store(block.sources);
    plugin.mod_offsets->store(block.mod_sums);
    publish_train_display(plugin, tempo);
    plugin.redraw_flag->store(true, std::memory_order_release);
    return plug::ProcessStatus::KeepAlive;
}

const plug::PluginInfo& vorlix_info() {
    static const plug::PluginInfo info = [] {
        plug::PluginInfo i;
        i.name = "Vorlix";
        i.vendor = "Molvaneth";
        i.version = "0.1.0";
        i.description = "Vorlix \u2014 Polyphonic pulsar synthesis (pulsaret trains with formants and masking)";
        i.clap_id = "com.molvaneth.vorlix";
        i.url = "https://molvaneth.com/vorlix";
        i.manual_url = "https://molvaneth.com/vorlix/manual";
        i.support_url = "https://molvaneth.com/support";
        i.email = "support@molvaneth.com";
        i.clap_features = {"instrument", "synthesizer", "stereo"};
        const char class_id[] = "zuvimdaro_vorlix";
        for (size_t k = 0; k < 16; ++k) i.vst3_class_id[k] = uint8_t(class_id[k]);
        i.vst3_subcategories = {"Instrument", "Synth"};
        return i;
    }();
    return info;
}

}  // namespace vorlix
