/*
 * Runs the synthesizer block by block and links the engine to the plug-in interface, whose methods
 * pass their work to free functions on one InstrumentEngine. process_block first has prepare_block
 * settle the block-wide state, then renders frame by frame, applying note events just before the
 * sample they are due at. Voices live in voice_lanes while frames render and in voice_states
 * whenever notes or the block's start and end touch them, so each switch needs a store or a load.
 * At the end the newest voice's values go to the link for the editor.
 */
#include "src/engine/instrument_plugin.h"

#include <algorithm>
#include <cmath>

#include "framework/editor/editor.h"
#include "korvane/effects/denormals.h"
#include "src/editor/instrument_editor.h"
#include "src/params/enums.h"

namespace vorlix {

// The parameters come first, because the link, the editor's zoom cell and the parameter map are
// all made from them.
InstrumentPlugin::InstrumentPlugin() {
    engine_.params = params::new_instrument_params();
    engine_.link = create_editor_link(*engine_.params);
    engine_.voice_states.fill(idle_voice());
    map_ = params::param_map(*engine_.params);
}

std::unique_ptr<plug::Editor> InstrumentPlugin::create_editor(plug::EditorHost& host) {
    return create_instrument_editor(host, EditorInitData{engine_.params, engine_.link});
}

plug::PersistedFields InstrumentPlugin::serialize_fields() const { return params::serialize_fields(*engine_.params); }

void InstrumentPlugin::deserialize_fields(const plug::PersistedFields& fields) {
    params::deserialize_fields(*engine_.params, fields);
}

bool InstrumentPlugin::initialize(const plug::BufferConfig& config) { return initialize_engine(engine_, config); }

void InstrumentPlugin::reset() { reset_engine(engine_); }

plug::ProcessStatus InstrumentPlugin::process(const plug::AudioOutput& output, const plug::Transport& transport,
                                              plug::EventQueue& events, plug::ProcessContext& context) {
    return process_block(engine_, output, transport, events, context);
}

std::unique_ptr<InstrumentPlugin> create_plugin() { return std::make_unique<InstrumentPlugin>(); }

bool initialize_engine(InstrumentEngine& engine, const plug::BufferConfig& config) {
    const float rate = config.sample_rate;
    engine.sample_rate = rate;
    engine.fx_chain = korvane::effects::create_fx_chain(rate);
    // At 44100 Hz this gives exp(-0.002137), about 0.997865, the default that InstrumentEngine
    // starts with.
    engine.dc_pole = std::exp(-94.24778f / rate);  // exp(-2*pi*15/rate): a 15 Hz DC blocker
    const bool usable = std::isfinite(rate) && rate > 0.0f;
    // 5 ms smoothing of the pedal sources; the 48 kHz value when the rate is unusable.
    engine.pedal_coef = usable ? 1.0f - std::exp(-1.0f / (std::max(rate, 1.0f) * 0.005f)) : 0.00415802f;
    return true;
}

// Clears the sound memory (effects, voice filters, DC blocker) but does not stop the voices
// themselves; only notes held by the pedal alone are released.
void reset_engine(InstrumentEngine& engine) {
    korvane::effects::reset_fx_chain(engine.fx_chain);
    for (VoiceState& voice : engine.voice_states) {
        korvane::effects::reset_svf(voice.filter_l);
        korvane::effects::reset_svf(voice.filter_r);
    }
    engine.dc_state = {};
    // A reset lets the pedal up: the notes it held are released as a pedal-up would release them,
    // or they would sound for ever. Keys still down keep sounding.
    const NoteBits held_by_pedal = reset_note_tracker(engine.note_tracker);
    for (int note = 0; note < 128; ++note) {
        if (note_bit(held_by_pedal, note)) release_note(engine, note);
    }
    // Set straight to zero, so the pedal sources do not glide down from their old values over the
    // next frames.
    engine.pedal_value = 0.0f;
    engine.latch_value = 0.0f;
}

namespace {

// The active voice with the highest stamp (of equal stamps the later one), or -1.
int newest_voice(const Voices& voices) {
    // The test for -1 comes first, so the first active voice is taken without indexing by -1. With
    // active stamps 7, 9, 9 the result is 2.
    int newest = -1;
    for (int i = 0; i < kVoiceCount; ++i) {
        const VoiceState& v = voices[size_t(i)];
        if (v.active && (newest < 0 || v.stamp >= voices[size_t(newest)].stamp)) newest = i;
    }
    return newest;
}

void reinitialise_voices(InstrumentEngine& engine) {
    // Stop at once, without a fade; parked starts are dropped and the filters cleared.
    engine.voice_states.fill(idle_voice());
    // The note tracker and the pedal glides keep their state here, unlike in reset_engine.
    korvane::effects::reset_fx_chain(engine.fx_chain);
    engine.dc_state = {};
}

}  // namespace

BlockContext prepare_block(InstrumentEngine& engine, float tempo) {
    BlockContext context;
    engine.frame_cache.read_every_group_again();
    // The chain takes over the effect parameters before its latency is read, so the latency
    // belongs to this block's settings.
    korvane::effects::sync_fx_chain(engine.params->fx, engine.fx_chain);
    context.fx_latency = korvane::effects::get_fx_latency(engine.fx_chain);

    // Reading and clearing in one step means a request acts once, and one raised after this point
    // waits for the next block.
    const bool requested = engine.link.reset_request->exchange(false);
    int preset = engine.params->preset.index();
    // An index outside 1..149 counts as 0, so 200 becomes 0. The result fits a uint8_t and never
    // equals 255, the mark for no block yet.
    if (preset < 1 || preset > 149) preset = 0;
    const uint8_t previous = engine.cached_preset;
    engine.cached_preset = uint8_t(preset);
    // The first block only records the preset; afterwards a change of it re-initialises too.
    const bool reinitialise = previous == 255 ? requested : (requested || preset != previous);
    if (reinitialise) reinitialise_voices(engine);

    // After the re-initialisation, which would silence these notes at once, and before the search
    // below, so that a note started here can be the newest.
    drain_gui_note_queue(engine);

    const int newest = newest_voice(engine.voice_states);
    // Fixed for the whole block: a voice started by a later event becomes the newest only in the
    // next block.
    context.has_newest = newest >= 0 ? 1 : 0;
    context.newest_stamp = newest >= 0 ? engine.voice_states[size_t(newest)].stamp : 0;
    context.tempo = tempo;
    context.smooth_5ms = 1.0f - std::exp(-1.0f / (0.005f * engine.sample_rate));
    write_shared_sources(engine, context.sources);
    return context;
}

// Stores rate, burst step and mask history. Without an active voice the rate is worked out from
// the parameters, and step -1 tells the editor that nothing plays.
void publish_train_display(InstrumentEngine& engine, float tempo) {
    const int newest = newest_voice(engine.voice_states);
    if (newest >= 0) {
        const VoiceState& v = engine.voice_states[size_t(newest)];
        const float values[3] = {v.rate_hz, float(v.trains[0].burst_step), float(v.trains[0].mask_history)};
        engine.link.train_display->store(values);
        return;
    }
    const params::InstrumentParams& p = *engine.params;
    float rate = 0.0f;
    switch (params::FundMode(p.fund.index())) {
        case params::FundMode::Sync: rate = params::division_rate_hz(tempo, p.sync_div.index()); break;
        case params::FundMode::Free: rate = p.rate.value(); break;
        case params::FundMode::Key:
        default: {
            // Before the first note, 110 Hz stands in: with Key Octave 1 the display shows 110 * 2
            // = 220 Hz.
            const float base = engine.has_prev_note ? engine.prev_note_hz : 110.0f;
            rate = base * std::exp2(float(p.key_oct.value()));
            break;
        }
    }
    const float values[3] = {rate, -1.0f, 0.0f};
    engine.link.train_display->store(values);
}

plug::ProcessStatus process_block(InstrumentEngine& engine, const plug::AudioOutput& output,
                                  const plug::Transport& transport, plug::EventQueue& events,
                                  plug::ProcessContext& context) {
    // Decaying tails would otherwise turn into denormals and slow the audio thread down.
    const korvane::effects::ScopedFlushDenormals flush_denormals;
    const float tempo = transport.has_tempo ? float(transport.tempo) : 120.0f;
    BlockContext block = prepare_block(engine, tempo);

    // The exchange stores the new latency and returns the old one, so the host is told only when
    // it changes.
    if (context.latency().exchange(block.fx_latency) != block.fx_latency) context.request_latency_announcement();

    load_voice_lanes(engine.voice_lanes, engine.voice_states);
    for (uint32_t i = 0; i < output.frames; ++i) {
        // Events due at this sample, late ones included, in queue order; they act on the voices'
        // own states.
        bool stored = false;
        // With events at 0, 0 and 64, both first ones are applied before frame 0 with a single
        // store and load, and the third waits until frame 64.
        while (const plug::NoteEvent* event = events.peek()) {
            if (event->timing > i) break;
            if (!stored) store_voice_lanes(engine.voice_lanes, engine.voice_states);
            stored = true;
            apply_note_event(engine, *event);
            events.pop();
        }
        if (stored) load_voice_lanes(engine.voice_lanes, engine.voice_states);
        const StereoSample frame = render_frame(engine, block);
        if (output.channels >= 1) output.data[0][i] = frame.left;
        if (output.channels >= 2) output.data[1][i] = frame.right;
    }
    // The newest-voice search below and the next block's note handling read voice_states, so the
    // lanes must be written back first.
    store_voice_lanes(engine.voice_lanes, engine.voice_states);
    VoicePublish publish{block.has_newest != 0, block.newest_stamp, &block.sources, &block.mod_sums};
    // Fills block.sources and block.mod_sums from the lanes, so it has to precede the two stores
    // to the link.
    flush_voice_publish(engine.voice_lanes, publish);

    engine.link.source_levels->store(block.sources);
    engine.link.mod_offsets->store(block.mod_sums);
    publish_train_display(engine, tempo);
    engine.link.redraw_flag->set();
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
        // Exactly 16 characters; the loop leaves out the closing zero. Hosts find the plug-in in
        // saved projects by this id, so changing it would break them.
        const char class_id[] = "zuvimdaro_vorlix";
        for (size_t k = 0; k < 16; ++k) i.vst3_class_id[k] = uint8_t(class_id[k]);
        i.vst3_subcategories = {"Instrument", "Synth"};
        return i;
    }();
    return info;
}

}  // namespace vorlix
