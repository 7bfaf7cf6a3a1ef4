#include "instrument_plugin.h"

#include <algorithm>
#include <cmath>

#include "framework/editor/editor.h"
#include "korvane/effects/denormals.h"
#include "src/editor/instrument_editor.h"
#include "src/params/enums.h"

namespace vorlix {

InstrumentPlugin::InstrumentPlugin()
    : params_(params::new_instrument_params()),
      window_state(std::make_shared<plug::EditorWindowState>()),
      redraw_flag(std::make_shared<plug::RedrawFlag>()),
      note_input(create_note_input()),
      scope(korvane::create_osc_buffer()),
      train_display(std::make_shared<LiveValues>(3)),
      source_levels(std::make_shared<LiveValues>(korvane::params::kModSourceCount)),
      mod_offsets(std::make_shared<LiveValues>(korvane::params::kModSumCount)),
      map_(params::param_map(*params_)) {
    voice_states.fill(idle_voice());
    // Until the first block: no voice, so the editor's first tick shows no step playing.
    const float no_voice[3] = {0.0f, -1.0f, 0.0f};
    train_display->store(no_voice);
    // The saved zoom and the editor's user scale are one cell: the editor opens with the zoom
    // last restored or set, and a zoom changed in the editor is what gets saved.
    window_state->user_scale.store(params_->ui_zoom->load());
    params_->ui_zoom = std::shared_ptr<std::atomic<float>>(window_state, &window_state->user_scale);
}

std::unique_ptr<plug::Editor> InstrumentPlugin::create_editor(plug::EditorHost& host) {
    EditorInitData data{params_, note_input, scope, train_display, source_levels, mod_offsets};
    return create_instrument_editor(host, window_state, std::move(data), redraw_flag);
}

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
    plugin.fx_chain = korvane::effects::create_fx_chain(rate);
    plugin.dc_pole = std::exp(-94.24778f / rate);  // exp(-2*pi*15/rate): a 15 Hz DC blocker
    const bool usable = std::isfinite(rate) && rate > 0.0f;
    // 5 ms smoothing of the pedal sources; the 48 kHz value when the rate is unusable.
    plugin.pedal_coef = usable ? 1.0f - std::exp(-1.0f / (std::max(rate, 1.0f) * 0.005f)) : 0.00415802f;
    return true;
}

void reset_plugin(InstrumentPlugin& plugin) {
    korvane::effects::reset_fx_chain(plugin.fx_chain);
    for (VoiceState& voice : plugin.voice_states) {
        korvane::effects::reset_svf(voice.filter_l);
        korvane::effects::reset_svf(voice.filter_r);
    }
    plugin.dc_state = {};
    // A reset lets the pedal up: the notes it held are released as a pedal-up would release them,
    // or they would sound for ever. Keys still down keep sounding.
    const NoteBits held_by_pedal = reset_note_tracker(plugin.note_tracker);
    for (int note = 0; note < 128; ++note) {
        if (note_bit(held_by_pedal, note)) release_note(plugin, note);
    }
    plugin.pedal_value = 0.0f;
    plugin.latch_value = 0.0f;
}

namespace {

// The active voice with the highest stamp (of equal stamps the later one), or -1.
int newest_voice(const Voices& voices) {
    int newest = -1;
    for (int i = 0; i < kVoiceCount; ++i) {
        const VoiceState& v = voices[size_t(i)];
        if (v.active && (newest < 0 || v.stamp >= voices[size_t(newest)].stamp)) newest = i;
    }
    return newest;
}

void reinitialise_voices(InstrumentPlugin& plugin) {
    // Stop at once, without a fade; parked starts are dropped and the filters cleared.
    plugin.voice_states.fill(idle_voice());
    korvane::effects::reset_fx_chain(plugin.fx_chain);
    plugin.dc_state = {};
}

}  // namespace

BlockContext prepare_block(InstrumentPlugin& plugin, float tempo) {
    BlockContext context;
    plugin.frame_cache.read_every_group_again();
    korvane::effects::sync_fx_chain(plugin.params_->fx, plugin.fx_chain);
    context.fx_latency = korvane::effects::get_fx_latency(plugin.fx_chain);

    const bool requested = plugin.params_->reset_request.exchange(false);
    int preset = plugin.params_->preset.index();
    if (preset < 1 || preset > 149) preset = 0;
    const uint8_t previous = plugin.cached_preset;
    plugin.cached_preset = uint8_t(preset);
    // The first block only records the preset; afterwards a change of it re-initialises too.
    const bool reinitialise = previous == 255 ? requested : (requested || preset != previous);
    if (reinitialise) reinitialise_voices(plugin);

    drain_gui_note_queue(plugin);

    const int newest = newest_voice(plugin.voice_states);
    context.has_newest = newest >= 0 ? 1 : 0;
    context.newest_stamp = newest >= 0 ? plugin.voice_states[size_t(newest)].stamp : 0;
    context.tempo = tempo;
    context.smooth_5ms = 1.0f - std::exp(-1.0f / (0.005f * plugin.sample_rate));
    write_shared_sources(plugin, context.sources);
    return context;
}

void publish_train_display(InstrumentPlugin& plugin, float tempo) {
    const int newest = newest_voice(plugin.voice_states);
    if (newest >= 0) {
        const VoiceState& v = plugin.voice_states[size_t(newest)];
        const float values[3] = {v.rate_hz, float(v.trains[0].burst_step), float(v.trains[0].mask_history)};
        plugin.train_display->store(values);
        return;
    }
    const params::InstrumentParams& p = *plugin.params_;
    float rate = 0.0f;
    switch (params::FundMode(p.fund.index())) {
        case params::FundMode::Sync: rate = params::division_rate_hz(tempo, p.sync_div.index()); break;
        case params::FundMode::Free: rate = p.rate.value(); break;
        case params::FundMode::Key:
        default: {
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
    // Decaying tails would otherwise turn into denormals and slow the audio thread down.
    const korvane::effects::ScopedFlushDenormals flush_denormals;
    const float tempo = transport.has_tempo ? float(transport.tempo) : 120.0f;
    BlockContext block = prepare_block(plugin, tempo);

    if (context.latency().exchange(block.fx_latency) != block.fx_latency) context.request_latency_announcement();

    load_voice_lanes(plugin.voice_lanes, plugin.voice_states);
    for (uint32_t i = 0; i < output.frames; ++i) {
        // Events due at this sample, late ones included, in queue order; they act on the voices'
        // own states.
        bool stored = false;
        while (const plug::NoteEvent* event = events.peek()) {
            if (event->timing > i) break;
            if (!stored) store_voice_lanes(plugin.voice_lanes, plugin.voice_states);
            stored = true;
            apply_note_event(plugin, *event);
            events.pop();
        }
        if (stored) load_voice_lanes(plugin.voice_lanes, plugin.voice_states);
        const StereoSample frame = render_frame(plugin, block);
        if (output.channels >= 1) output.data[0][i] = frame.left;
        if (output.channels >= 2) output.data[1][i] = frame.right;
    }
    store_voice_lanes(plugin.voice_lanes, plugin.voice_states);
    VoicePublish publish{block.has_newest != 0, block.newest_stamp, &block.sources, &block.mod_sums};
    flush_voice_publish(plugin.voice_lanes, publish);

    plugin.source_levels->store(block.sources);
    plugin.mod_offsets->store(block.mod_sums);
    publish_train_display(plugin, tempo);
    plugin.redraw_flag->set();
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
