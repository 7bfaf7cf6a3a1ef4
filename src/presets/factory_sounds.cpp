// The stored factory sounds, each under its name. Each is Init's values with the changes listed; routes
// follow the Env 1 -> Amp slot in the order written. Levels are balanced by `gain` so that a held
// or struck C4 lands near the bank's median loudness while a C4 held at full velocity still peaks
// at -1 dBFS or lower (see tools/bank_render).
#include "src/presets/factory_sounds.h"

#include <array>

#include "src/params/factory_names.h"
#include "src/presets/sound_builder.h"

namespace vorlix::presets {
namespace {

using namespace design;

using Bank = std::array<SoundSnapshot, kFactoryPresetNames.size()>;

// A sound's place in the bank: its number in the one list of names, found while compiling, so a
// name that is not a factory sound's does not build.
struct Place {
    // Not marked explicit, so a string literal passed to put converts by itself, and consteval
    // forces the lookup to run in the compiler.
    consteval Place(const char* name) : number(number_of(name)) {}
    static consteval size_t number_of(std::string_view name) {
        // The first match wins: a name listed twice would resolve to its lower number.
        for (size_t n = 0; n < kFactoryPresetNames.size(); ++n) {
            if (kFactoryPresetNames[n] == name) return n;
        }
        // A throw cannot be part of a constant expression, so reaching it stops the build at the
        // put call with the unknown name.
        throw "not the name of a factory sound";
    }
    size_t number;
};

// Overwrites the slot. If a name is put twice the later call wins; otherwise the order of the
// calls has no effect on the bank.
void put(Bank& bank, Place place, const SoundSnapshot& sound) { bank[place.number] = sound; }

// A sound's type comes from its number through kCategoryStarts and not from the function it is
// written in. Moving a put call changes nothing, while moving its name in kFactoryPresetNames can
// change the type. The twenty calls here match the span 1 to 20 given to Percussion.
void percussion(Bank& bank) {
    // The velocity route keeps both default velocity routings out at load, so velocity does not
    // move the cutoff here. Mod wheel and aftertouch still gain theirs.
    put(bank, "Pulse Clock", Sound()
        .pulsaret(Sine, Expodec, 4).free(4).burst(0xD555)
        .formant(1, 1800, 0).formant(2, 3600, -10).formant_off(3, 900, -12)
        .filter(LP, 12000, 0.05f).amp(0.001f, 0.5f, 1, 0.3f)
        .route(Vel, Formants, 0.25f)
        .detune(0).reverb(0.15f).gain(12.4f));
    // Four cycles times the highest formant, 520, is 2080: short of the 4000 that Bright needs,
    // although the cutoff is 9000.
    put(bank, "Tribal Ticks", Sound()
        .pulsaret(Sine, Expodec, 4).sync(D16).burst(0x2549)
        .formant(1, 180, 0, 0.2f).formant(2, 300, -3, -0.3f).formant(3, 520, -8)
        .jitter(0.08f).spread(0.3f).filter(LP, 9000).amp(0.001f, 1.6f, 0, 0.4f)
        .route(Rnd, Formants, 0.08f).route(Key, Formants, 0.5f)
        .reverb(0.18f, 0.4f).gain(8));
    // The wheel already has a route, so loading adds no default for it. The random mask sends the
    // default aftertouch routing to MaskProb as well, at 0.3.
    put(bank, "Geiger Counter", Sound()
        .pulsaret(Noise, Expodec, 4).free(30).random(0.18f).jitter(0.6f).spread(0.8f)
        .formant(1, 3200, 0).formant_off(2, 800, -6).formant_off(3, 6000, -6)
        .filter(HP, 600).amp(0.002f, 0.5f, 1, 0.5f)
        .route(Wheel, MaskProb, 0.7f)
        .detune(0).reverb(0.2f).gain(13.1f));
    // Two cycles at 520 make 1040, just over the limit of 1000. With formant 2 at 500 the sound
    // would be tagged Dark.
    put(bank, "Tempo Stutter", Sound()
        .pulsaret(Pulse, Gauss, 2).sync(D32).burst(0x350F)
        .formant(1, 180, 0).formant(2, 520, -6, 0.3f).formant_off(3, 1180, -9)
        .filter(LP, 6000).amp(0.001f, 0.3f, 0.8f, 0.2f)
        .lfo1(0.5f, LSH, Bar).route(Lfo1, Formants, 0.15f)
        .delay(0.2f, 0.375f, 0.3f, PingPong).gain(3));
    // Env 2 is back at zero after its 0.06 decay, so the Rate lift colours only the onset while
    // the level falls over 0.35.
    put(bank, "Pulse Kick", Sound()
        .pulsaret(Sine, Gauss, 1).key(-2)
        .formant(1, 30, 0).formant(2, 2000, -12).formant_off(3, 1180, -9)
        .filter(LP, 3000).amp(0.001f, 0.35f, 0, 0.2f).menv(0.001f, 0.06f, 0, 0.05f)
        .route(Env2, Rate, 0.4f)
        .detune(0).dist(0.3f, 2).gain(-0.6f));
    // The highpass mode earns Bright without any product. The LFO reaches Amp only, so it does not
    // count as Evolving.
    put(bank, "Hat Train", Sound()
        .pulsaret(Noise, Rect, 6).free(1200).jitter(1)
        .formant(1, 1500, 0).formant(2, 1700, -4, 0.3f).formant_off(3, 1180, -9)
        .filter(HP, 7000, 0.2f).amp(0.001f, 0.05f, 0.5f, 0.1f)
        .lfo1(2, LRSaw, Sixteenth).route(Lfo1, Amp, 0.5f)
        .spread(0.3f).gain(1.7f));
    // Both envelopes have a sustain of 0, so holding the key does not prolong the hit.
    put(bank, "Snare Burst", Sound()
        .pulsaret(Noise, Gauss, 8).free(180).jitter(0.8f)
        .formant(1, 400, 0).formant(2, 1600, -3, 0.2f).formant_off(3, 1180, -9)
        .filter(HP, 250).amp(0.001f, 0.18f, 0, 0.15f).menv(0.001f, 0.04f, 0, 0.04f)
        .route(Env2, Rate, 0.2f)
        .reverb(0.2f, 0.5f, 0.5f, Plate).gain(6.2f));
    // Sustain 0 and release 0.08 meet both conditions for Short: at most 0.05, and below 1.
    put(bank, "Woodblock", Sound()
        .pulsaret(Sine, Gauss, 2)
        .formant(1, 400, 0).formant(2, 1100, -8).formant_off(3, 1180, -9)
        .filter(LP, 12000).amp(0.001f, 0.09f, 0, 0.08f)
        .route(Key, Formants, 1.0f)
        .detune(0).reverb(0.12f, 0.4f).gain(2.3f));
    // The highest enabled formant counts and not the last: 16 times 120 makes 1920, with formant 2
    // lower at 90.
    put(bank, "Clave Polyrhythm", Sound()
        .pulsaret(Sine, Expodec, 16).sync(D16).burst(0x1449)
        .formant(1, 120, 0).formant(2, 90, -6, 0.5f).formant_off(3, 1180, -9)
        .filter(LP, 10000).amp(0.001f, 2.5f, 0, 0.5f)
        .lfo2(2, LSquare, EighthT).route(Lfo2, Formant2, 0.25f)
        .reverb(0.2f).gain(5.2f));
    // One cycle at 700 stays under 1000 and the window is not Rect, so this is Dark in spite of
    // its 6000 cutoff.
    put(bank, "Tom Pulse", Sound()
        .pulsaret(Sine, Gauss, 1).key(-1)
        .formant(1, 60, 0).formant(2, 700, -14).formant_off(3, 1180, -9)
        .filter(LP, 6000).amp(0.001f, 0.45f, 0, 0.3f).menv(0.001f, 0.12f, 0, 0.1f)
        .route(Env2, Pitch, 0.25f)
        .detune(0.1f).reverb(0.25f, 0.5f).gain(2.4f));
    // The spread of 0.5 sits exactly on the limit for Wide, which includes it.
    put(bank, "Shaker", Sound()
        .pulsaret(Noise, Rect, 5).free(1000).jitter(1)
        .formant(1, 1300, 0).formant(2, 1500, -4, 0.4f).formant_off(3, 1180, -9)
        .filter(HP, 4000).amp(0.005f, 0.1f, 0.5f, 0.2f)
        .lfo1(2, LTri, Eighth).route(Lfo1, Amp, 0.5f)
        .spread(0.5f).gain(0.3f));
    // The attack of 0.3 just reaches Evolving and the release of 0.9 just stays under the limit
    // for Short, so small edits to either change the tags. Env 2 and the default aftertouch
    // routing both act on MaskProb.
    put(bank, "Rain Stick", Sound()
        .pulsaret(Sine, Expodec, 6).free(600).random(0.3f).jitter(1).spread(1)
        .formant(1, 700, 0).formant(2, 1100, -4, 0.5f).formant(3, 1500, -6, -0.5f)
        .filter(LP, 11000).amp(0.3f, 2.5f, 0, 0.9f).menv(0.001f, 1.5f, 0, 0.5f)
        .route(Env2, MaskProb, 0.3f)
        .reverb(0.35f, 0.6f, 0.5f, Plate).gain(10.6f));
    // Read from the top, 0x6DB6 is one clear bit followed by 110 five times: a figure of three
    // steps with ten bits set.
    put(bank, "Triplet Toms", Sound()
        .pulsaret(Sine, Gauss, 2).sync(D16T).burst(0x6DB6)
        .formant(1, 70, 0).formant(2, 110, -5, 0.3f).formant_off(3, 1180, -9)
        .filter(LP, 5000).amp(0.001f, 1.5f, 0, 0.4f).menv(0.001f, 1.5f, 0, 0.4f)
        .route(Env2, Formants, 0.25f)
        .reverb(0.2f, 0.5f).gain(3.3f));
    // Env 2 rises for 0.6 and falls for 0.6, so the cutoff opens and closes once within the amp
    // decay of 1.2.
    put(bank, "Sixty-Fourth Roll", Sound()
        .pulsaret(Noise, Expodec, 16).sync(D64).jitter(0.1f)
        .formant(1, 100, 0).formant(2, 400, -3, 0.2f).formant(3, 1200, -6, -0.2f)
        .filter(LP, 3000).amp(0.01f, 1.2f, 0, 0.3f).menv(0.6f, 0.6f, 0, 0.3f)
        .route(Env2, Cutoff, 0.3f)
        .reverb(0.2f, 0.5f, 0.5f, Plate).gain(7));
    // 0x9249 sets bits 0, 3, 6, 9, 12 and 15. Sixteen is no multiple of three, so bits 15 and 0
    // become neighbours when the pattern repeats.
    put(bank, "Dotted Knock", Sound()
        .pulsaret(Sine, Expodec, 3).sync(D16).burst(0x9249)
        .formant(1, 220, 0).formant(2, 320, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.001f, 1.8f, 0, 0.4f)
        .delay(0.2f, 0.375f, 0.25f, PingPong).reverb(0.1f).gain(9.2f));
    // Two LFOs share the Amp destination, each using a slot of its own. Since both stop at Amp,
    // the sound is still not Evolving.
    put(bank, "Scatter Hat", Sound()
        .pulsaret(Noise, Rect, 6).free(1200).jitter(1)
        .formant(1, 1500, 0).formant(2, 1650, -5, -0.4f).formant_off(3, 1180, -9)
        .filter(HP, 7000, 0.2f).amp(0.001f, 0.05f, 0.3f, 0.1f)
        .lfo1(2, LSH, Sixteenth).lfo2(2, LRSaw, Sixteenth)
        .route(Lfo1, Amp, 0.6f).route(Lfo2, Amp, 0.3f)
        .spread(0.8f).gain(2.7f));
    // The pattern differs from that of Triplet Toms in its two lowest bits only, 01 instead of 10,
    // and also has ten bits set. One source moves two destinations by taking two slots.
    put(bank, "Latch Machine", Sound()
        .pulsaret(Sine, Expodec, 3).sync(D16).burst(0x6DB5)
        .formant(1, 250, 0).formant(2, 800, -6, 0.3f).formant(3, 1600, -10, -0.3f)
        .filter(LP, 7000).amp(0.001f, 0.25f, 0.7f, 0.2f)
        .route(Latch, Rate, 0.25f).route(Latch, Formants, 0.15f)
        .dist(0.25f, 3, Hard).delay(0.15f, 0.25f, 0.3f).gain(13.2f));
    // The cutoff of 2000 is above the Dark limit, but two cycles at 55 make only 110, which earns
    // the tag by the other rule.
    put(bank, "Half-Bar Boom", Sound()
        .pulsaret(Sine, Gauss, 2).sync(D2)
        .formant(1, 22, 0).formant(2, 55, -6).formant_off(3, 1180, -9)
        .filter(LP, 2000).amp(0.001f, 2.5f, 0, 0.9f).menv(0.001f, 0.15f, 0, 0.1f)
        .route(Env2, Formants, 0.12f)
        .detune(0).reverb(0.35f, 0.85f, 0.6f, Hall).gain(4.3f));
    // Ten cycles at 1200 make 12000, far over 4000, yet the cutoff of 5000 is below the 6000 that
    // Bright also needs.
    put(bank, "Dust Roll", Sound()
        .pulsaret(Noise, Expodec, 10).free(90).random(0.85f).jitter(1).spread(0.2f)
        .formant(1, 300, 0).formant(2, 1200, -6, 0.3f).formant_off(3, 1180, -9)
        .filter(LP, 5000).amp(0.05f, 1.5f, 0, 0.6f)
        .lfo1(0.3f, LSine).route(Lfo1, MaskProb, 0.2f)
        .reverb(0.2f).gain(9.5f));
    // Seven octaves below C4, about 262 Hz, is about 2 Hz, slow enough to count. An octave under
    // -3 is not pitched for sound_character, so no release time could make this Sustained.
    put(bank, "Key Metronome", Sound()
        .pulsaret(Sine, Expodec, 6).key(-7)
        .formant(1, 120, 0).formant(2, 240, -6).formant_off(3, 1180, -9)
        .filter(LP, 12000).amp(0.001f, 0.1f, 1, 0.2f)
        .detune(0).reverb(0.1f).gain(6));
}

// The fifteen calls match the span 21 to 35. All of them play at octave 0 or -1 and count as
// pitched, but their releases end at 0.2, so none reaches the 0.4 that Sustained needs.
void bass(Bank& bank) {
    // Two cycles at 700 make 1400 and the cutoff is 2000, so the sound falls between the limits
    // and is neither Bright nor Dark.
    put(bank, "Formant Bass", Sound()
        .pulsaret(Sine, Gauss, 2).key(-1)
        .formant(1, 300, 0).formant(2, 700, -6).formant_off(3, 1180, -9)
        .filter(LP, 2000, 0.25f, 0.5f).amp(0.003f, 0.6f, 0.7f, 0.15f).menv(0.001f, 0.25f, 0, 0.1f)
        .route(Env2, Cutoff, 0.35f)
        .detune(0.15f).dist(0.2f, 2).gain(1.3f));
    // Formants 2 and 3 are stored but off, so the product is 4 times 400, or 1600. With a cutoff
    // of 1800 that just avoids Dark.
    put(bank, "Sinc Bass", Sound()
        .pulsaret(Pulse, Gauss, 4).key(-1)
        .formant(1, 400, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 1800, 0.3f).amp(0.002f, 0.5f, 0.8f, 0.12f).menv(0.001f, 0.3f, 0, 0.1f)
        .route(Env2, Cutoff, 0.3f)
        .detune(0.1f).gain(2.7f));
    // The two silent formants sit at twice and four times the first, 220 and 440, and take effect
    // only once they are switched on.
    put(bank, "Sub Vorlix", Sound()
        .pulsaret(Sine, Gauss, 1).key(0)
        .formant(1, 110, 0).formant_off(2, 220, -12).formant_off(3, 440, -18)
        .filter(LP, 600).amp(0.005f, 0.4f, 0.9f, 0.15f)
        .detune(0.15f).gain(2.9f));
    // Formants moves the three formants together through one slot, where separate destinations
    // would need a slot each.
    put(bank, "Growl Bass", Sound()
        .pulsaret(Multi, Rect, 3).key(-1)
        .formant(1, 250, 0).formant(2, 480, -3, 0.2f).formant(3, 900, -8, -0.2f)
        .filter(LP, 2500, 0.35f).amp(0.005f, 0.3f, 0.85f, 0.15f)
        .lfo1(2, LTri, Eighth).route(Lfo1, Formants, 0.12f)
        .dist(0.4f, 4, Fold).gain(-3.9f));
    // The velocity route to resonance removes the default velocity routing to the cutoff, which
    // leaves Env 2 as its only source in the loaded sound.
    put(bank, "Acid Pulse", Sound()
        .pulsaret(Pulse, Rect, 2).key(-1)
        .formant(1, 700, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 500, 0.85f, 0.3f).amp(0.002f, 0.4f, 0.6f, 0.1f).menv(0.001f, 0.25f, 0, 0.1f)
        .route(Env2, Cutoff, 0.55f).route(Vel, Reso, 0.1f)
        .detune(0.1f).dist(0.35f, 3).delay(0.15f, 0.375f, 0.3f, PingPong).gain(-2.8f));
    // Both routes come from one LFO, so the cutoff swing of 0.4 and the small formant swing of
    // 0.08 stay in step.
    put(bank, "Wobble Train", Sound()
        .pulsaret(Multi, Gauss, 3).key(-1)
        .formant(1, 350, 0).formant(2, 700, -4).formant_off(3, 1180, -9)
        .filter(LP, 800, 0.5f).amp(0.005f, 0.3f, 0.9f, 0.15f)
        .lfo1(2, LSine, Eighth).route(Lfo1, Cutoff, 0.4f).route(Lfo1, Formants, 0.08f)
        .dist(0.3f, 2.5f).gain(4.2f));
    // The cutoff of 1500 is exactly on the Dark limit, which includes it; the product of 2 times
    // 440 would earn the tag as well.
    put(bank, "Rubber Bass", Sound()
        .pulsaret(Sine, Tri, 2).key(-1).glide(0.06f)
        .formant(1, 220, 0).formant(2, 440, -8).formant_off(3, 1180, -9)
        .filter(LP, 1500).amp(0.002f, 0.35f, 0.5f, 0.12f).menv(0.001f, 0.15f, 0, 0.1f)
        .route(Env2, Formants, 0.2f)
        .detune(0.1f).gain(3.1f));
    // The Rect window rules out the brightness test for Dark, but the notch at 700 is under 1500
    // and earns the tag on its own.
    put(bank, "Hollow Bass", Sound()
        .pulsaret(Sine, Rect, 1).key(-1)
        .formant(1, 180, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(Notch, 700, 0.4f).amp(0.004f, 0.5f, 0.8f, 0.15f)
        .detune(0.2f).gain(-6.6f));
    // Formants at 400 and 410 are only 2.5 percent apart and act as a near unison. The detune of 1
    // makes the sound Wide.
    put(bank, "Reese Vorlix", Sound()
        .pulsaret(Pulse, Gauss, 3).key(-1)
        .formant(1, 400, 0).formant(2, 410, -1, 0.5f).formant_off(3, 1180, -9)
        .filter(LP, 1200, 0.2f).amp(0.01f, 0.5f, 0.9f, 0.2f)
        .lfo2(0.2f, LSine).route(Lfo2, Cutoff, 0.1f)
        .detune(1).chorus(0.2f).gain(-2.2f));
    put(bank, "Grit Bass", Sound()
        .pulsaret(Multi, Expodec, 2).key(-1).jitter(0.15f)
        .formant(1, 300, 0).formant(2, 1200, -8).formant_off(3, 1180, -9)
        .filter(LP, 3000, 0.2f).amp(0.002f, 0.4f, 0.75f, 0.1f)
        .detune(0.1f).dist(0.5f, 6, Hard, 0.4f).gain(10.8f));
    // The tags read the stored cutoff of 400 and not the range that the LFO sweeps, so this is
    // Dark even while the notch is high.
    put(bank, "Notch Sweep Bass", Sound()
        .pulsaret(Pulse, Gauss, 4).key(-1)
        .formant(1, 300, 0).formant(2, 900, -5).formant_off(3, 1180, -9)
        .filter(Notch, 400, 0.5f).amp(0.005f, 0.5f, 0.85f, 0.2f)
        .lfo1(0.3f, LTri).route(Lfo1, Cutoff, 0.45f)
        .detune(0.2f).gain(3));
    // FxDrive is an effect destination, so this route would switch its effect on by itself, even
    // with a mix of 0.
    put(bank, "Folded Sub", Sound()
        .pulsaret(Sine, Gauss, 1).key(-1)
        .formant(1, 100, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 4000).amp(0.003f, 0.4f, 0.85f, 0.15f).menv(0.001f, 0.4f, 0, 0.2f)
        .route(Env2, FxDrive, 0.4f)
        .detune(0.1f).dist(0.5f, 5, Fold).gain(-2.9f));
    // Cutoff and formants both follow the key, by 1 and 0.8, so the filter does not stay behind as
    // the notes rise.
    put(bank, "Keytrack Bass", Sound()
        .pulsaret(Multi, Gauss, 2).key(-1)
        .formant(1, 250, 0).formant(2, 600, -6).formant_off(3, 1180, -9)
        .filter(LP, 600, 0.3f, 1).amp(0.003f, 0.4f, 0.7f, 0.12f)
        .route(Key, Formants, 0.8f)
        .detune(0.15f).gain(5.1f));
    // The negative amounts make the pedal pull pitch and cutoff down together; at rest it leaves
    // both alone.
    put(bank, "Pedal Drop", Sound()
        .pulsaret(Sine, Gauss, 2).key(-1).glide(0.05f)
        .formant(1, 260, 0).formant(2, 520, -6).formant_off(3, 1180, -9)
        .filter(LP, 2500).amp(0.004f, 0.5f, 0.8f, 0.2f)
        .route(Pedal, Pitch, -1).route(Pedal, Cutoff, -0.2f)
        .detune(0.15f).gain(0.3f));
    put(bank, "Hard Clip Reese", Sound()
        .pulsaret(Pulse, Gauss, 3).key(-1)
        .formant(1, 400, 0).formant(2, 405, -1, 0.6f).formant_off(3, 1180, -9)
        .filter(LP, 1600, 0.2f).amp(0.01f, 0.5f, 0.9f, 0.2f)
        .detune(0.9f).dist(0.6f, 8, Hard).chorus(0.15f).gain(-1.9f));
}

// The fifteen calls match the span 36 to 50. None of them calls key, so the octave stays at the
// value Init gives it.
void lead(Bank& bank) {
    // Spread 0.6 and detune 0.8 each earn Wide, so lowering only one of them does not remove the
    // tag.
    put(bank, "Glass Swarm", Sound()
        .pulsaret(Sine, Gauss, 8).jitter(0.05f).spread(0.6f)
        .formant(1, 500, 0).formant(2, 760, -4, 0.4f).formant(3, 1100, -6, -0.4f)
        .filter(LP, 12000).amp(0.02f, 0.5f, 0.8f, 0.4f)
        .lfo1(0.3f, LSine).route(Lfo1, Skew, 0.3f)
        .detune(0.8f).chorus(0.3f).reverb(0.3f, 0.6f, 0.5f, Plate).gain(3.5f));
    // Off is spelled out only because the LFO delay of 0.4 is the argument after it.
    put(bank, "Vorlix Lead", Sound()
        .pulsaret(Pulse, Gauss, 3).glide(0.03f)
        .formant(1, 600, 0).formant(2, 1400, -6).formant_off(3, 1180, -9)
        .filter(LP, 5000, 0.25f).amp(0.005f, 0.3f, 0.85f, 0.4f).menv(0.001f, 0.3f, 0, 0.2f)
        .lfo1(5.5f, LSine, Off, 0.4f).route(Env2, Cutoff, 0.15f).route(Lfo1, Pitch, 0.012f)
        .delay(0.2f, 0.375f).reverb(0.15f).gain(4.2f));
    // Env 2 opens the filter over 0.6, but tags ignore envelope routes: the stored cutoff of 1200
    // makes this Dark.
    put(bank, "Sweep Lead", Sound()
        .pulsaret(Multi, Rect, 2)
        .formant(1, 700, 0).formant(2, 1300, -5).formant_off(3, 1180, -9)
        .filter(LP, 1200, 0.5f).amp(0.01f, 0.5f, 0.9f, 0.3f).menv(0.6f, 1.5f, 0.3f, 0.5f)
        .route(Env2, Cutoff, 0.45f)
        .reverb(0.15f).gain(-0.7f));
    // One cycle at 200 would be Dark with another window; Rect exempts it, and the cutoff of 8000
    // does not bring the tag back.
    put(bank, "Whistle Lead", Sound()
        .pulsaret(Sine, Rect, 1).glide(0.08f)
        .formant(1, 200, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.04f, 0.2f, 0.9f, 0.3f)
        .lfo1(5, LSine, Off, 0.3f).route(Lfo1, Pitch, 0.01f)
        .detune(0.1f).reverb(0.2f).gain(-8.3f));
    put(bank, "Buzz Saw", Sound()
        .pulsaret(Pulse, Rect, 6)
        .formant(1, 1500, 0).formant(2, 3000, -6).formant_off(3, 1180, -9)
        .filter(LP, 9000, 0.2f).amp(0.005f, 0.3f, 0.9f, 0.25f)
        .detune(0.5f).dist(0.2f, 2).chorus(0.2f).gain(4.4f));
    // Half a cycle halves the product: 0.5 times 520 is 260. As in Whistle Lead, only the Rect
    // window keeps the Dark tag away.
    put(bank, "Chip Lead", Sound()
        .pulsaret(Sine, Rect, 0.5f).glide(0.02f)
        .formant(1, 520, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 10000).amp(0.001f, 0.1f, 0.8f, 0.1f)
        .lfo1(7, LSine, Off, 0.2f).route(Lfo1, Pitch, 0.008f).route(Key, Formants, 1)
        .detune(0).gain(-3.8f));
    // The LFO rates stand at 5 to 3, so the two formants drift apart and meet again after five
    // turns of one and three of the other. The wheel route replaces the default one of 0.4.
    put(bank, "Talk Box", Sound()
        .pulsaret(Pulse, Gauss, 1)
        .formant(1, 600, 0).formant(2, 1200, -3).formant(3, 2500, -8)
        .filter(LP, 6000, 0.2f).amp(0.01f, 0.3f, 0.9f, 0.25f)
        .lfo1(1.5f, LTri).lfo2(0.9f, LSine)
        .route(Lfo1, Formant1, 0.12f).route(Lfo2, Formant2, 0.15f).route(Wheel, Formants, 0.25f)
        .gain(-3.9f));
    // The 13.6 dB of gain reach the parameter as a linear factor of about 4.8.
    put(bank, "Screamer", Sound()
        .pulsaret(Multi, Expodec, 3)
        .formant(1, 900, 0).formant(2, 1800, -4).formant_off(3, 1180, -9)
        .filter(LP, 6000, 0.3f).amp(0.005f, 0.2f, 1, 0.4f)
        .lfo1(6, LSine, Off, 0.5f).route(Lfo1, Pitch, 0.015f)
        .dist(0.7f, 12, Hard, 0.6f).delay(0.2f, 0.3f, 0.4f).gain(13.6f));
    put(bank, "Mono Glide", Sound()
        .pulsaret(Pulse, Gauss, 2).glide(0.25f)
        .formant(1, 500, 0).formant(2, 1000, -6).formant_off(3, 1180, -9)
        .filter(LP, 4000, 0.3f).amp(0.005f, 0.3f, 0.85f, 0.3f)
        .lfo1(5, LSine, Off, 0.6f).route(Lfo1, Pitch, 0.01f)
        .gain(-1.2f));
    // Pitch and formants start high together and land together after 0.15, because both hang on
    // Env 2 with its sustain of 0.
    put(bank, "Laser Lead", Sound()
        .pulsaret(Sine, Expodec, 10)
        .formant(1, 400, 0).formant(2, 800, -6).formant_off(3, 1180, -9)
        .filter(LP, 10000).amp(0.001f, 0.4f, 0.7f, 0.3f).menv(0.001f, 0.15f, 0, 0.1f)
        .route(Env2, Pitch, 0.5f).route(Env2, Formants, 0.3f)
        .delay(0.25f, 0.25f, 0.4f, PingPong).gain(9.6f));
    put(bank, "Bend Lead", Sound()
        .pulsaret(Pulse, Gauss, 3)
        .formant(1, 650, 0).formant(2, 1300, -5).formant_off(3, 1180, -9)
        .filter(LP, 6000, 0.2f).amp(0.005f, 0.3f, 0.9f, 0.3f)
        .route(Bend, Formants, 0.15f)
        .dist(0.15f, 1.5f).gain(0.6f));
    // The sustain of 0.6 misses the 0.8 that Sustained needs. Breath adds to the same Amp
    // destination that Env 1 already drives.
    put(bank, "Breath Lead", Sound()
        .pulsaret(Multi, Gauss, 2).jitter(0.1f)
        .formant(1, 550, 0).formant(2, 1100, -5).formant_off(3, 1180, -9)
        .filter(LP, 2500).amp(0.03f, 0.3f, 0.6f, 0.3f)
        .route(Breath, Amp, 0.5f).route(Breath, Cutoff, 0.3f)
        .reverb(0.15f).gain(7));
    put(bank, "Jet Lead", Sound()
        .pulsaret(Pulse, Rect, 4)
        .formant(1, 800, 0).formant(2, 1600, -4).formant_off(3, 1180, -9)
        .filter(LP, 9000).amp(0.005f, 0.3f, 0.9f, 0.35f)
        .flanger(0.5f, 0.15f, 3, 0.7f).gain(-2.4f));
    // Wide is earned three times over, by spread 0.7, detune 0.7 and chorus 0.4.
    put(bank, "Spread Lead", Sound()
        .pulsaret(Multi, Gauss, 3).spread(0.7f)
        .formant(1, 600, 0, -0.6f).formant(2, 900, -2, 0.6f).formant(3, 1300, -5)
        .filter(LP, 8000).amp(0.01f, 0.3f, 0.85f, 0.35f)
        .detune(0.7f).chorus(0.4f).gain(4.7f));
    // Three routes, the Env 1 slot and four default routings make eight, as many as
    // stored_init_routes lists. A fourth route here would cost the second velocity routing at
    // load.
    put(bank, "Random Walker", Sound()
        .pulsaret(Sine, Gauss, 4).drift(0.3f)
        .formant(1, 500, 0).formant(2, 850, -4).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.01f, 0.3f, 0.8f, 0.3f)
        .lfo1(4, LSH).lfo2(2, LSH)
        .route(Lfo1, Formants, 0.12f).route(Rnd, Formants, 0.1f).route(Lfo2, Pan, 0.4f)
        .delay(0.2f, 0.25f, 0.35f, PingPong).gain(1.1f));
}

// The ten calls match the span 51 to 60. Where Key moves the formants in this group the amount is
// 0.8, a little less than full tracking.
void keys(Bank& bank) {
    // A sustain of 0.2 is too high for Short and too low for Sustained, so neither tag applies.
    put(bank, "Glass Keys", Sound()
        .pulsaret(Sine, Expodec, 6)
        .formant(1, 450, 0).formant(2, 900, -8).formant_off(3, 1180, -9)
        .filter(LP, 9000).amp(0.001f, 1.5f, 0.2f, 0.6f)
        .route(Key, Formants, 0.8f)
        .chorus(0.15f).reverb(0.25f, 0.6f, 0.5f, Plate).gain(12));
    // Velocity raises formant 2 alone, and because it is routed neither default velocity routing
    // is added: three routes, Env 1 and two defaults fill six slots.
    put(bank, "Vorlix EP", Sound()
        .pulsaret(Sine, Gauss, 2)
        .formant(1, 270, 0).formant(2, 1100, -12).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.002f, 1.8f, 0.3f, 0.5f).menv(0.001f, 0.3f, 0, 0.3f)
        .lfo1(4.5f, LSine)
        .route(Env2, Formant2, 0.1f).route(Vel, Formant2, 0.2f).route(Lfo1, Amp, 0.1f)
        .chorus(0.25f, 0.4f).gain(-0.2f));
    // The stored velocity route of 0.3 stands in for the default one of 0.2 to the same cutoff.
    put(bank, "Clavi Pulse", Sound()
        .pulsaret(Pulse, Rect, 3)
        .formant(1, 900, 0).formant(2, 1800, -6).formant_off(3, 1180, -9)
        .filter(LP, 5000, 0.3f).amp(0.001f, 0.6f, 0.1f, 0.08f).menv(0.001f, 0.15f, 0, 0.1f)
        .route(Env2, Cutoff, 0.2f).route(Vel, Cutoff, 0.3f)
        .gain(2.8f));
    // The full sustain would suit Sustained, but the release of 0.08 is far below 0.4.
    put(bank, "Vorlix Organ", Sound()
        .pulsaret(Multi, Rect, 1)
        .formant(1, 100, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.005f, 0.1f, 1, 0.08f)
        .detune(0.2f).rotary(0.3f, Slow).gain(-6.3f));
    put(bank, "Toy Piano", Sound()
        .pulsaret(Sine, Expodec, 8)
        .formant(1, 380, 0).formant(2, 610, -5).formant_off(3, 1180, -9)
        .filter(LP, 12000).amp(0.001f, 0.9f, 0, 0.4f)
        .route(Key, Formants, 0.8f)
        .detune(0.2f).reverb(0.15f).gain(10.1f));
    put(bank, "Harpsi Pulse", Sound()
        .pulsaret(Pulse, Gauss, 5)
        .formant(1, 700, 0).formant(2, 1400, -4).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.001f, 1.2f, 0, 0.3f)
        .route(Key, Formants, 0.8f)
        .reverb(0.15f).gain(4.3f));
    // The cutoff of 1400 is just inside the Dark limit. Velocity opens the filter from there,
    // which the tags do not see.
    put(bank, "Felt Keys", Sound()
        .pulsaret(Sine, Gauss, 1.5f)
        .formant(1, 300, 0).formant(2, 600, -10).formant_off(3, 1180, -9)
        .filter(LP, 1400, 0.05f, 0.5f).amp(0.004f, 1.5f, 0.25f, 0.5f)
        .route(Vel, Cutoff, 0.3f)
        .detune(0.2f).reverb(0.25f, 0.6f, 0.5f, Hall).gain(2.2f));
    // No slot can reach the Rotary, so its mix of 0.9 is what switches it on.
    put(bank, "Leslie Keys", Sound()
        .pulsaret(Multi, Rect, 1)
        .formant(1, 100, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.005f, 0.1f, 1, 0.1f)
        .detune(0.2f).dist(0.15f, 1.5f).rotary(0.9f, Fast).gain(-3.2f));
    put(bank, "Tape EP", Sound()
        .pulsaret(Sine, Gauss, 2).drift(0.25f)
        .formant(1, 270, 0).formant(2, 1100, -12).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.002f, 1.8f, 0.3f, 0.5f)
        .lfo1(0.3f, LSine).route(Lfo1, Pitch, 0.004f)
        .chorus(0.2f).delay(0.2f, 0.35f, 0.3f, Tape).gain(2.7f));
    // The cutoff rests at 900 and Env 2 lifts it for 0.2 at each note, so the sweep follows the
    // attack and not the held part.
    put(bank, "Wah Clav", Sound()
        .pulsaret(Pulse, Rect, 3)
        .formant(1, 800, 0).formant(2, 1600, -6).formant_off(3, 1180, -9)
        .filter(LP, 900, 0.5f).amp(0.001f, 0.5f, 0.45f, 0.08f).menv(0.001f, 0.2f, 0, 0.1f)
        .route(Env2, Cutoff, 0.45f)
        .gain(1.9f));
}

// The twelve calls match the span 61 to 72. Each has an amp sustain of 0 and a release under 1, so
// the whole group is tagged Short.
void pluck(Bank& bank) {
    // Env 2 closes the filter in 0.25, half the amp decay, so the tail is duller than the onset.
    put(bank, "Pulse Pluck", Sound()
        .pulsaret(Pulse, Gauss, 3)
        .formant(1, 700, 0).formant(2, 1400, -6).formant_off(3, 1180, -9)
        .filter(LP, 1200, 0.3f).amp(0.001f, 0.5f, 0, 0.3f).menv(0.001f, 0.25f, 0, 0.2f)
        .route(Env2, Cutoff, 0.45f)
        .reverb(0.15f).gain(4.2f));
    // Formant 2 stands at exactly five times the first. Four cycles at 1350 make 5400, enough for
    // Bright with the cutoff at 9000.
    put(bank, "Kalimba", Sound()
        .pulsaret(Sine, Expodec, 4)
        .formant(1, 270, 0).formant(2, 1350, -12).formant_off(3, 1180, -9)
        .filter(LP, 9000).amp(0.001f, 0.9f, 0, 0.5f)
        .route(Key, Formants, 0.8f)
        .detune(0.1f).reverb(0.2f).gain(8));
    // The formants stand at 1, 2 and 3 times 550, each quieter than the one below it.
    put(bank, "Koto Pulse", Sound()
        .pulsaret(Pulse, Gauss, 4)
        .formant(1, 550, 0).formant(2, 1100, -6).formant(3, 1650, -10)
        .filter(LP, 7000).amp(0.001f, 1.1f, 0, 0.4f)
        .lfo1(5, LSine, Off, 0.3f).route(Lfo1, Pitch, 0.006f)
        .reverb(0.15f).gain(3.8f));
    // 1040 is four times 260, a wide gap that leaves formant 2 clearly separate at -10 dB.
    put(bank, "Marimba Train", Sound()
        .pulsaret(Sine, Expodec, 2)
        .formant(1, 260, 0).formant(2, 1040, -10, 0.2f).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.001f, 0.55f, 0, 0.3f)
        .route(Key, Formants, 0.8f)
        .detune(0.1f).reverb(0.15f).gain(6.4f));
    // The release of 0.9 is the longest in the group; at 1 the Short tag would go.
    put(bank, "Harp Vorlix", Sound()
        .pulsaret(Sine, Gauss, 3)
        .formant(1, 350, 0).formant(2, 700, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.002f, 1.6f, 0, 0.9f)
        .route(Key, Formants, 0.8f)
        .chorus(0.1f).reverb(0.35f, 0.7f, 0.5f, Hall).gain(4.9f));
    put(bank, "Pizzicato", Sound()
        .pulsaret(Multi, Gauss, 2)
        .formant(1, 400, 0).formant(2, 900, -6).formant_off(3, 1180, -9)
        .filter(LP, 3000).amp(0.002f, 0.25f, 0, 0.15f)
        .reverb(0.25f, 0.6f, 0.5f, Hall).gain(7.6f));
    put(bank, "Muted Pluck", Sound()
        .pulsaret(Sine, Gauss, 2)
        .formant(1, 300, 0).formant(2, 600, -8).formant_off(3, 1180, -9)
        .filter(LP, 700, 0.2f).amp(0.001f, 0.2f, 0, 0.1f)
        .gain(2.7f));
    put(bank, "Ice Pluck", Sound()
        .pulsaret(Sine, Expodec, 12)
        .formant(1, 400, 0).formant(2, 650, -6).formant_off(3, 1180, -9)
        .filter(LP, 12000).amp(0.001f, 0.7f, 0, 0.4f)
        .delay(0.25f, 0.28f, 0.45f, PingPong).reverb(0.25f, 0.6f, 0.5f, Plate).gain(11.1f));
    // Env 2 moves the cutoff of the effect filter, set to 1200 here, while the voice filter stays
    // at 8000. The 14.4 dB of gain equal a factor of about 5.2.
    put(bank, "Filter Rack Pluck", Sound()
        .pulsaret(Pulse, Gauss, 3)
        .formant(1, 600, 0).formant(2, 1200, -5).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.001f, 0.5f, 0, 0.3f).menv(0.001f, 0.3f, 0, 0.2f)
        .route(Env2, FxCutoff, 0.5f)
        .fxfilter(1, BP, 1200, 0.6f).dist(0.25f, 2).delay(0.2f, 0.375f, 0.3f).gain(14.4f));
    // The silent formant does not enter the brightness: the product is 3 times 900, or 2700.
    // Switching it on would give 3 times 1800, or 5400, and the Bright tag.
    put(bank, "Morph Pluck", Sound()
        .pulsaret(Sine, Expodec, 3)
        .formant(1, 450, 0).formant(2, 900, -6, 0.2f).formant_off(3, 1800, -12, -0.2f)
        .filter(LP, 12000).amp(0.001f, 0.6f, 0, 0.4f)
        .lfo1(0.5f, LSine, Half).route(Lfo1, FxCutoff, 0.4f)
        .detune(0.1f).fxfilter(0.7f, kMorphFilterMode, 2000).reverb(0.15f).gain(6.1f));
    put(bank, "BBD Koto", Sound()
        .pulsaret(Pulse, Gauss, 4)
        .formant(1, 550, 0).formant(2, 1100, -6).formant_off(3, 1180, -9)
        .filter(LP, 6000).amp(0.001f, 1.0f, 0, 0.4f)
        .chorus(0.2f).delay(0.35f, 0.32f, 0.45f, Bbd).gain(8.4f));
    // The formants stand at 1, 2 and 3 times 330, and the key amount of 1 moves them as one group.
    put(bank, "Scaled Harp", Sound()
        .pulsaret(Sine, Tri, 3)
        .formant(1, 330, 0).formant(2, 660, -6).formant(3, 990, -10)
        .filter(LP, 8000).amp(0.002f, 1.4f, 0, 0.8f)
        .route(Key, Formants, 1)
        .reverb(0.3f, 0.7f, 0.5f, Hall).delay(0.15f).gain(4.5f));
}

// The nine calls match the span 73 to 81. All have an amp sustain of 0, but Short also needs a
// release under 1, which only Music Box has with 0.9.
void bell(Bank& bank) {
    // The formants stand at about 1, 1.53 and 2.37 times 300, away from the whole-number steps
    // used in Koto Pulse.
    put(bank, "Neutron Bell", Sound()
        .pulsaret(Sine, Rect, 12)
        .formant(1, 300, 0).formant(2, 460, -4).formant(3, 710, -8)
        .filter(LP, 12000).amp(0.001f, 3.5f, 0, 2.5f)
        .route(Key, Formants, 0.8f)
        .detune(0.6f).reverb(0.3f, 0.7f, 0.5f, Hall).gain(-3.3f));
    // Here the ratios are 1, 1.6 and about 2.57, and the key amount of 1 keeps them over the whole
    // keyboard.
    put(bank, "Tubular Bell", Sound()
        .pulsaret(Sine, Expodec, 6)
        .formant(1, 300, 0).formant(2, 480, -5, 0.2f).formant(3, 770, -9, -0.2f)
        .filter(LP, 10000).amp(0.001f, 4.0f, 0, 3.0f)
        .route(Key, Formants, 1)
        .detune(0.3f).reverb(0.3f, 0.8f, 0.4f, Hall).gain(10.5f));
    put(bank, "Gamelan", Sound()
        .pulsaret(Sine, Rect, 7)
        .formant(1, 380, 0).formant(2, 590, -3, 0.3f).formant(3, 830, -6, -0.3f)
        .filter(LP, 12000).amp(0.001f, 2.8f, 0, 2.0f)
        .route(Key, Formants, 0.8f)
        .detune(0.7f).reverb(0.25f).gain(-2.9f));
    // The reverb of 0.4 meets the limit for Wide exactly. Fourteen cycles at 720 make 10080, well
    // into Bright.
    put(bank, "Crystal Chime", Sound()
        .pulsaret(Sine, Expodec, 14)
        .formant(1, 500, 0).formant(2, 720, -6, 0.4f).formant_off(3, 1180, -9)
        .filter(LP, 14000).amp(0.001f, 2.2f, 0, 1.8f)
        .route(Key, Formants, 0.8f)
        .delay(0.2f, 0.3f, 0.4f, PingPong).reverb(0.4f, 0.6f, 0.4f, Plate).gain(13));
    // The slow LFO reaches Amp only and the attack is 0.01, so despite its movement the sound is
    // not Evolving. Four cycles at 230 make 920, which is Dark.
    put(bank, "Temple Bowl", Sound()
        .pulsaret(Sine, Gauss, 4).key(-1)
        .formant(1, 140, 0).formant(2, 230, -4).formant_off(3, 1180, -9)
        .filter(LP, 6000).amp(0.01f, 6.0f, 0, 4.0f)
        .lfo1(0.4f, LSine).route(Lfo1, Amp, 0.08f)
        .detune(0.8f).reverb(0.35f, 0.8f, 0.5f, Hall).gain(0.4f));
    put(bank, "Music Box", Sound()
        .pulsaret(Sine, Expodec, 8)
        .formant(1, 500, 0).formant(2, 760, -8).formant_off(3, 1180, -9)
        .filter(LP, 11000).amp(0.001f, 1.4f, 0, 0.9f)
        .route(Key, Formants, 0.8f)
        .detune(0.15f).reverb(0.25f).gain(11));
    // The 13.9 dB of gain are sent as a factor of nearly 5.
    put(bank, "Hall Bell", Sound()
        .pulsaret(Sine, Expodec, 6)
        .formant(1, 350, 0).formant(2, 560, -4).formant(3, 900, -8)
        .filter(LP, 12000).amp(0.001f, 3.0f, 0, 2.5f)
        .route(Key, Formants, 0.8f)
        .reverb(0.55f, 0.9f, 0.4f, Hall).gain(13.9f));
    put(bank, "Phase Chime", Sound()
        .pulsaret(Sine, Rect, 9)
        .formant(1, 420, 0).formant(2, 630, -4).formant_off(3, 1180, -9)
        .filter(LP, 12000).amp(0.001f, 2.0f, 0, 1.5f)
        .lfo1(0.25f, LSine).route(Lfo1, Skew, 0.5f).route(Key, Formants, 0.8f)
        .flanger(0.45f, 0.2f, 2, 0.6f).reverb(0.2f).gain(-2.1f));
    // Each formant is about 1.53 times the one before: 140, 215, 330.
    put(bank, "Flange Gong", Sound()
        .pulsaret(Sine, Tri, 5).key(-1).jitter(0.05f)
        .formant(1, 140, 0).formant(2, 215, -2).formant(3, 330, -4)
        .filter(LP, 6000).amp(0.005f, 5.0f, 0, 4.0f)
        .flanger(0.5f, 0.1f, 4, 0.75f).reverb(0.4f, 0.8f, 0.5f, Hall).gain(-1));
}

// The eight calls match the span 82 to 89. An attack of 0.3 or more, as in Vorlix Strings, Silk
// Ensemble, Quad Ensemble and Bowed Breath, earns Evolving even where no LFO is routed.
void strings(Bank& bank) {
    // The LFO delay of 0.5 is longer than the attack of 0.3, so the note is at full level before
    // the vibrato begins.
    put(bank, "Vorlix Strings", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 700, 0).formant(2, 1500, -6).formant(3, 3000, -12)
        .filter(LP, 5000).amp(0.3f, 0.5f, 0.9f, 0.8f)
        .lfo1(5, LSine, Off, 0.5f).route(Lfo1, Pitch, 0.006f)
        .detune(0.6f).chorus(0.45f, 0.5f, 6, 3).reverb(0.3f, 0.7f, 0.5f, Hall).gain(6.7f));
    put(bank, "Cello Pulse", Sound()
        .pulsaret(Pulse, Gauss, 2).key(-1)
        .formant(1, 500, 0).formant(2, 1100, -5).formant(3, 2300, -12)
        .filter(LP, 3500).amp(0.12f, 0.4f, 0.9f, 0.5f)
        .lfo1(5.2f, LSine, Off, 0.4f).route(Lfo1, Pitch, 0.008f)
        .detune(0.3f).reverb(0.2f).gain(3.1f));
    put(bank, "Silk Ensemble", Sound()
        .pulsaret(Multi, Gauss, 2).spread(0.5f)
        .formant(1, 650, 0).formant(2, 1300, -4).formant_off(3, 1180, -9)
        .filter(LP, 4000).amp(0.4f, 0.6f, 0.85f, 1.0f)
        .detune(0.8f).chorus(0.55f, 0.6f, 7, 4).reverb(0.35f, 0.7f, 0.5f, Hall).gain(8.6f));
    // A tremolo through Amp does not count as Evolving. The chorus of 0.35 is exactly the amount
    // that earns Wide.
    put(bank, "Tremolo Strings", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 700, 0).formant(2, 1400, -6).formant_off(3, 1180, -9)
        .filter(LP, 4500).amp(0.08f, 0.3f, 0.8f, 0.5f)
        .lfo1(7, LTri).route(Lfo1, Amp, 0.35f)
        .detune(0.4f).chorus(0.35f).gain(2.8f));
    // The only string sound with a sustain of 0: it dies away in 0.16 however long the key is
    // held.
    put(bank, "Spiccato", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 700, 0).formant(2, 1400, -6).formant_off(3, 1180, -9)
        .filter(LP, 4000).amp(0.004f, 0.16f, 0, 0.12f)
        .detune(0.4f).reverb(0.25f, 0.6f, 0.5f, Hall).gain(5.5f));
    // Formants 1 and 2 lean to opposite sides by the same 0.5, so the balance stays even while the
    // two halves differ in colour.
    put(bank, "Quad Ensemble", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 600, 0, -0.5f).formant(2, 1200, -3, 0.5f).formant(3, 2400, -9)
        .filter(LP, 5000).amp(0.3f, 0.5f, 0.9f, 0.9f)
        .detune(0.5f).chorus(0.6f, 0.35f, 8, 4).reverb(0.2f).gain(3.8f));
    // The delay of 1.2 is eight times the attack, so short notes end before the vibrato starts.
    put(bank, "Late Vibrato", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 700, 0).formant(2, 1400, -6).formant(3, 2800, -12)
        .filter(LP, 5000).amp(0.15f, 0.4f, 0.9f, 0.6f)
        .lfo1(5.5f, LSine, Off, 1.2f).route(Lfo1, Pitch, 0.012f)
        .detune(0.4f).chorus(0.3f).reverb(0.25f).gain(4.5f));
    put(bank, "Bowed Breath", Sound()
        .pulsaret(Multi, Gauss, 2).jitter(0.12f)
        .formant(1, 650, 0).formant(2, 1300, -6).formant_off(3, 1180, -9)
        .filter(LP, 3500).amp(0.35f, 0.5f, 0.85f, 0.7f)
        .route(Breath, Amp, 0.4f).route(Breath, Formants, 0.1f)
        .detune(0.4f).reverb(0.3f).gain(6.7f));
}

// The seven calls match the span 90 to 96. In Vorlix Brass, Horn Section, Tuba Pulse and Brass
// Stab, Env 2 opens a filter that rests at 1400 or lower; the tags see the resting value, so all
// four are Dark.
void brass(Bank& bank) {
    put(bank, "Reed Buzz", Sound()
        .pulsaret(Pulse, Rect, 3)
        .formant(1, 1100, 0).formant(2, 2200, -8).formant_off(3, 1180, -9)
        .filter(LP, 3000, 0.3f).amp(0.02f, 0.3f, 0.85f, 0.2f)
        .lfo1(5, LSine, Off, 0.4f).route(Lfo1, Pitch, 0.008f)
        .detune(0.2f).gain(3.2f));
    // Env 2 takes 0.06 to rise and the level 0.04, so the tone brightens slightly after the note
    // is loud.
    put(bank, "Vorlix Brass", Sound()
        .pulsaret(Pulse, Gauss, 3)
        .formant(1, 700, 0).formant(2, 1300, -4).formant_off(3, 1180, -9)
        .filter(LP, 900, 0.2f, 0.5f).amp(0.04f, 0.3f, 0.85f, 0.3f).menv(0.06f, 0.4f, 0.5f, 0.3f)
        .route(Env2, Cutoff, 0.45f)
        .detune(0.4f).chorus(0.15f).reverb(0.15f).gain(4.7f));
    // The Dark rule leaves out only the highpass mode, so this bandpass at 1400 earns the tag even
    // with a formant at 1600.
    put(bank, "Muted Trumpet", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 900, 0).formant(2, 1600, -3).formant_off(3, 1180, -9)
        .filter(BP, 1400, 0.4f).amp(0.03f, 0.3f, 0.8f, 0.2f)
        .lfo1(5.5f, LSine, Off, 0.5f).route(Lfo1, Pitch, 0.007f)
        .detune(0.2f).reverb(0.15f).gain(8.4f));
    // The filter envelope again rises a little later than the level, 0.08 against 0.06.
    put(bank, "Horn Section", Sound()
        .pulsaret(Pulse, Gauss, 3)
        .formant(1, 600, 0, -0.4f).formant(2, 1100, -3, 0.4f).formant(3, 2000, -9)
        .filter(LP, 1400, 0.15f).amp(0.06f, 0.4f, 0.9f, 0.4f).menv(0.08f, 0.5f, 0.6f, 0.4f)
        .route(Env2, Cutoff, 0.35f)
        .detune(0.7f).chorus(0.35f, 0.6f, 4, 3).reverb(0.25f, 0.7f, 0.5f, Hall).gain(5.2f));
    put(bank, "Tuba Pulse", Sound()
        .pulsaret(Pulse, Gauss, 2).key(-2)
        .formant(1, 300, 0).formant(2, 600, -6).formant_off(3, 1180, -9)
        .filter(LP, 700).amp(0.04f, 0.3f, 0.9f, 0.25f).menv(0.05f, 0.3f, 0.4f, 0.2f)
        .route(Env2, Cutoff, 0.3f)
        .detune(0.2f).gain(2));
    // Level and filter both fall to 0, the filter first: 0.25 against 0.35.
    put(bank, "Brass Stab", Sound()
        .pulsaret(Pulse, Gauss, 3)
        .formant(1, 800, 0).formant(2, 1600, -5).formant_off(3, 1180, -9)
        .filter(LP, 1000, 0.25f).amp(0.005f, 0.35f, 0, 0.2f).menv(0.001f, 0.25f, 0, 0.15f)
        .route(Env2, Cutoff, 0.55f)
        .detune(0.6f).reverb(0.2f).gain(4.9f));
    // Velocity has routes of its own to cutoff and distortion mix, so the milder default of 0.2 to
    // the cutoff is not added. The stored mix of 0.1 already has the effect on at low velocity.
    put(bank, "Velocity Blare", Sound()
        .pulsaret(Pulse, Rect, 3)
        .formant(1, 800, 0).formant(2, 1700, -4).formant_off(3, 1180, -9)
        .filter(LP, 800, 0.2f).amp(0.03f, 0.3f, 0.85f, 0.3f)
        .route(Vel, Cutoff, 0.5f).route(Vel, FxDistMix, 0.4f)
        .detune(0.3f).dist(0.1f, 5).gain(1.2f));
}

// The vowels play one cycle per pulsaret, so each formant sits at its own frequency.
Sound vowel(float f1, float f2, float f2_db, float f3, float f3_db, float cutoff) {
    // Holds what the vowels share; a change here alters all five. Formant 1 is fixed at 0 dB, so
    // f2_db and f3_db are levels relative to it. The gain is left out because each vowel needs its
    // own, chained on by the caller.
    return Sound()
        .pulsaret(Sine, Gauss, 1).drift(0.15f)
        .formant(1, f1, 0).formant(2, f2, f2_db).formant(3, f3, f3_db)
        .filter(LP, cutoff).amp(0.06f, 0.3f, 0.9f, 0.4f)
        .lfo1(5.2f, LSine).route(Lfo1, Pitch, 0.01f)
        .chorus(0.3f).reverb(0.25f);
}

// The fourteen calls match the span 97 to 110. The first five differ only in their formants,
// cutoff and gain and share the rest through vowel.
void vocal(Bank& bank) {
    // With one cycle the brightness is simply the highest formant, 2440 here, which is between the
    // limits for Dark and Bright.
    put(bank, "Vowel Ah", vowel(730, 1090, -5, 2440, -14, 7000).gain(8.7f));
    // The widest gap of the five vowels between formants 1 and 2: 2020, from 270 to 2290.
    put(bank, "Vowel Ee", vowel(270, 2290, -8, 3010, -12, 7000).gain(2.6f));
    put(bank, "Vowel Oo", vowel(300, 870, -7, 2240, -16, 5000).gain(3.3f));
    put(bank, "Vowel Eh", vowel(530, 1840, -6, 2480, -12, 7000).gain(5.6f));
    // The narrowest gap of the five: 270, from 570 to 840.
    put(bank, "Vowel Oh", vowel(570, 840, -4, 2410, -15, 6000).gain(5));
    // Formant 2 gets both LFOs, its own and the one that moves all formants, so it shifts against
    // the other two.
    put(bank, "Talking Train", Sound()
        .pulsaret(Pulse, Gauss, 1)
        .formant(1, 600, 0).formant(2, 1200, -4).formant(3, 2500, -10)
        .filter(LP, 6000).amp(0.02f, 0.3f, 0.85f, 0.2f)
        .lfo1(2, LTri, Quarter).lfo2(4, LSquare, Eighth)
        .route(Lfo1, Formants, 0.15f).route(Lfo2, Formant2, 0.1f)
        .reverb(0.15f).gain(-2));
    // No LFO is routed; the attack of 0.35 alone makes this Evolving.
    put(bank, "Vorlix Choir", Sound()
        .pulsaret(Sine, Gauss, 1).spread(0.6f).drift(0.25f)
        .formant(1, 650, 0).formant(2, 1080, -5).formant(3, 2650, -14)
        .filter(LP, 7000).amp(0.35f, 0.5f, 0.9f, 0.9f)
        .detune(0.9f).chorus(0.5f, 0.5f, 8, 4).reverb(0.4f, 0.8f, 0.5f, Hall).gain(10.1f));
    put(bank, "Whisper Choir", Sound()
        .pulsaret(Noise, Gauss, 1.5f).jitter(0.6f)
        .formant(1, 700, 0).formant(2, 1200, -4).formant(3, 2600, -10)
        .filter(LP, 8000).amp(0.4f, 0.5f, 0.85f, 1.0f)
        .detune(0.8f).chorus(0.45f).reverb(0.45f, 0.8f, 0.5f, Hall).gain(8.6f));
    // LFO 1 turns twice for each turn of LFO 2. Formant 1 takes the sum of both, the other
    // formants only the first.
    put(bank, "Robot Voice", Sound()
        .pulsaret(Pulse, Rect, 1)
        .formant(1, 600, 0).formant(2, 1400, -3).formant(3, 2500, -8)
        .filter(LP, 7000).amp(0.005f, 0.1f, 0.9f, 0.1f)
        .lfo1(6, LSH).lfo2(3, LSquare)
        .route(Lfo1, Formants, 0.1f).route(Lfo2, Formant1, 0.05f)
        .detune(0).dist(0.2f, 2, Hard).gain(-6.5f));
    // Eight cycles give the two formants products of 1760 and 880, an octave apart.
    put(bank, "Throat Singer", Sound()
        .pulsaret(Sine, Gauss, 8).key(-1).drift(0.1f)
        .formant(1, 220, 0).formant(2, 110, -2).formant_off(3, 1180, -9)
        .filter(LP, 6000).amp(0.2f, 0.5f, 0.9f, 0.8f)
        .lfo1(0.15f, LSine).route(Lfo1, Formant1, 0.08f)
        .detune(0.2f).reverb(0.3f, 0.7f, 0.5f, Hall).gain(-1.1f));
    // The formants start where Vowel Ah has them. Env 2 then moves formant 2 up and formant 1 down
    // over 1.5 and, with a sustain of 0, brings both back over another 1.5.
    put(bank, "Gliding Vowels", Sound()
        .pulsaret(Sine, Gauss, 1).glide(0.2f).drift(0.1f)
        .formant(1, 730, 0).formant(2, 1090, -5).formant(3, 2440, -14)
        .filter(LP, 7000).amp(0.05f, 0.3f, 0.9f, 0.4f).menv(1.5f, 1.5f, 0, 1)
        .route(Env2, Formant2, 0.3f).route(Env2, Formant1, -0.2f)
        .chorus(0.25f).reverb(0.25f).gain(5.3f));
    put(bank, "Breath Choir", Sound()
        .pulsaret(Sine, Gauss, 1).jitter(0.25f)
        .formant(1, 600, 0).formant(2, 1000, -5).formant(3, 2500, -12)
        .filter(LP, 7000).amp(0.5f, 0.5f, 0.9f, 1.0f)
        .route(Breath, Amp, 0.3f)
        .detune(0.7f).chorus(0.4f).reverb(0.4f, 0.8f, 0.5f, Hall).gain(9.8f));
    // Two cycles at 3000 make 6000, but the notch at 1200 rules Bright out and earns Dark instead.
    put(bank, "Whisper Notch", Sound()
        .pulsaret(Noise, Gauss, 2).jitter(0.8f)
        .formant(1, 800, 0).formant(2, 1500, -3).formant(3, 3000, -8)
        .filter(Notch, 1200, 0.6f).amp(0.3f, 0.5f, 0.8f, 0.8f)
        .lfo1(0.2f, LSine).route(Lfo1, Cutoff, 0.3f)
        .detune(0.5f).reverb(0.3f).gain(7.5f));
    // Another sound with all eight slots in use after loading: Env 1, three routes and four
    // default routings.
    put(bank, "Random Vowels", Sound()
        .pulsaret(Sine, Gauss, 1)
        .formant(1, 650, 0).formant(2, 1100, -5).formant(3, 2500, -12)
        .filter(LP, 7000).amp(0.05f, 0.3f, 0.9f, 0.4f)
        .lfo1(2, LSH, Quarter).lfo2(4, LSH, Eighth)
        .route(Lfo1, Formant1, 0.12f).route(Lfo2, Formant2, 0.18f).route(Rnd, Formants, 0.05f)
        .reverb(0.25f).gain(3.9f));
}

// The fifteen calls match the span 111 to 125. Every attack is 0.7 or longer, so the whole group
// is Evolving with or without an LFO. Breathing Pad, with a sustain of 0.75, is the only one under
// the 0.8 that Sustained needs.
void pad(Bank& bank) {
    // Rates of 0.15 and 0.23 line up again only after 15 turns of one LFO and 23 of the other, so
    // the movement does not repeat audibly.
    put(bank, "Nebula Pad", Sound()
        .pulsaret(Sine, Gauss, 4).spread(0.7f).drift(0.2f)
        .formant(1, 330, 0).formant(2, 520, -3, 0.5f).formant(3, 780, -6, -0.5f)
        .filter(LP, 8000).amp(1.8f, 1.0f, 0.9f, 2.5f)
        .lfo1(0.15f, LSine).lfo2(0.23f, LTri)
        .route(Lfo1, Formants, 0.06f).route(Lfo2, Skew, 0.4f)
        .detune(0.9f).chorus(0.45f).reverb(0.55f, 0.85f, 0.5f, Hall).gain(4.7f));
    put(bank, "Slow Vorlix", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 500, 0).formant(2, 900, -4).formant_off(3, 1180, -9)
        .filter(LP, 2500).amp(1.2f, 1, 0.9f, 2)
        .lfo1(0.1f, LSine).route(Lfo1, Cutoff, 0.15f)
        .detune(0.6f).chorus(0.35f).reverb(0.4f, 0.7f, 0.5f, Hall).gain(6.6f));
    // The LFOs move formants and cycles, the two factors of the brightness product. Their rates
    // meet again after 7 and 11 turns.
    put(bank, "Aurora Pad", Sound()
        .pulsaret(Sine, Gauss, 6).spread(0.6f)
        .formant(1, 400, 0).formant(2, 650, -3).formant(3, 1000, -5)
        .filter(LP, 8000).amp(1.5f, 1, 0.85f, 2.5f)
        .lfo1(0.07f, LSine).lfo2(0.11f, LSine)
        .route(Lfo1, Formants, 0.08f).route(Lfo2, Cycles, 0.1f)
        .detune(0.8f).chorus(0.3f).reverb(0.5f, 0.8f, 0.4f, Plate).gain(5.7f));
    // There are no routes beyond Env 1, so velocity, wheel and aftertouch act purely through the
    // default routings added at load.
    put(bank, "Cathedral Pad", Sound()
        .pulsaret(Multi, Gauss, 2)
        .formant(1, 450, 0).formant(2, 900, -5).formant(3, 1800, -10)
        .filter(LP, 5000).amp(0.8f, 1, 0.9f, 3.0f)
        .detune(0.5f).reverb(0.7f, 0.95f, 0.4f, Hall).gain(6.5f));
    // One LFO lifts level and cutoff together, so the louder phase is also the brighter one.
    put(bank, "Breathing Pad", Sound()
        .pulsaret(Sine, Gauss, 3).jitter(0.1f)
        .formant(1, 400, 0).formant(2, 750, -4).formant_off(3, 1180, -9)
        .filter(LP, 3000).amp(1, 1, 0.75f, 2)
        .lfo1(0.2f, LSine).route(Lfo1, Amp, 0.25f).route(Lfo1, Cutoff, 0.15f)
        .detune(0.5f).chorus(0.3f).reverb(0.45f, 0.7f, 0.5f, Hall).gain(4.3f));
    // A cutoff of 1400 makes this Dark, while the attack, detune and chorus add Evolving and Wide;
    // the tags do not exclude each other.
    put(bank, "Warm Pad", Sound()
        .pulsaret(Multi, Gauss, 2)
        .formant(1, 350, 0).formant(2, 700, -6).formant_off(3, 1180, -9)
        .filter(LP, 1400, 0.1f).amp(0.8f, 1, 0.9f, 1.8f)
        .detune(0.7f).chorus(0.4f).reverb(0.35f, 0.7f, 0.5f, Hall).gain(9.2f));
    // The largest gain in the bank: 16.9 dB is a factor of about 7.
    put(bank, "Shimmer Pad", Sound()
        .pulsaret(Sine, Expodec, 10).spread(0.5f)
        .formant(1, 500, 0).formant(2, 800, -4).formant(3, 1250, -6)
        .filter(LP, 8000).amp(1.2f, 1, 0.8f, 2.5f)
        .lfo1(0.3f, LSine).route(Lfo1, Skew, 0.3f)
        .detune(0.5f).chorus(0.3f).delay(0.3f, 0.45f, 0.55f, PingPong).reverb(0.6f, 0.8f, 0.4f, Plate).gain(16.9f));
    // With the random mask the default aftertouch routing goes to MaskProb instead of Cycles.
    put(bank, "Granular Haze", Sound()
        .pulsaret(Sine, Gauss, 3).random(0.55f).jitter(0.7f).spread(1)
        .formant(1, 500, 0).formant(2, 900, -3).formant(3, 1500, -6)
        .filter(LP, 7000).amp(1.5f, 1, 0.85f, 2.5f)
        .detune(0.6f).delay(0.2f, 0.4f, 0.5f).reverb(0.55f, 0.8f, 0.5f, Hall).gain(5.5f));
    put(bank, "Sweep Pad", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 600, 0).formant(2, 1200, -4).formant_off(3, 1180, -9)
        .filter(LP, 800, 0.35f).amp(0.9f, 1, 0.9f, 2)
        .lfo1(0.08f, LTri).route(Lfo1, Cutoff, 0.45f)
        .detune(0.6f).chorus(0.4f).reverb(0.4f, 0.7f, 0.5f, Hall).gain(10.7f));
    // The second LFO has half the cycle length of the first, so the cutoff moves twice while the
    // formants move once.
    put(bank, "Four-Bar Pad", Sound()
        .pulsaret(Multi, Gauss, 2)
        .formant(1, 450, 0).formant(2, 900, -5).formant_off(3, 1180, -9)
        .filter(LP, 2500).amp(0.7f, 1, 0.9f, 2)
        .lfo1(0.1f, LSine, Bars4).lfo2(0.2f, LTri, Bars2)
        .route(Lfo1, Formants, 0.1f).route(Lfo2, Cutoff, 0.2f)
        .detune(0.5f).chorus(0.35f).reverb(0.4f, 0.7f, 0.5f, Hall).gain(9.4f));
    // Env 2 needs 3 to rise and the level only 1, so the tone goes on opening after the pad is at
    // full level. The three routes fill the last free slots once the defaults are added.
    put(bank, "Late Bloom", Sound()
        .pulsaret(Sine, Gauss, 3)
        .formant(1, 350, 0).formant(2, 700, -5).formant_off(3, 1180, -9)
        .filter(LP, 2000).amp(1, 1, 0.9f, 2.5f).menv(3, 2, 0.8f, 2)
        .lfo1(0.2f, LSine, Off, 2)
        .route(Env2, Formants, 0.15f).route(Env2, Cutoff, 0.3f).route(Lfo1, Skew, 0.4f)
        .detune(0.5f).reverb(0.5f, 0.8f, 0.5f, Hall).gain(4.6f));
    // The route to FxChorusMix would keep the chorus on even with a stored mix of 0. The stored
    // 0.25 is too little for Wide, which comes from the reverb at 0.4.
    put(bank, "Latch Pad", Sound()
        .pulsaret(Multi, Gauss, 2)
        .formant(1, 400, 0).formant(2, 800, -4).formant_off(3, 1180, -9)
        .filter(LP, 4000).amp(0.8f, 1, 0.9f, 2)
        .route(Latch, Formants, 0.15f).route(Latch, FxChorusMix, 0.4f)
        .detune(0.5f).chorus(0.25f).reverb(0.4f, 0.7f, 0.5f, Hall).gain(6.7f));
    // Highpass mode means Bright and rules Dark out, whatever the cutoff.
    put(bank, "Air Pad", Sound()
        .pulsaret(Noise, Gauss, 10).jitter(0.4f).spread(0.8f)
        .formant(1, 400, 0).formant(2, 800, -3).formant_off(3, 1180, -9)
        .filter(HP, 1500).amp(1.5f, 1, 0.85f, 2.5f)
        .detune(0.5f).chorus(0.4f).reverb(0.55f, 0.8f, 0.4f, Plate).gain(9.8f));
    put(bank, "Triplet Shimmer", Sound()
        .pulsaret(Sine, Expodec, 8)
        .formant(1, 500, 0).formant(2, 750, -4).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(1, 1, 0.8f, 2)
        .lfo1(2, LSH, EighthT).lfo2(2, LSquare, QuarterT)
        .route(Lfo2, Amp, 0.25f).route(Lfo1, Formants, 0.08f)
        .detune(0.5f).delay(0.3f, 0.333f, 0.45f, PingPong).reverb(0.45f, 0.8f, 0.4f, Plate).gain(13.5f));
    // The tags look at the voice filter, here at 8000, so the effect filter at 1500 does not make
    // the sound Dark. Three cycles at 1200 make 3600, just short of Bright.
    put(bank, "Morph Wash", Sound()
        .pulsaret(Multi, Gauss, 3)
        .formant(1, 400, 0).formant(2, 800, -4).formant(3, 1200, -8)
        .filter(LP, 8000).amp(1.5f, 1, 0.9f, 3)
        .lfo1(0.1f, LSine).route(Lfo1, FxCutoff, 0.4f)
        .detune(0.7f).fxfilter(0.6f, kMorphFilterMode, 1500, 0.3f).chorus(0.3f)
        .reverb(0.6f, 0.8f, 0.5f, Hall).gain(10));
}

// The eleven calls match the span 126 to 136. Sustains of 0.9 or 1 hold the sound as long as the
// key is down, and every release is 1.5 or longer.
void drone(Bank& bank) {
    // Two octaves down is still within the limit of -3, so the sound counts as pitched and is
    // tagged Sustained.
    put(bank, "Neutron Star", Sound()
        .pulsaret(Pulse, Rect, 8).key(-2).jitter(0.1f)
        .formant(1, 200, 0).formant(2, 800, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(2, 1, 1, 3)
        .lfo1(0.05f, LSine).lfo2(0.13f, LTri)
        .route(Lfo1, Cycles, 0.15f).route(Lfo2, Formants, 0.1f)
        .detune(0.7f).reverb(0.5f, 0.8f, 0.5f, Hall).gain(6.7f));
    // Dark by both rules: the cutoff is 400 and two cycles at 300 make 600. Raising only one of
    // them keeps the tag.
    put(bank, "Dark Matter", Sound()
        .pulsaret(Sine, Gauss, 2).key(-2).drift(0.3f)
        .formant(1, 150, 0).formant(2, 300, -6).formant_off(3, 1180, -9)
        .filter(LP, 400, 0.3f).amp(2, 1, 1, 3)
        .lfo1(0.03f, LSine).route(Lfo1, Cutoff, 0.2f)
        .detune(0.4f).reverb(0.45f, 0.8f, 0.8f, Hall).gain(6.2f));
    // The LFO on Amp does not count, yet the attack of 0.5 earns Evolving.
    put(bank, "Vorlix Hum", Sound()
        .pulsaret(Multi, Gauss, 1).key(-1)
        .formant(1, 100, 0).formant(2, 400, -12).formant_off(3, 1180, -9)
        .filter(LP, 2000).amp(0.5f, 1, 1, 1.5f)
        .lfo1(0.2f, LSine).route(Lfo1, Amp, 0.05f)
        .detune(0.4f).chorus(0.3f).gain(6.3f));
    // The LFO moves the number of cycles and not the formant, so the product of 12 times 130, or
    // 1560, rises and falls while the formant frequency stands still.
    put(bank, "Overtone Drone", Sound()
        .pulsaret(Sine, Rect, 12).key(-1)
        .formant(1, 130, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(1, 1, 1, 2)
        .lfo1(0.05f, LSine).route(Lfo1, Cycles, 0.25f)
        .detune(0.3f).reverb(0.45f, 0.8f, 0.5f, Hall).gain(-3.6f));
    // The free rate of 28 is above the limit of 20, so this counts as pitched and becomes
    // Sustained; the slow LFO on Rate does not enter the test.
    put(bank, "Engine Room", Sound()
        .pulsaret(Sine, Expodec, 3).free(28).jitter(0.3f)
        .formant(1, 120, 0).formant(2, 340, -4).formant_off(3, 1180, -9)
        .filter(LP, 800).amp(1, 1, 1, 2)
        .lfo1(0.3f, LSine).route(Lfo1, Rate, 0.05f)
        .dist(0.3f, 3).reverb(0.3f, 0.4f).gain(11.4f));
    // Six cycles at 3500 make 21000, but with the bandpass at 2000 the sound is neither Bright nor
    // Dark.
    put(bank, "Solar Wind", Sound()
        .pulsaret(Noise, Gauss, 6).random(0.9f).jitter(0.8f).spread(1)
        .formant(1, 500, 0).formant(2, 1500, -4).formant(3, 3500, -8)
        .filter(BP, 2000, 0.3f).amp(2, 1, 1, 3)
        .lfo1(0.08f, LSine).lfo2(0.05f, LTri)
        .route(Lfo1, Formants, 0.2f).route(Lfo2, Cutoff, 0.25f)
        .detune(0.6f).reverb(0.55f, 0.8f, 0.5f, Hall).gain(11.2f));
    // Level and cutoff share one LFO, so the swell gets brighter as it gets louder.
    put(bank, "Tidal Drone", Sound()
        .pulsaret(Multi, Gauss, 2).key(-2)
        .formant(1, 200, 0).formant(2, 450, -4).formant_off(3, 1180, -9)
        .filter(LP, 1500).amp(2, 1, 0.9f, 3)
        .lfo1(0.06f, LSine).route(Lfo1, Amp, 0.3f).route(Lfo1, Cutoff, 0.2f)
        .detune(0.5f).reverb(0.5f, 0.8f, 0.5f, Hall).gain(5.6f));
    put(bank, "Bend Drone", Sound()
        .pulsaret(Pulse, Gauss, 3).key(-1)
        .formant(1, 300, 0).formant(2, 700, -5).formant_off(3, 1180, -9)
        .filter(LP, 3000).amp(1, 1, 1, 2)
        .route(Bend, Formants, 0.3f).route(Bend, Cutoff, 0.2f)
        .detune(0.8f).chorus(0.3f).gain(3.3f));
    put(bank, "Cellar Door", Sound()
        .pulsaret(Sine, Tri, 2).key(-2).drift(0.4f)
        .formant(1, 120, 0).formant(2, 260, -4).formant_off(3, 1180, -9)
        .filter(LP, 900, 0.3f).amp(1, 1, 1, 2)
        .lfo1(0.5f, LSH).route(Lfo1, Cutoff, 0.1f)
        .detune(0.3f).reverb(0.4f, 0.3f, 0.8f).gain(3.3f));
    // With no routes of its own, the movement here comes from the Rotary at full mix.
    put(bank, "Rotary Drone", Sound()
        .pulsaret(Multi, Rect, 1).key(-1)
        .formant(1, 130, 0).formant(2, 500, -10).formant_off(3, 1180, -9)
        .filter(LP, 6000).amp(0.5f, 1, 1, 2)
        .detune(0.3f).dist(0.2f, 2).rotary(1, Fast).gain(-1.3f));
    // The highpass at 200 sits low, but the mode alone is what earns Bright.
    put(bank, "Jet Engine", Sound()
        .pulsaret(Noise, Rect, 8).free(60).jitter(0.6f)
        .formant(1, 400, 0).formant(2, 1800, -4).formant_off(3, 1180, -9)
        .filter(HP, 200).amp(1.5f, 1, 1, 2.5f)
        .lfo1(0.1f, LSine).route(Lfo1, Rate, 0.1f)
        .detune(0.3f).flanger(0.7f, 0.08f, 5, 0.5f).gain(-1.7f));
}

// The thirteen calls match the span 137 to 149. This type has the last start in kCategoryStarts,
// so it takes every number from there to the end of the bank.
void effects(Bank& bank) {
    // Env 1 pulls Rate down by 1 almost at once, within 0.01, while Env 2 adds 1 over 4. Both
    // sustain at 1, so the two cancel in the end and the rate climbs from slow beats back to the
    // played note.
    put(bank, "Rhythm to Tone", Sound()
        .pulsaret(Sine, Gauss, 3)
        .formant(1, 900, 0).formant(2, 1900, -8).formant_off(3, 3000, -12)
        .filter(LP, 9000).amp(0.01f, 0.5f, 1, 0.8f).menv(4, 1, 1, 1)
        .route(Env2, Rate, 1).route(Env1, Rate, -1)
        .detune(0.2f).reverb(0.25f).gain(6));
    // The opposite path needs one route: Env 2 draws Rate down over 3, and its sustain of 1 keeps
    // it there until the key is released.
    put(bank, "Tone to Rhythm", Sound()
        .pulsaret(Sine, Gauss, 3)
        .formant(1, 900, 0).formant(2, 1900, -8).formant_off(3, 3000, -12)
        .filter(LP, 9000).amp(0.01f, 0.5f, 1, 0.8f).menv(3, 1, 1, 1)
        .route(Env2, Rate, -1)
        .detune(0.2f).reverb(0.25f).gain(5.5f));
    // Six cycles at 1100 make 6600, which is Bright under the 12000 cutoff. The random mask again
    // turns the default aftertouch routing to MaskProb.
    put(bank, "Particle Rain", Sound()
        .pulsaret(Sine, Expodec, 6).free(150).random(0.6f).jitter(0.9f).spread(1)
        .formant(1, 400, 0).formant(2, 700, -3, 0.4f).formant(3, 1100, -6, -0.4f)
        .filter(LP, 12000).amp(0.5f, 1, 1, 1.5f)
        .lfo1(8, LSH).route(Lfo1, Formants, 0.15f)
        .delay(0.3f, 0.25f, 0.4f, PingPong).reverb(0.45f, 0.7f, 0.4f, Plate).gain(13.8f));
    // The bandpass at 1500 is exactly on the Dark limit, so a slightly higher cutoff would drop
    // the tag.
    put(bank, "Radio Vorlix", Sound()
        .pulsaret(Pulse, Rect, 2).jitter(0.05f)
        .formant(1, 900, 0).formant(2, 1800, -6).formant_off(3, 1180, -9)
        .filter(BP, 1500, 0.5f).amp(0.01f, 0.2f, 0.9f, 0.2f)
        .lfo1(10, LSH).route(Lfo1, Formants, 0.05f).route(Rnd, Pitch, 0.02f)
        .detune(0.1f).dist(0.4f, 4, Hard).eq(-12, 1500, 3, -12).gain(2.5f));
    // Two LFOs with different divisions each move Amp by 0.5, so the level depends on the sum of
    // both and does not simply repeat the faster one.
    put(bank, "Morse Code", Sound()
        .pulsaret(Sine, Rect, 1)
        .formant(1, 200, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.001f, 0.1f, 0.5f, 0.05f)
        .lfo1(2, LSquare, Sixteenth).lfo2(2, LSH, Eighth)
        .route(Lfo1, Amp, 0.5f).route(Lfo2, Amp, 0.5f)
        .detune(0).reverb(0.15f).gain(-9.4f));
    // The pitch amount of 0.4 is many times that of the vibratos in the bank, which use about
    // 0.01.
    put(bank, "Vorlix Siren", Sound()
        .pulsaret(Pulse, Gauss, 2)
        .formant(1, 800, 0).formant(2, 1600, -5).formant_off(3, 1180, -9)
        .filter(LP, 7000).amp(0.05f, 0.3f, 1, 0.3f)
        .lfo1(0.5f, LTri).route(Lfo1, Pitch, 0.4f)
        .delay(0.2f).reverb(0.3f).gain(4));
    // One cycle at 4000 meets the Bright limit exactly; the tag would go with formant 2 any lower.
    put(bank, "Bit Storm", Sound()
        .pulsaret(Pulse, Rect, 1).random(0.5f).jitter(0.5f).spread(0.8f)
        .formant(1, 2000, 0).formant(2, 4000, -6).formant_off(3, 1180, -9)
        .filter(LP, 9000).amp(0.01f, 0.3f, 0.9f, 0.3f)
        .lfo1(12, LSH).route(Lfo1, Pitch, 0.8f)
        .dist(0.5f, 10, Hard).gain(1.5f));
    // The second LFO and the default aftertouch routing share MaskProb, so pressure adds to the
    // slow swing.
    put(bank, "Cicadas", Sound()
        .pulsaret(Sine, Expodec, 16).free(200).random(0.9f).jitter(0.3f).spread(0.9f)
        .formant(1, 350, 0).formant(2, 390, -2, 0.7f).formant_off(3, 1180, -9)
        .filter(LP, 12000).amp(0.3f, 1, 1, 1)
        .lfo1(7, LSquare).lfo2(0.3f, LSine)
        .route(Lfo1, Amp, 0.2f).route(Lfo2, MaskProb, 0.3f)
        .reverb(0.3f).gain(1.3f));
    // Env 2 bends the pitch by only 0.02 and is done in 0.3, half of the amp decay.
    put(bank, "Sonar Ping", Sound()
        .pulsaret(Sine, Rect, 1)
        .formant(1, 100, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.001f, 0.6f, 0, 0.5f).menv(0.001f, 0.3f, 0, 0.2f)
        .route(Env2, Pitch, 0.02f)
        .detune(0).delay(0.5f, 0.45f, 0.6f, PingPong).reverb(0.5f, 0.8f, 0.5f, Hall).gain(8.2f));
    // Both LFOs act on Pitch and add up: a slow sway of 0.03 and small steps of 0.01.
    put(bank, "Tape Warp", Sound()
        .pulsaret(Pulse, Gauss, 2).drift(0.6f)
        .formant(1, 600, 0).formant(2, 1200, -6).formant_off(3, 1180, -9)
        .filter(LP, 5000).amp(0.02f, 0.4f, 0.85f, 0.4f)
        .lfo1(0.7f, LSine).lfo2(3, LSH)
        .route(Lfo1, Pitch, 0.03f).route(Lfo2, Pitch, 0.01f)
        .chorus(0.3f).delay(0.3f, 0.4f, 0.45f, Tape).gain(5.2f));
    // One LFO raises pitch and drive together, so the top of the sweep is also the most distorted
    // part.
    put(bank, "Fold Siren", Sound()
        .pulsaret(Sine, Gauss, 1)
        .formant(1, 200, 0).formant_off(2, 640, -6).formant_off(3, 1180, -9)
        .filter(LP, 8000).amp(0.05f, 0.3f, 1, 0.4f)
        .lfo1(0.35f, LTri).route(Lfo1, Pitch, 0.35f).route(Lfo1, FxDrive, 0.5f)
        .dist(0.6f, 6, Fold).gain(-3.9f));
    // LFO 2 moves pan and formants in step. With the LFO 1 route that makes three, so the default
    // routings fill the remaining slots.
    put(bank, "Seasick", Sound()
        .pulsaret(Multi, Gauss, 2).drift(0.8f)
        .formant(1, 500, 0).formant(2, 900, -5).formant_off(3, 1180, -9)
        .filter(LP, 6000).amp(0.1f, 0.5f, 0.9f, 0.6f)
        .lfo1(0.25f, LSine).lfo2(0.17f, LSine)
        .route(Lfo1, Pitch, 0.04f).route(Lfo2, Pan, 0.6f).route(Lfo2, Formants, 0.05f)
        .chorus(0.5f, 0.2f, 10).gain(2.8f));
    // The cutoff is stored at 1200, so the sound is Dark even when the sweep passes above 1500.
    put(bank, "Telephone Sweep", Sound()
        .pulsaret(Pulse, Rect, 2)
        .formant(1, 1000, 0).formant(2, 2000, -4).formant_off(3, 1180, -9)
        .filter(BP, 1200, 0.6f).amp(0.02f, 0.3f, 0.9f, 0.3f)
        .lfo1(0.12f, LTri).route(Lfo1, Cutoff, 0.4f)
        .eq(-18, 1500, 6, -12).gain(-1.8f));
}

}  // namespace

// Builds the whole bank anew on each call, so callers should keep the result, as bank() does with
// its static copy.
std::vector<NamedSound> stored_factory_sounds() {
    // The compiler checks that each name used exists, not that each name is used: an entry without
    // a put call stays default-initialized.
    Bank bank;
    put(bank, "Init", design::init_values());
    percussion(bank);
    bass(bank);
    lead(bank);
    keys(bank);
    pluck(bank);
    bell(bank);
    strings(bank);
    brass(bank);
    vocal(bank);
    pad(bank);
    drone(bank);
    effects(bank);
    std::vector<NamedSound> sounds;
    sounds.reserve(bank.size());
    // Name and sound meet by index here, and that index is the number that FactoryPreset carries,
    // so the list must keep the order of kFactoryPresetNames.
    for (size_t n = 0; n < bank.size(); ++n) sounds.push_back({kFactoryPresetNames[n], bank[n]});
    return sounds;
}

}  // namespace vorlix::presets
