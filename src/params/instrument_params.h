#pragma once
// The instrument's whole parameter set, built once per plug-in instance and shared by handle
// between the host side, the audio thread and the editor. Values are atomics; nothing on the
// audio thread writes them.
#include <atomic>
#include <memory>

#include "framework/params/param.h"
#include "framework/params/param_map.h"
#include "korvane/params/env.h"
#include "korvane/params/fx.h"
#include "korvane/params/lfo.h"
#include "korvane/params/matrix.h"
#include "korvane/params/velocity.h"

namespace vorlix::params {

struct InstrumentParams {
    InstrumentParams();

    plug::EnumParam preset;
    plug::EnumParam wave;
    plug::EnumParam window;
    plug::FloatParam cycles;
    plug::FloatParam skew;
    plug::FloatParam jitter;
    plug::FloatParam p_spread;
    plug::EnumParam fund;
    plug::FloatParam rate;
    plug::EnumParam sync_div;
    plug::IntParam key_oct;
    plug::FloatParam glide;
    plug::FloatParam drift;
    plug::BoolParam f1_on;
    plug::FloatParam f1_freq;
    plug::FloatParam f1_lvl;
    plug::FloatParam f1_pan;
    plug::BoolParam f2_on;
    plug::FloatParam f2_freq;
    plug::FloatParam f2_lvl;
    plug::FloatParam f2_pan;
    plug::BoolParam f3_on;
    plug::FloatParam f3_freq;
    plug::FloatParam f3_lvl;
    plug::FloatParam f3_pan;
    plug::EnumParam mask;
    plug::IntParam mask_pat;
    plug::FloatParam mask_prob;
    plug::EnumParam f_mode;
    plug::FloatParam f_cut;
    plug::FloatParam f_res;
    plug::FloatParam f_kt;
    korvane::params::EnvParams env1;  // "Env 1", the amplitude envelope
    korvane::params::EnvParams env2;  // "Env 2", the modulation envelope
    korvane::params::LfoParams lfo1;
    korvane::params::LfoParams lfo2;
    korvane::params::ModMatrixParams mod;  // defaults: the routes of the Init sound
    plug::IntParam bend;
    korvane::params::VelocityParams vel;
    korvane::params::fx::FxParams fx;  // "Effects"
    plug::FloatParam detune;
    plug::FloatParam gain;

    // The editor's zoom; the set's one persisted field ("ui-zoom"). A plug-in shares it with its
    // editor as the editor link's `ui_zoom`.
    std::shared_ptr<std::atomic<float>> ui_zoom = std::make_shared<std::atomic<float>>(1.0f);
};

std::shared_ptr<InstrumentParams> new_instrument_params();

// The ordered list hosts see. The entries point into `params`.
plug::ParamMap param_map(InstrumentParams& params);
plug::PersistedFields serialize_fields(const InstrumentParams& params);
void deserialize_fields(InstrumentParams& params, const plug::PersistedFields& fields);

// The text of a 32-bit float that reads back to the same float; whole numbers keep ".0".
std::string shortest_float_text(float value);

}  // namespace vorlix::params
