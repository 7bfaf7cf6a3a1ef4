/*
 * Builds the table through which a VST3 host's parameter ids and units lead back to the plug-in's
 * parameters, and turns the values of hidden MIDI parameters into note events. Building runs in
 * two passes: the first lists the parameters and numbers the units, the second indexes the list by
 * id and by parameter and refuses a clash. The table keeps pointers into the plug-in it was built
 * from, so the two are created and handed over together.
 */
#include "framework/vst3/param_table.h"

#include <cmath>
#include <map>

namespace plug::vst3 {

NoteEvent midi_param_event(const MidiParam& midi, uint32_t timing, float value) {
    NoteEvent event;
    event.timing = timing;
    event.type = midi.type;
    event.controller = midi.type == EventType::Controller ? uint8_t(midi.midi_number) : 0;
    // Hosts map a MIDI bend onto 0..1 as bend / 16383, which puts the centre a hair above 0.5.
    event.value = midi.type == EventType::PitchBend ? midi_pitch_bend_value(uint32_t(std::lround(value * 16383.0f)))
                                                    : value;
    return event;
}

Result<ParamTable> ParamTable::build(const ParamMap& map) {
    ParamTable table;
    table.units_.push_back({kRootUnit, kNoParentUnit, "Root"});

    // One unit per group path and per prefix of it, numbered in the order the map first names them.
    std::map<std::string, int32_t> unit_of_path;
    // Walks the path one slash at a time and returns the id of its last unit. "Osc/Env" first adds
    // "Osc" under the root, then "Env" under "Osc"; a later "Osc/Shape" finds "Osc" and adds only
    // "Shape". Whole prefixes are the keys, so an "Env" in another group stays a separate unit.
    const auto unit_for = [&](const std::string& path) {
        int32_t parent = kRootUnit;
        size_t start = 0;
        while (start <= path.size()) {
            size_t slash = path.find('/', start);
            if (slash == std::string::npos) slash = path.size();
            const std::string prefix = path.substr(0, slash);
            auto it = unit_of_path.find(prefix);
            if (it == unit_of_path.end()) {
                // A unit's id is its position in units_; the root took 0.
                const int32_t id = int32_t(table.units_.size());
                table.units_.push_back({id, parent, path.substr(start, slash - start)});
                it = unit_of_path.emplace(prefix, id).first;
            }
            parent = it->second;
            start = slash + 1;
        }
        return parent;
    };

    for (const ParamEntry& entry : map) {
        HostParam host;
        host.id = host_param_id(entry.id);
        host.param = entry.param;
        host.unit = entry.group.empty() ? kRootUnit : unit_for(entry.group);
        table.params_.push_back(host);
    }
    // These must follow the plug-in's own parameters: the error text below tells the two kinds
    // apart by comparing the index with map.size().
    for (size_t i = 0; i < kMidiParams.size(); ++i) {
        HostParam host;
        host.id = host_param_id(kMidiParams[i].id);
        host.midi = int(i);
        table.params_.push_back(host);
    }

    // The maps store positions and not pointers, so they stay right when the finished table is
    // moved.
    for (size_t i = 0; i < table.params_.size(); ++i) {
        if (table.params_[i].param) table.by_param_.emplace(table.params_[i].param, i);
        const auto [it, fresh] = table.by_id_.emplace(table.params_[i].id, i);
        if (!fresh) {
            const auto name = [&](size_t k) -> std::string {
                return k < map.size() ? map[k].id : kMidiParams[k - map.size()].id;
            };
            return Error{"vst3: parameter ids clash: " + name(it->second) + " and " + name(i)};
        }
    }
    return table;
}

const HostParam* ParamTable::find_midi(int16_t midi_number) const {
    for (size_t i = 0; i < kMidiParams.size(); ++i) {
        if (kMidiParams[i].midi_number == midi_number) return find(host_param_id(kMidiParams[i].id));
    }
    return nullptr;
}

Result<PluginWithTable> create_plugin_with_table() {
    std::unique_ptr<Plugin> plugin = plugin_descriptor().create();
    if (!plugin) return Error{"the plug-in could not be created"};
    auto table = ParamTable::build(plugin->param_map());
    if (!table) return Error{table.error()};
    // Moving the unique_ptr leaves the Plugin where it is, so the table's Param pointers still
    // hold. The table must not be used after its plug-in is gone.
    return PluginWithTable{std::move(plugin), std::move(*table)};
}

}  // namespace plug::vst3
