// The module's CLAP entry and its plug-in factory, which publishes the one plug-in that the
// instrument describes in `plug::plugin_descriptor()`.
#include <cstring>
#include <string>
#include <vector>

#include "framework/clap/adapter.h"
#include "framework/clap/clap_api.h"

namespace plug::clap_adapter {
namespace {

// The descriptor's texts live as long as the module.
struct DescriptorStorage {
    // Copies the info first and then points the descriptor's texts into that copy, so `source` is
    // not needed afterwards. The object must stay where it is: a copied or moved one would carry
    // pointers into the old strings.
    explicit DescriptorStorage(const PluginInfo& source) : info(source) {
        for (const std::string& feature : info.clap_features) features.push_back(feature.c_str());
        // CLAP hosts read the feature list up to a null pointer, so even an empty list needs this
        // entry.
        features.push_back(nullptr);
        descriptor.clap_version = kClapVersion;
        descriptor.id = info.clap_id.c_str();
        descriptor.name = info.name.c_str();
        descriptor.vendor = info.vendor.c_str();
        descriptor.url = info.url.c_str();
        descriptor.manual_url = info.manual_url.c_str();
        descriptor.support_url = info.support_url.c_str();
        descriptor.version = info.version.c_str();
        descriptor.description = info.description.c_str();
        // Taken after the last push_back, because a growing vector moves its array.
        descriptor.features = features.data();
    }

    PluginInfo info;
    std::vector<const char*> features;
    clap_plugin_descriptor_t descriptor{};
};

// Thread-safe: built on first use, whichever thread asks first.
const clap_plugin_descriptor_t& descriptor() {
    static const DescriptorStorage storage(plugin_descriptor().info);
    return storage.descriptor;
}

uint32_t get_plugin_count(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* get_plugin_descriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index == 0 ? &descriptor() : nullptr;
}

const clap_plugin_t* create_plugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* plugin_id) {
    // The null tests come first, since the version is read through `host`.
    if (!host || !plugin_id || !clap_version_is_compatible(host->clap_version)) return nullptr;
    if (std::strcmp(plugin_id, descriptor().id) != 0) return nullptr;
    ClapPlugin* plugin = ClapPlugin::create(host, &descriptor(), plugin_descriptor());
    return plugin ? plugin->clap_plugin() : nullptr;
}

const clap_plugin_factory_t factory = {get_plugin_count, get_plugin_descriptor, create_plugin};

bool entry_init(const char*) {
    // Builds the descriptor during init, so that later factory calls only read it.
    descriptor();
    return true;
}

// Nothing to release: the descriptor is a static and stays until the module goes, so a further
// init finds it ready.
void entry_deinit() {}

const void* entry_get_factory(const char* factory_id) {
    if (factory_id && std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0) return &factory;
    return nullptr;
}

}  // namespace
}  // namespace plug::clap_adapter

// C linkage keeps the name that hosts look up unmangled, and `extern` makes a const object visible
// outside this file at all.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    plug::clap_adapter::kClapVersion,
    plug::clap_adapter::entry_init,
    plug::clap_adapter::entry_deinit,
    plug::clap_adapter::entry_get_factory,
};
