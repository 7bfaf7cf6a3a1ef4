/*
 * Turns a SoundSnapshot into preset text and back. Writing appends one line per value after the
 * header, taking the words for enumerated fields from the shared variant lists. Reading first
 * splits the text into a key map, then looks values up by key, so the line order of the text does
 * not matter. The envelope, LFO, formant and matrix parsers each run their own reader over that
 * same map and return either a whole block or an error, which the main parser passes through its
 * own reader. Writer and parser build keys from the same stems, so a key changed on one side must
 * change on the other.
 */
#include "src/presets/preset_format.h"

#include "korvane/presets/fx_text.h"
#include "src/presets/preset_words.h"

namespace vorlix::presets {
namespace {

using namespace korvane::presets;

// Joins stem, number and field without separators, so any dot or underscore belongs to the field:
// "f", 2, ".pan" gives "f2.pan", and "lfo", 1, "_rate" gives "lfo1_rate".
std::string numbered_key(std::string_view stem, int number, std::string_view field) {
    std::string key(stem);
    key += std::to_string(number);
    key += field;
    return key;
}

}  // namespace

// An empty prefix gives the bare keys of the amplitude envelope, such as "attack"; "mod_env_"
// gives "mod_env_attack" and so on. The parser must be called with the same two prefixes.
std::string& write_envelope_text(std::string& text, std::string_view prefix, const EnvelopeSnapshot& env) {
    const std::string p(prefix);
    write_float_line(text, p + "attack", env.attack);
    write_float_line(text, p + "decay", env.decay);
    write_float_line(text, p + "sustain", env.sustain);
    return write_float_line(text, p + "release", env.release);
}

// The number is the one shown in the key and starts at 1, while SoundSnapshot::lfo counts from 0.
std::string& write_lfo_text(std::string& text, int number, const LfoSnapshot& lfo) {
    write_float_line(text, numbered_key("lfo", number, "_rate"), lfo.rate);
    write_word_line(text, numbered_key("lfo", number, "_shape"), word_of(lfo_shape_words(), lfo.shape));
    write_word_line(text, numbered_key("lfo", number, "_sync"), word_of(sync_division_words(), lfo.sync));
    return write_float_line(text, numbered_key("lfo", number, "_delay"), lfo.delay);
}

// The order of the calls below is the line order of the output, so moving one changes the text of
// every preset even though parsing would still accept it.
std::string write_preset_text(const SoundSnapshot& s) {
    std::string text(kPresetHeader);
    text += '\n';
    write_word_line(text, "wave", word_of(wave_words(), s.wave));
    write_word_line(text, "window", word_of(window_words(), s.window));
    write_float_line(text, "cycles", s.cycles);
    write_float_line(text, "skew", s.skew);
    write_float_line(text, "jitter", s.jitter);
    write_float_line(text, "pan_spread", s.pan_spread);
    write_word_line(text, "fund_mode", word_of(fund_mode_words(), s.fund_mode));
    write_float_line(text, "rate", s.rate);
    write_word_line(text, "sync_div", word_of(rate_division_words(), s.sync_div));
    write_int_line(text, "key_octave", s.key_octave);
    write_float_line(text, "glide", s.glide);
    write_float_line(text, "drift", s.drift);
    // Keys count from 1 and the array from 0: n = 1 writes the "f1" keys from formants[0]. A
    // formant that is off still has its frequency, level and pan written, so these values survive
    // a round trip.
    for (int n = 1; n <= 3; ++n) {
        const FormantSnapshot& f = s.formants[size_t(n - 1)];
        write_bool_line(text, numbered_key("f", n, ".on"), f.on);
        write_float_line(text, numbered_key("f", n, ".freq"), f.freq);
        write_float_line(text, numbered_key("f", n, ".level_db"), f.level_db);
        write_float_line(text, numbered_key("f", n, ".pan"), f.pan);
    }
    write_word_line(text, "mask_mode", word_of(mask_mode_words(), s.mask_mode));
    write_word_line(text, "mask_pattern", mask_pattern_text(s.mask_pattern, 0, 16));
    write_float_line(text, "mask_prob", s.mask_prob);
    write_envelope_text(text, "", s.amp_env);
    write_word_line(text, "filter_mode", word_of(filter_mode_words(), s.filter_mode));
    write_float_line(text, "filter_cutoff", s.filter_cutoff);
    write_float_line(text, "filter_reso", s.filter_reso);
    write_float_line(text, "filter_keytrack", s.filter_keytrack);
    write_envelope_text(text, "mod_env_", s.mod_env);
    write_lfo_text(text, 1, s.lfo(0));
    write_lfo_text(text, 2, s.lfo(1));
    // All eight slots are written, unused ones included, because the matrix parser asks for every
    // slot's three keys.
    for (int n = 1; n <= 8; ++n) {
        const ModRoute& r = s.routes[size_t(n - 1)];
        write_word_line(text, numbered_key("mod", n, ".src"), word_of(mod_source_words(), r.src));
        write_word_line(text, numbered_key("mod", n, ".dst"), word_of(mod_dest_words(), r.dst));
        write_float_line(text, numbered_key("mod", n, ".amt"), r.amt);
    }
    write_fx_text(text, s.fx);
    write_float_line(text, "detune", s.detune);
    write_float_line(text, "gain_db", s.gain_db);
    return text;
}

// The reader collects any failure over the four reads and it is checked once at the end, so a
// partly filled envelope is never returned.
plug::Result<EnvelopeSnapshot> parse_envelope_text(const PresetKeyMap& map, std::string_view prefix) {
    const std::string p(prefix);
    EnvelopeSnapshot env;
    KeyReader read(map);
    read.number(p + "attack", env.attack);
    read.number(p + "decay", env.decay);
    read.number(p + "sustain", env.sustain);
    read.number(p + "release", env.release);
    if (read.failed()) return plug::Error{read.error()};
    return env;
}

plug::Result<LfoSnapshot> parse_lfo_text(const PresetKeyMap& map, int number) {
    LfoSnapshot lfo;
    KeyReader read(map);
    read.number(numbered_key("lfo", number, "_rate"), lfo.rate);
    read.word(numbered_key("lfo", number, "_shape"), lfo_shape_words(), lfo.shape);
    // Sync and delay are optional, unlike rate and shape. Text without them reads as sync 0, which
    // runs free at the rate, and a delay of 0 seconds.
    read.optional_word(numbered_key("lfo", number, "_sync"), sync_division_words(), lfo.sync, 0);
    read.optional_number(numbered_key("lfo", number, "_delay"), lfo.delay, 0.0f);
    if (read.failed()) return plug::Error{read.error()};
    return lfo;
}

// Takes the number used in the key, 1 to 3 for a sound; the caller stores the result at number -
// 1.
plug::Result<FormantSnapshot> parse_formant_text(const PresetKeyMap& map, int number) {
    FormantSnapshot formant;
    KeyReader read(map);
    read.boolean(numbered_key("f", number, ".on"), formant.on);
    read.number(numbered_key("f", number, ".freq"), formant.freq);
    read.number(numbered_key("f", number, ".level_db"), formant.level_db);
    read.number(numbered_key("f", number, ".pan"), formant.pan);
    if (read.failed()) return plug::Error{read.error()};
    return formant;
}

// Slot order is kept: "mod1" fills routes[0] and "mod8" fills routes[7]. One bad slot fails the
// whole matrix, so routes are never returned in part.
plug::Result<ModRoutes> parse_mod_matrix_text(const PresetKeyMap& map) {
    ModRoutes routes{};
    KeyReader read(map);
    for (int n = 1; n <= 8; ++n) {
        ModRoute& r = routes[size_t(n - 1)];
        read.word(numbered_key("mod", n, ".src"), mod_source_words(), r.src);
        read.word(numbered_key("mod", n, ".dst"), mod_dest_words(), r.dst);
        read.number(numbered_key("mod", n, ".amt"), r.amt);
    }
    if (read.failed()) return plug::Error{read.error()};
    return routes;
}

// A header or layout error from the split is returned before any key is read. After that, the
// order of the reads below, not the order of the lines, decides which problem counts as first: a
// bad envelope value is met before a bad "wave", wherever the two stand in the text.
plug::Result<SoundSnapshot> parse_preset_text(std::string_view text) {
    auto split = split_preset_lines(text, kPresetHeader);
    if (!split) return plug::Error{split.error()};
    // A reference into the split result, which therefore has to stay alive for as long as the
    // readers use the map.
    const PresetKeyMap& map = *split;

    SoundSnapshot s;
    KeyReader read(map);
    read.take(parse_envelope_text(map, ""), s.amp_env);
    read.take(parse_envelope_text(map, "mod_env_"), s.mod_env);
    // Stops at the first failure, including one from the envelopes above. Each LFO goes through a
    // local snapshot because the sound keeps its LFO fields as pairs, which set_lfo fills by
    // index: "lfo1" goes to index 0.
    for (int n = 0; n < 2 && !read.failed(); ++n) {
        LfoSnapshot lfo;
        read.take(parse_lfo_text(map, n + 1), lfo);
        s.set_lfo(n, lfo);
    }
    read.word("wave", wave_words(), s.wave);
    read.word("window", window_words(), s.window);
    read.number("cycles", s.cycles);
    read.number("skew", s.skew);
    read.number("jitter", s.jitter);
    read.number("pan_spread", s.pan_spread);
    read.word("fund_mode", fund_mode_words(), s.fund_mode);
    read.number("rate", s.rate);
    read.word("sync_div", rate_division_words(), s.sync_div);
    // Optional, so text without this key reads as octave 0.
    read.optional_integer("key_octave", s.key_octave, 0);
    read.number("glide", s.glide);
    read.number("drift", s.drift);
    for (int n = 0; n < 3; ++n) read.take(parse_formant_text(map, n + 1), s.formants[size_t(n)]);
    read.word("mask_mode", mask_mode_words(), s.mask_mode);
    read.pattern("mask_pattern", s.mask_pattern);
    read.number("mask_prob", s.mask_prob);
    read.word("filter_mode", filter_mode_words(), s.filter_mode);
    read.number("filter_cutoff", s.filter_cutoff);
    read.number("filter_reso", s.filter_reso);
    read.number("filter_keytrack", s.filter_keytrack);
    read.take(parse_mod_matrix_text(map), s.routes);
    // The argument would be parsed before take could look at the reader's state, so the test is
    // what skips the effects once something has failed.
    if (!read.failed()) read.take(parse_fx_text(map), s.fx);
    read.number("detune", s.detune);
    read.number("gain_db", s.gain_db);
    // The one check for all reads above; a sound with some fields left at their defaults is
    // dropped here instead of being returned.
    if (read.failed()) return plug::Error{read.error()};
    return s;
}

}  // namespace vorlix::presets
