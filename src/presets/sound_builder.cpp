/*
 * Builds sounds in code. A Sound starts from the complete initial values with its routes reset,
 * and each setter overwrites one group of fields and returns the same object so that calls can be
 * chained. Fields that no setter touches keep their initial values. For most setters a later call
 * replaces an earlier one, but route fills the next slot each time, so the order of those calls
 * decides the slot order. Values are stored as given, without range checks.
 */
#include "src/presets/sound_builder.h"

namespace vorlix::presets::design {

// Sets the fields of the voice one by one, even where the value equals the struct's default, and
// takes the routes and effects from their own stored defaults.
SoundSnapshot init_values() {
    SoundSnapshot s;
    s.routes = stored_init_routes();
    s.wave = Sine;
    s.window = Gauss;
    s.cycles = 3.0f;
    s.skew = 0.0f;
    s.jitter = 0.0f;
    s.pan_spread = 0.0f;
    s.fund_mode = KeyMode;
    s.rate = 8.0f;
    s.sync_div = D16;
    s.key_octave = 0;
    s.glide = 0.0f;
    s.drift = 0.0f;
    // The third formant is off but still carries a frequency, level and pan, ready for when it is
    // switched on.
    s.formants = {FormantSnapshot{392.0f, 0.0f, 0.0f, true}, FormantSnapshot{640.0f, -6.0f, 0.3f, true},
                  FormantSnapshot{1180.0f, -9.0f, -0.3f, false}};
    s.mask_mode = 0;
    // All 16 bits set means every step of the pattern is on.
    s.mask_pattern = 0xFFFF;
    s.mask_prob = 0.75f;
    s.filter_mode = LP;
    s.filter_cutoff = 8000.0f;
    s.filter_reso = 0.1f;
    s.filter_keytrack = 0.0f;
    s.amp_env = {0.01f, 0.4f, 0.6f, 0.6f};
    s.mod_env = {0.005f, 0.2f, 0.0f, 0.2f};
    s.lfo_rate = {0.5f, 2.0f};
    s.lfo_delay = {0.0f, 0.0f};
    // With sync off, both LFOs run free at the rates above.
    s.lfo_sync = {Off, Off};
    s.lfo_shape = {LSine, LTri};
    s.detune = 0.3f;
    s.gain_db = 0.0f;
    s.fx = korvane::params::fx::DEFAULT_FX_SNAPSHOT;
    return s;
}

Sound::Sound() : sound_(init_values()) {
    // The stored initial routes are replaced: slot 0 takes Env1 to Amp at full amount, and the
    // others get amount 0 and no destination. The braces follow ModRoute's field order of amount,
    // destination, source.
    sound_.routes[0] = {1.0f, Amp, Env1};
    for (size_t i = 1; i < sound_.routes.size(); ++i) sound_.routes[i] = {0.0f, None, Env2};
}

Sound& Sound::pulsaret(Wave wave, Window window, float cycles, float skew) {
    sound_.wave = wave;
    sound_.window = window;
    sound_.cycles = cycles;
    sound_.skew = skew;
    return *this;
}

// This, free and sync each select the fundamental mode along with its value, so the last one
// called decides the mode. The values of the other two modes stay stored.
Sound& Sound::key(int octave) {
    sound_.fund_mode = KeyMode;
    sound_.key_octave = octave;
    return *this;
}

Sound& Sound::free(float hz) {
    sound_.fund_mode = FreeMode;
    sound_.rate = hz;
    return *this;
}

Sound& Sound::sync(Div division) {
    sound_.fund_mode = SyncMode;
    sound_.sync_div = division;
    return *this;
}

// Numbers count from 1 as in the preset keys, so 2 fills formants[1]. Only 1 to 3 are valid, and
// the index is not checked.
Sound& Sound::formant(int number, float hz, float level_db, float pan, bool on) {
    sound_.formants[size_t(number - 1)] = {hz, level_db, pan, on};
    return *this;
}

// Selects mask mode 0 and leaves the stored probability alone. Bit 0 is step 1, so 0x0005 turns on
// steps 1 and 3.
Sound& Sound::burst(uint16_t pattern) {
    sound_.mask_mode = 0;
    sound_.mask_pattern = pattern;
    return *this;
}

// Selects mask mode 1 and replaces the pattern as well as the probability.
Sound& Sound::random(float probability, uint16_t pattern) {
    sound_.mask_mode = 1;
    sound_.mask_prob = probability;
    sound_.mask_pattern = pattern;
    return *this;
}

Sound& Sound::filter(Filter mode, float cutoff, float reso, float keytrack) {
    sound_.filter_mode = mode;
    sound_.filter_cutoff = cutoff;
    sound_.filter_reso = reso;
    sound_.filter_keytrack = keytrack;
    return *this;
}

Sound& Sound::amp(float attack, float decay, float sustain, float release) {
    sound_.amp_env = {attack, decay, sustain, release};
    return *this;
}

Sound& Sound::menv(float attack, float decay, float sustain, float release) {
    sound_.mod_env = {attack, decay, sustain, release};
    return *this;
}

// The index counts from 0 here, unlike formant numbers, and must be 0 or 1. The arguments are
// reordered to match LfoSnapshot, which holds rate, delay, sync, shape.
Sound& Sound::lfo(int index, float rate, Shape shape, Sync sync, float delay) {
    sound_.set_lfo(index, LfoSnapshot{rate, delay, sync, shape});
    return *this;
}

Sound& Sound::route(Src source, Dst destination, float amount) {
    // Once all slots are used, further routes are dropped without a sign to the caller.
    if (next_route_ < int(sound_.routes.size())) {
        // The arguments come as source, destination, amount but are stored in the reverse order,
        // as ModRoute lays them out.
        sound_.routes[size_t(next_route_++)] = {amount, destination, source};
    }
    return *this;
}

Sound& Sound::jitter(float amount) {
    sound_.jitter = amount;
    return *this;
}

Sound& Sound::spread(float amount) {
    sound_.pan_spread = amount;
    return *this;
}

Sound& Sound::glide(float seconds) {
    sound_.glide = seconds;
    return *this;
}

Sound& Sound::drift(float amount) {
    sound_.drift = amount;
    return *this;
}

Sound& Sound::detune(float amount) {
    sound_.detune = amount;
    return *this;
}

// Takes decibels, not a linear factor, so 0 leaves the output level unchanged.
Sound& Sound::gain(float db) {
    sound_.gain_db = db;
    return *this;
}

Sound& Sound::dist(float mix, float drive, DistShape shape, float tone) {
    sound_.fx.dist_mix = mix;
    sound_.fx.dist_drive = drive;
    sound_.fx.dist_shape = shape;
    sound_.fx.dist_tone = tone;
    return *this;
}

Sound& Sound::chorus(float mix, float rate, float depth, int voices) {
    sound_.fx.chorus_mix = mix;
    sound_.fx.chorus_rate = rate;
    sound_.fx.chorus_depth = depth;
    // The cast keeps only the low eight bits, so the count has to lie within 0 to 255; 256 would
    // become 0.
    sound_.fx.chorus_voices = uint8_t(voices);
    return *this;
}

Sound& Sound::flanger(float mix, float rate, float depth, float feedback) {
    sound_.fx.flanger_mix = mix;
    sound_.fx.flanger_rate = rate;
    sound_.fx.flanger_depth = depth;
    sound_.fx.flanger_feedback = feedback;
    return *this;
}

Sound& Sound::delay(float mix, float time, float feedback, DelayType type) {
    sound_.fx.delay_mix = mix;
    sound_.fx.delay_time = time;
    sound_.fx.delay_feedback = feedback;
    sound_.fx.delay_type = type;
    return *this;
}

Sound& Sound::reverb(float mix, float size, float damp, ReverbType type) {
    sound_.fx.reverb_mix = mix;
    sound_.fx.reverb_size = size;
    sound_.fx.reverb_damp = damp;
    sound_.fx.reverb_type = type;
    return *this;
}

// Sets the filter in the effects, which is separate from the voice filter set by filter.
Sound& Sound::fxfilter(float mix, uint8_t mode, float cutoff, float res) {
    sound_.fx.fxfilter_mix = mix;
    sound_.fx.fxfilter_mode = mode;
    sound_.fx.fxfilter_cutoff = cutoff;
    sound_.fx.fxfilter_res = res;
    return *this;
}

Sound& Sound::eq(float low_gain, float mid_freq, float mid_gain, float high_gain, float mix) {
    sound_.fx.eq_low_gain = low_gain;
    sound_.fx.eq_mid_freq = mid_freq;
    sound_.fx.eq_mid_gain = mid_gain;
    sound_.fx.eq_high_gain = high_gain;
    sound_.fx.eq_mix = mix;
    return *this;
}

Sound& Sound::rotary(float mix, RotarySpeed speed) {
    sound_.fx.rotary_mix = mix;
    sound_.fx.rotary_speed = speed;
    return *this;
}

}  // namespace vorlix::presets::design
