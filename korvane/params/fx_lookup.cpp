#include "korvane/params/fx_lookup.h"

#include <algorithm>
#include <cmath>

namespace korvane::params::fx {
namespace {

// Seconds per division at one beat per minute, by SyncDivision index.
constexpr std::array<float, 13> kDivisionSeconds = {0.0f,  960.0f, 480.0f, 240.0f, 120.0f, 60.0f, 40.0f,
                                                    45.0f, 30.0f,  20.0f,  15.0f,  10.0f,  7.5f};

}  // namespace

plug::FloatParam* fx_dest_param(const FxParams& fx, FxDest dest) {
#define KORVANE_FX_PARAM(group, member, field) fx.group.member.get(),
    const std::array<plug::FloatParam*, kFxDestCount> params = {KORVANE_FX_DESTINATIONS(KORVANE_FX_PARAM)};
#undef KORVANE_FX_PARAM
    return dest < kFxDestCount ? params[dest] : nullptr;
}

std::vector<FxKnob> fx_knobs(const FxParams& fx, FxKind kind) {
    switch (kind) {
        case FxKind::Filter:
            return {{"Cutoff", fx.filter.cutoff.get(), 0}, {"Resonance", fx.filter.res.get(), 1},
                    {"Mix", fx.filter.mix.get(), 2}};
        case FxKind::Distortion:
            return {{"Drive", fx.dist.drive.get(), 3},          {"Tone", fx.dist.tone.get(), 4},
                    {"Mix", fx.dist.mix.get(), 5},              {"Bias", fx.dist.bias.get(), kNoFxDest},
                    {"Low cut", fx.dist.lcut.get(), kNoFxDest}, {"Presence", fx.dist.pres.get(), kNoFxDest},
                    {"Crossover", fx.dist.xover.get(), kNoFxDest}, {"Low keep", fx.dist.keep.get(), kNoFxDest}};
        case FxKind::Chorus:
            return {{"Rate", fx.chorus.rate.get(), 6},          {"Depth", fx.chorus.depth.get(), 7},
                    {"Time", fx.chorus.delay.get(), kNoFxDest}, {"Mix", fx.chorus.mix.get(), 8},
                    {"Spread", fx.chorus.spread.get(), kNoFxDest}, {"Phase", fx.chorus.phase.get(), kNoFxDest},
                    {"Tone", fx.chorus.tone.get(), kNoFxDest},  {"Drift", fx.chorus.drift.get(), kNoFxDest}};
        case FxKind::Flanger:
            return {{"Time", fx.flanger.delay.get(), kNoFxDest}, {"Feedback", fx.flanger.fb.get(), 11},
                    {"Rate", fx.flanger.rate.get(), 9},          {"Depth", fx.flanger.depth.get(), 10},
                    {"Mix", fx.flanger.mix.get(), 12},           {"Phase", fx.flanger.phase.get(), kNoFxDest},
                    {"Damp", fx.flanger.damp.get(), kNoFxDest}};
        case FxKind::Delay:
            return {{"Time", fx.delay.time.get(), 13},
                    {"Feedback", fx.delay.fb.get(), 14},
                    {"Low cut", fx.delay.lcut.get(), kNoFxDest},
                    {"High cut", fx.delay.hcut.get(), kNoFxDest},
                    {"Mix", fx.delay.mix.get(), 15}};
        case FxKind::Reverb:
            return {{"Size", fx.reverb.size.get(), 16},
                    {"Damping", fx.reverb.damp.get(), 17},
                    {"Width", fx.reverb.width.get(), kNoFxDest},
                    {"Pre-delay", fx.reverb.pre.get(), kNoFxDest},
                    {"Mix", fx.reverb.mix.get(), 18}};
        case FxKind::Eq:
            return {{"Mid freq", fx.eq.mfreq.get(), 20},        {"Mid gain", fx.eq.mgain.get(), 21},
                    {"Low", fx.eq.lfreq.get(), kNoFxDest},      {"Low gain", fx.eq.lgain.get(), 19},
                    {"Q", fx.eq.mq.get(), kNoFxDest},           {"High", fx.eq.hfreq.get(), kNoFxDest},
                    {"High gain", fx.eq.hgain.get(), 22},       {"Low cut", fx.eq.lcut.get(), kNoFxDest},
                    {"High cut", fx.eq.hcut.get(), kNoFxDest},  {"Mix", fx.eq.mix.get(), kNoFxDest}};
        default:
            return {{"Spread", fx.rotary.spread.get(), kNoFxDest},
                    {"Distance", fx.rotary.dist.get(), kNoFxDest},
                    {"Balance", fx.rotary.bal.get(), kNoFxDest},
                    {"Mix", fx.rotary.mix.get(), kNoFxDest}};
    }
}

std::pair<uint32_t, uint32_t> fx_pad_axes(const FxParams& fx, FxKind kind) {
    const auto k = std::min<size_t>(size_t(kind), kFxKindCount - 1);
    const int n = int(kFxKnobCounts[k]);
    const FxPadAxes& pad = fx.pads[k];
    const uint32_t x = uint32_t(std::clamp(pad.x->value(), 0, n - 1));
    uint32_t y = uint32_t(std::clamp(pad.y->value(), 0, n - 1));
    if (x == y) y = (x + 1) % uint32_t(n);
    return {x, y};
}

float fx_modulated_value(const FxParams& fx, FxDest dest, float value, float offset) {
    const plug::FloatParam* param = fx_dest_param(fx, dest);
    if (param == nullptr) return value;
    const plug::FloatRange& range = param->range();
    const float v = std::clamp(range.normalize(value) + offset, 0.0f, 1.0f);
    // NaN offsets leave the value where it was.
    return std::isnan(v) ? range.clamp(value) : range.unnormalize(v);
}

std::optional<float> synced_delay_time(const DelayParams& delay, float bpm) {
    const int s = delay.sync->index();
    if (s < 1 || s > 12) return std::nullopt;
    const float tempo = std::isnan(bpm) ? 1.0f : std::max(bpm, 1.0f);
    const float t = kDivisionSeconds[size_t(s)] / tempo;
    const plug::FloatRange& range = delay.time->range();
    return std::clamp(t, range.unnormalize(0.0f), range.unnormalize(1.0f));
}

}  // namespace korvane::params::fx
