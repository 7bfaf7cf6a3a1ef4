#pragma once
// The parameters as a VST3 host sees them: the plug-in's map in its order with 31-bit ids and
// units for the group paths, followed by the hidden parameters that carry MIDI controllers.
// Built on the main thread; lookups are allocation-free and safe on the audio thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/params/param_map.h"
#include "framework/params/result.h"
#include "framework/plugin.h"

namespace plug::vst3 {

// Hosts keep ids from 0x80000000 up for themselves.
inline constexpr uint32_t host_param_id(std::string_view id) { return hash_param_id(id) & 0x7FFFFFFFu; }

inline constexpr int32_t kRootUnit = 0;
inline constexpr int32_t kNoParentUnit = -1;

// IMidiMapping's numbers for the two messages that are not controllers.
inline constexpr int16_t kMidiChannelPressure = 128;
inline constexpr int16_t kMidiPitchBend = 129;

// A controller that reaches the plug-in through MIDI mapping, as a hidden host parameter whose
// changes the adapter turns back into timed events. Not saved.
struct MidiParam {
    const char* id;
    const char* title;
    int16_t midi_number;  // controller number, or kMidiChannelPressure / kMidiPitchBend
    EventType type;
    float default_value;
};

inline constexpr std::array<MidiParam, 8> kMidiParams{{
    {"midi_cc_1", "Mod Wheel", 1, EventType::Controller, 0.0f},
    {"midi_cc_2", "Breath", 2, EventType::Controller, 0.0f},
    {"midi_cc_11", "Expression", 11, EventType::Controller, 1.0f},
    {"midi_cc_64", "Sustain Pedal", 64, EventType::Controller, 0.0f},
    {"midi_cc_120", "All Sound Off", 120, EventType::Controller, 0.0f},
    {"midi_cc_123", "All Notes Off", 123, EventType::Controller, 0.0f},
    {"midi_channel_pressure", "Channel Pressure", kMidiChannelPressure, EventType::ChannelPressure, 0.0f},
    {"midi_pitch_bend", "Pitch Bend", kMidiPitchBend, EventType::PitchBend, 0.5f},
}};

// The event a MIDI-mapped parameter's value becomes.
NoteEvent midi_param_event(const MidiParam& midi, uint32_t timing, float value);

struct HostParam {
    uint32_t id = 0;
    Param* param = nullptr;  // null for a MIDI parameter
    int midi = -1;           // index into kMidiParams, or -1
    int32_t unit = kRootUnit;
};

struct Unit {
    int32_t id = kRootUnit;
    int32_t parent = kNoParentUnit;
    std::string name;
};

class ParamTable {
public:
    // Fails when two ids collide once cut to 31 bits.
    static Result<ParamTable> build(const ParamMap& map);

    const std::vector<HostParam>& params() const { return params_; }
    const std::vector<Unit>& units() const { return units_; }
    const HostParam* find(uint32_t id) const {
        const auto it = by_id_.find(id);
        return it == by_id_.end() ? nullptr : &params_[it->second];
    }
    // The host parameter of one of the plug-in's parameters, or null.
    const HostParam* find(const Param& param) const {
        const auto it = by_param_.find(&param);
        return it == by_param_.end() ? nullptr : &params_[it->second];
    }
    // The hidden parameter for a MIDI controller number, or null.
    const HostParam* find_midi(int16_t midi_number) const;

private:
    std::vector<HostParam> params_;
    std::vector<Unit> units_;
    std::unordered_map<uint32_t, size_t> by_id_;
    std::unordered_map<const Param*, size_t> by_param_;
};

// A new instance of the instrument with its parameter table, for the component and the
// controller objects alike; the error says what failed.
struct PluginWithTable {
    std::unique_ptr<Plugin> plugin;
    ParamTable table;
};
Result<PluginWithTable> create_plugin_with_table();

}  // namespace plug::vst3
