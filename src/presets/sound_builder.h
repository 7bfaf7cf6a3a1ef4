#pragma once
// A small vocabulary for writing sounds as data: each call sets one group of values, routes are
// placed after the Env 1 -> Amp slot in the order given. Used by the factory bank and its tests.
#include <cstdint>

#include "src/presets/sound.h"

namespace vorlix::presets::design {

enum Wave : uint8_t { Sine, Multi, Pulse, Noise };
enum Window : uint8_t { Rect, Gauss, Expodec, Tri };
enum Fund : uint8_t { KeyMode, FreeMode, SyncMode };
enum Div : uint8_t { D1, D2, D4, D8, D8T, D16, D16T, D32, D64, D128 };
enum Filter : uint8_t { LP, HP, BP, Notch };
// The effect filter mode that two sounds store outside the four modes; it loads as Lowpass.
inline constexpr uint8_t kMorphFilterMode = 4;
enum Shape : uint8_t { LSine, LTri, LSaw, LRSaw, LSquare, LSH };
enum Sync : uint8_t { Off, Bars4, Bars2, Bar, Half, Quarter, QuarterT, EighthD, Eighth, EighthT, Sixteenth, SixteenthT, ThirtySecond };
enum Src : uint8_t { Env1, Env2, Lfo1, Lfo2, Vel, Key, Wheel, Bend, AT, Rnd, Breath, Pedal, Latch };
enum Dst : uint8_t {
    None, Pitch, Pan, Amp, Cutoff, Reso, Rate, Formants, Formant1, Formant2, Formant3, Cycles, Skew, Jitter,
    Spread, MaskProb, FxCutoff, FxReso, FxFilterMix, FxDrive, FxTone, FxDistMix, FxChorusRate, FxChorusDepth,
    FxChorusMix, FxFlangerRate, FxFlangerDepth, FxFlangerFeedback, FxFlangerMix, FxDelayTime, FxDelayFeedback,
    FxDelayMix, FxReverbSize, FxReverbDamp, FxReverbMix, FxEqLowGain, FxEqMidFreq, FxEqMidGain, FxEqHighGain,
};
enum DistShape : uint8_t { Soft, Hard, Fold };
enum DelayType : uint8_t { Digital, PingPong, Tape, Bbd };
enum ReverbType : uint8_t { Room, Hall, Plate };
enum RotarySpeed : uint8_t { Stop, Slow, Fast };

// The values of the stored Init sound.
SoundSnapshot init_values();

class Sound {
public:
    // Init's values with Env 1 -> Amp 1.0 in slot 1 and every other slot free (Env 2 -> None, 0).
    Sound();

    Sound& pulsaret(Wave wave, Window window, float cycles, float skew = 0.0f);
    Sound& key(int octave = 0);
    Sound& free(float hz);
    Sound& sync(Div division);
    Sound& formant(int number, float hz, float level_db, float pan = 0.0f, bool on = true);
    Sound& formant_off(int number, float hz, float level_db, float pan = 0.0f) {
        return formant(number, hz, level_db, pan, false);
    }
    Sound& burst(uint16_t pattern);
    Sound& random(float probability, uint16_t pattern = 0xFFFF);
    Sound& filter(Filter mode, float cutoff, float reso = 0.1f, float keytrack = 0.0f);
    Sound& amp(float attack, float decay, float sustain, float release);
    Sound& menv(float attack, float decay, float sustain, float release);
    Sound& lfo1(float rate, Shape shape, Sync sync = Off, float delay = 0.0f) { return lfo(0, rate, shape, sync, delay); }
    Sound& lfo2(float rate, Shape shape, Sync sync = Off, float delay = 0.0f) { return lfo(1, rate, shape, sync, delay); }
    Sound& route(Src source, Dst destination, float amount);
    Sound& jitter(float amount);
    Sound& spread(float amount);
    Sound& glide(float seconds);
    Sound& drift(float amount);
    Sound& detune(float amount);
    Sound& gain(float db);

    Sound& dist(float mix, float drive, DistShape shape = Soft, float tone = 0.5f);
    Sound& chorus(float mix, float rate = 0.6f, float depth = 4.0f, int voices = 2);
    Sound& flanger(float mix, float rate = 0.25f, float depth = 2.0f, float feedback = 0.5f);
    Sound& delay(float mix, float time = 0.3f, float feedback = 0.35f, DelayType type = Digital);
    Sound& reverb(float mix, float size = 0.6f, float damp = 0.5f, ReverbType type = Room);
    Sound& fxfilter(float mix, uint8_t mode, float cutoff, float res = 0.2f);
    Sound& eq(float low_gain, float mid_freq, float mid_gain, float high_gain, float mix = 1.0f);
    Sound& rotary(float mix, RotarySpeed speed = Slow);

    operator SoundSnapshot() const { return sound_; }

    // Direct access for the rarer values.
    SoundSnapshot& raw() { return sound_; }
    const SoundSnapshot& snapshot() const { return sound_; }

private:
    Sound& lfo(int index, float rate, Shape shape, Sync sync, float delay);

    SoundSnapshot sound_;
    int next_route_ = 1;
};

}  // namespace vorlix::presets::design
